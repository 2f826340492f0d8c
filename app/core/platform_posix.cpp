// The platform layer for Linux and other POSIX systems.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/errors.h"
#include "core/platform.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

QString lastReason() {
  return QString::fromLocal8Bit(std::error_code(errno, std::system_category()).message());
}

void removeQuietly(const QString& path) { ::unlink(QFile::encodeName(path).constData()); }

// Creates path anew (O_EXCL, never through a link) with mode, writes bytes and syncs.
// Throws UserError and leaves nothing at path on failure.
void createFlushed(const QString& path, const QByteArray& bytes, mode_t mode) {
  removeQuietly(path);
  const QByteArray name = QFile::encodeName(path);
  const int fd =
      ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw UserError(QStringLiteral("无法写入 %1：%2").arg(path, lastReason()));
  const char* p = bytes.constData();
  size_t left = size_t(bytes.size());
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      p += n;
      left -= size_t(n);
    }
  }
  ok = ok && ::fsync(fd) == 0;
  QString why = ok ? QString() : lastReason();
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = lastReason();
  }
  if (!ok) {
    removeQuietly(path);
    throw UserError(QStringLiteral("无法写入 %1：%2").arg(path, why));
  }
}

// A rename is durable once the folder that holds the name is synced too.
void syncFolderOf(const QString& path) {
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool exists(const QByteArray& name) {
  struct stat st {};
  return ::lstat(name.constData(), &st) == 0;
}

// Opens name in the folder parent as a folder of this user alone, creating it 0700;
// returns its descriptor. A link, a non-folder or another user's folder is refused.
int openPrivateFolder(int parent, const char* name, const QString& shown) {
  if (::mkdirat(parent, name, S_IRWXU) != 0 && errno != EEXIST) {
    throw UserError(QStringLiteral("无法创建文件夹 %1：%2").arg(shown, lastReason()));
  }
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const auto refuse = [&] {
    return UserError(
        QStringLiteral(
            "临时文件夹 %1 不是本用户自己的文件夹（可能是链接或属于其他用户），已停止导出")
            .arg(shown));
  };
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) throw refuse();
    throw UserError(QStringLiteral("无法打开文件夹 %1：%2").arg(shown, lastReason()));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    throw refuse();
  }
  // Ours but open to others (made by hand, or under another umask): close it.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, S_IRWXU) != 0) {
    const QString why = lastReason();
    ::close(fd);
    throw UserError(QStringLiteral("无法设置文件夹 %1 的权限：%2").arg(shown, why));
  }
  return fd;
}

QString joined(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

fs::path toFsPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString fromFsPath(const fs::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

Qt::CaseSensitivity fileNameCase() { return Qt::CaseSensitive; }

QString localAppDataFallback(const QProcessEnvironment& environment) {
  const QString xdg = environment.value(QStringLiteral("XDG_DATA_HOME")).trimmed();
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
  const QString home = environment.value(QStringLiteral("HOME")).trimmed();
  if (!home.isEmpty())
    return joined(joined(home, QStringLiteral(".local")), QStringLiteral("share"));
  return {};
}

bool flushToDisk(QFile& file) { return file.flush() && ::fsync(file.handle()) == 0; }

void writeNewFile(const QString& path, const QByteArray& bytes, Access access) {
  createFlushed(path, bytes, access == Access::OwnerOnly ? S_IRUSR | S_IWUSR : 0666);
}

bool moveFile(const QString& from, const QString& to, bool replace) {
  const QByteArray a = QFile::encodeName(from);
  const QByteArray b = QFile::encodeName(to);
  if (!replace) {
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) {
      syncFolderOf(to);
      return true;
    }
    if (errno == EEXIST) return false;
    // File systems without the no-replace rename: look, then rename.
    if (errno != EINVAL && errno != ENOSYS) {
      throw UserError(QStringLiteral("无法替换 %1：%2").arg(to, lastReason()));
    }
    if (exists(b)) return false;
  }
  if (::rename(a.constData(), b.constData()) != 0) {
    throw UserError(QStringLiteral("无法替换 %1：%2").arg(to, lastReason()));
  }
  syncFolderOf(to);
  return true;
}

QString privateTempFolder(const QString& tempRoot, const QString& name) {
  // The system's temporary folder is shared by every user: the folder lives in a folder
  // of this user alone, checked through descriptors so that nothing can be swapped in
  // between the checks.
  const QString own = QStringLiteral("nimbrel-%1").arg(::geteuid());
  const QString ownPath = joined(tempRoot, own);
  const QString folder = joined(ownPath, name);
  const QByteArray root = QFile::encodeName(tempRoot);
  const int rootFd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) {
    throw UserError(QStringLiteral("无法打开临时文件夹 %1：%2").arg(tempRoot, lastReason()));
  }
  int ownFd = -1;
  try {
    ownFd = openPrivateFolder(rootFd, QFile::encodeName(own).constData(), ownPath);
    ::close(rootFd);
  } catch (...) {
    ::close(rootFd);
    throw;
  }
  try {
    ::close(openPrivateFolder(ownFd, QFile::encodeName(name).constData(), folder));
    ::close(ownFd);
  } catch (...) {
    ::close(ownFd);
    throw;
  }
  return folder;
}

std::tm localCalendar(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::optional<std::time_t> localInstant(std::tm tm) {
  tm.tm_wday = -1;  // mktime sets it on success; -1 is also a valid result
  const std::time_t t = std::mktime(&tm);
  if (tm.tm_wday < 0) return std::nullopt;
  return t;
}

QString executableFolder() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (exe.isEmpty()) return {};
  return QFileInfo(exe).absolutePath();
}

QString engineLibraryFileName() { return QStringLiteral("libodrix_engine.so"); }

void* loadLibrary(const QString& absolutePath, QString* error) {
  if (!QDir::isAbsolutePath(absolutePath)) {
    if (error) *error = QStringLiteral("not an absolute path");
    return nullptr;
  }
  // A path with a slash is opened as it is; dlopen searches nothing.
  void* handle = dlopen(QFile::encodeName(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle && error) *error = QString::fromLocal8Bit(dlerror());
  return handle;
}

void* librarySymbol(void* library, const char* name) { return dlsym(library, name); }

void unloadLibrary(void* library) {
  if (library) dlclose(library);
}

bool openFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.isDir()) return false;
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return false;
  // A file URL of the absolute path: nothing in it can read as an option or a command.
  const QString url = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
  return QProcess::startDetached(opener, {url});
}

std::optional<bool> systemPrefersDark() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"),
      QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
  call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
  // A portal that does not answer at once must not hold up the start.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return std::nullopt;
  QVariant value = reply.arguments().constFirst();
  // Read wraps the value in a variant, some portals twice.
  for (int i = 0; i < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
    value = value.value<QDBusVariant>().variant();
  bool ok = false;
  const uint scheme = value.toUInt(&ok);
  if (!ok) return std::nullopt;
  if (scheme == 1) return true;   // prefers dark
  if (scheme == 2) return false;  // prefers light
  return std::nullopt;            // no preference
}

}  // namespace platform
