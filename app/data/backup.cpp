#include "data/backup.h"

#include "data/date_time.h"
#include "data/fs_path.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QCoroFuture>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "data/data_location.h"
#include "data/json_util.h"
#include "data/store.h"
#include "format.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using jsonio::Json;
using std::chrono::system_clock;

namespace {

// ---- paths and errors ----

QString reason(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message()); }
QString lastReason() { return reason(std::error_code(errno, std::system_category())); }

void makeFolders(const QString& folder) {
  std::error_code ec;
  fs::create_directories(toFsPath(folder), ec);
  if (ec) throw StoreError(QStringLiteral("无法创建文件夹 %1：%2").arg(folder, reason(ec)));
}

// Whether anything, a link included, is at path.
bool taken(const QString& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(toFsPath(path), ec);
  if (st.type() == fs::file_type::not_found) return false;
  if (ec) throw StoreError(QStringLiteral("无法查看 %1：%2").arg(path, reason(ec)));
  return true;
}

void removeQuietly(const QString& path) {
  std::error_code ec;
  fs::remove(toFsPath(path), ec);
}

// ---- writing ----

// Creates path as a new file holding text, flushed to the disk. A leftover at path (an
// earlier failed export) is removed first; a link there is removed, never written through.
// Owner-only where the system has modes.
void writeFresh(const QString& path, const std::string& text) {
  removeQuietly(path);
#if defined(_WIN32)
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw StoreError(QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()));
  }
  bool ok = file.write(text.data(), qint64(text.size())) == qint64(text.size()) && file.flush();
  ok = ok && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))) != 0;
  const QString why = file.errorString();
  file.close();
  if (!ok) {
    removeQuietly(path);
    throw StoreError(QStringLiteral("无法写入 %1：%2").arg(path, why));
  }
#else
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        S_IRUSR | S_IWUSR);
  if (fd < 0) throw StoreError(QStringLiteral("无法写入 %1：%2").arg(path, lastReason()));
  const char* p = text.data();
  size_t left = text.size();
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
    throw StoreError(QStringLiteral("无法写入 %1：%2").arg(path, why));
  }
#endif
}

// Renames from onto to. Without replace, an existing `to` is kept and the answer is false.
bool placeFile(const QString& from, const QString& to, bool replace) {
#if defined(_WIN32)
  const std::wstring a = QDir::toNativeSeparators(from).toStdWString();
  const std::wstring b = QDir::toNativeSeparators(to).toStdWString();
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(a.c_str(), b.c_str(), flags)) return true;
  const DWORD err = GetLastError();
  if (!replace && (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)) return false;
  const QString why = reason(std::error_code(int(err), std::system_category()));
#else
  const QByteArray a = QFile::encodeName(from);
  const QByteArray b = QFile::encodeName(to);
  if (!replace) {
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno == EEXIST) return false;
    // File systems without the no-replace rename: look, then rename.
    if (errno != EINVAL && errno != ENOSYS) {
      throw StoreError(QStringLiteral("无法替换 %1：%2").arg(to, lastReason()));
    }
    if (taken(to)) return false;
  }
  if (::rename(a.constData(), b.constData()) == 0) return true;
  const QString why = lastReason();
#endif
  throw StoreError(QStringLiteral("无法替换 %1：%2").arg(to, why));
}

// path + ".tmp" written, then renamed onto path; false when path was taken meanwhile
// (only without replace). A failure removes the temporary file.
bool writeBackupFile(const QString& path, const std::string& text, bool replace) {
  const QString tmp = path + QStringLiteral(".tmp");
  writeFresh(tmp, text);
  try {
    if (placeFile(tmp, path, replace)) return true;
  } catch (...) {
    removeQuietly(tmp);
    throw;
  }
  removeQuietly(tmp);
  return false;
}

// "backup_" + stamp + ".json", the k-th (k ≥ 2) with "-k" before ".json".
QString backupName(const std::string& stamp, int k) {
  std::string name = "backup_" + stamp;
  if (k > 1) name += "-" + std::to_string(k);
  return QString::fromStdString(name + ".json");
}

QString writeNewBackup(const QString& folder, const std::string& stamp, const std::string& text) {
  makeFolders(folder);
  for (int k = 1; k <= 100000; ++k) {
    const QString path = joinPath(folder, backupName(stamp, k));
    if (taken(path)) continue;
    if (writeBackupFile(path, text, false)) return path;
  }
  throw StoreError(QStringLiteral("%1 里找不到空闲的备份文件名").arg(folder));
}

QString writeBackupAt(const QString& path, const std::string& text) {
  makeFolders(QFileInfo(path).path());
  writeBackupFile(path, text, true);
  return path;
}

// ---- the worker thread ----

template <typename T>
struct JobResult {
  T value{};
  std::exception_ptr error{};
};

// Runs work on the shared worker pool. A plain function, so that no coroutine frame is
// captured by the job.
template <typename T>
QFuture<JobResult<T>> onWorkerThread(std::function<T()> work) {
  auto promise = std::make_shared<QPromise<JobResult<T>>>();
  QFuture<JobResult<T>> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, work = std::move(work)]() {
    JobResult<T> result;
    try {
      result.value = work();
    } catch (...) {
      result.error = std::current_exception();
    }
    promise->addResult(std::move(result));
    promise->finish();
  });
  return future;
}

template <typename T>
QCoro::Task<T> resultOf(QFuture<JobResult<T>> future) {
  JobResult<T> result = co_await future;
  if (result.error) std::rethrow_exception(result.error);
  co_return std::move(result.value);
}

QCoro::Task<QString> startNewBackup(QString folder, std::string stamp, std::string text) {
  return resultOf(onWorkerThread<QString>(
      [folder = std::move(folder), stamp = std::move(stamp), text = std::move(text)] {
        return writeNewBackup(folder, stamp, text);
      }));
}

QCoro::Task<QString> startBackupAt(QString path, std::string text) {
  return resultOf(onWorkerThread<QString>(
      [path = std::move(path), text = std::move(text)] { return writeBackupAt(path, text); }));
}

// ---- the text ----

// "YYYY-MM-DD_HHMM" in local time.
std::string stampOf(system_clock::time_point t) {
  const std::tm tm = localCalendar(t);
  return std::to_string(tm.tm_year + 1900) + "-" + _two(tm.tm_mon + 1) + "-" + _two(tm.tm_mday) +
         "_" + _two(tm.tm_hour) + _two(tm.tm_min);
}

// ---- listing and reading ----

std::vector<QString> listWork(const QString& folder) {
  const fs::path root = toFsPath(folder);
  std::error_code ec;
  const fs::file_status st = fs::status(root, ec);
  if (st.type() == fs::file_type::not_found) return {};
  if (ec) throw StoreError(QStringLiteral("无法读取文件夹 %1：%2").arg(folder, reason(ec)));
  std::vector<QString> out;
  fs::directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (!fs::is_regular_file(it->symlink_status(typeEc)) || typeEc) continue;
    const QString name = fromFsPath(it->path().filename());
    if (name.startsWith(QStringLiteral("backup_")) && name.endsWith(QStringLiteral(".json"))) {
      out.push_back(joinPath(folder, name));
    }
  }
  if (ec) throw StoreError(QStringLiteral("无法读取文件夹 %1：%2").arg(folder, reason(ec)));
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a > b; });
  return out;
}

// The four digits, "-", two digits, "-", two digits of a date key, and a real date: a key
// that names no day would also name no month file.
bool isBackupDate(std::string_view date) { return OdrixStore::isDateKey(date); }

BackupContent parseBackup(const std::string& text) {
  const Json root = jsonio::parseJson(text);
  jsonio::requireObject(root, "backup");
  const Json* app = jsonio::member(root, "app");
  if (!app || !app->is_string() || app->get_ref<const std::string&>() != "nimbrel") {
    throw jsonio::JsonReadError("not a backup of this application");
  }
  BackupContent content;
  if (const Json* days = jsonio::readObject(root, "days")) {
    for (const auto& [key, value] : days->items()) {
      if (!value.is_object()) continue;
      const size_t bar = key.find('|');
      const std::string owner = bar == std::string::npos ? std::string() : key.substr(0, bar);
      const std::string date = bar == std::string::npos ? key : key.substr(bar + 1);
      if (!isBackupDate(date)) continue;
      DayRecord record = DayRecord::fromJson(date, value);
      if (record.ownerId.empty()) record.ownerId = owner;
      content.records.push_back(std::move(record));
    }
  }
  static const Json empty = Json::object();
  const Json* config = jsonio::readObject(root, "config");
  const Json& c = config ? *config : empty;
  content.origin.deviceId = jsonio::readText(c, "device_id", "");
  content.origin.dataOwnerId = jsonio::readText(c, "data_owner_id", "");
  content.origin.reportedUpTo = jsonio::readText(c, "reported_up_to", "");
  return content;
}

std::optional<BackupContent> readWork(const QString& file) {
  try {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return parseBackup(bytes.toStdString());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

#if !defined(_WIN32)
// Opens name in the folder parent as a folder of this user alone, creating it 0700;
// returns its descriptor. A link, a non-folder or another user's folder is refused.
int openPrivateFolder(int parent, const char* name, const QString& shown) {
  if (::mkdirat(parent, name, S_IRWXU) != 0 && errno != EEXIST) {
    throw StoreError(QStringLiteral("无法创建文件夹 %1：%2").arg(shown, lastReason()));
  }
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const auto refuse = [&] {
    return StoreError(
        QStringLiteral("临时文件夹 %1 不是本用户自己的文件夹（可能是链接或属于其他用户），已停止导出")
            .arg(shown));
  };
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) throw refuse();
    throw StoreError(QStringLiteral("无法打开文件夹 %1：%2").arg(shown, lastReason()));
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
    throw StoreError(QStringLiteral("无法设置文件夹 %1 的权限：%2").arg(shown, why));
  }
  return fd;
}
#endif

}  // namespace

std::string _snapshotContent(const OdrixStore& store, system_clock::time_point exportTime) {
  std::vector<const std::pair<std::string, OdrixStore::OwnerRecords>*> dates;
  dates.reserve(store.dayBuckets().size());
  for (const auto& entry : store.dayBuckets()) dates.push_back(&entry);
  std::sort(dates.begin(), dates.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  Json days = Json::object();
  for (const auto* entry : dates) {
    for (const auto& record : entry->second) {
      days[record->ownerId + "|" + entry->first] = record->toJson();
    }
  }
  Json profiles = Json::array();
  for (const Profile& p : store.profiles) profiles.push_back(p.toJson());

  Json root = Json::object();
  root["app"] = "nimbrel";
  root["schema"] = 1;
  root["exported_at"] = DateTime::local(exportTime).toIso8601();
  root["config"] = store.config.toJson();
  root["profiles"] = std::move(profiles);
  root["days"] = std::move(days);
  return jsonio::dumpJson(root);
}

QCoro::Task<QString> exportBackupTo(OdrixStore& store, QString folder) {
  co_await store.save();
  // One reading of the clock gives both the name and "exported_at".
  const system_clock::time_point at = store.now();
  // Named locals rather than temporaries in the co_await expression (g++ 12).
  std::string text = _snapshotContent(store, at);
  QCoro::Task<QString> job = startNewBackup(folder, stampOf(at), std::move(text));
  co_return co_await std::move(job);
}

QCoro::Task<QString> exportBackup(OdrixStore& store) { return exportBackupTo(store, store.dir()); }

QCoro::Task<QString> exportBackupToPath(OdrixStore& store, QString path) {
  co_await store.save();
  const system_clock::time_point at = store.now();
  std::string text = _snapshotContent(store, at);
  QCoro::Task<QString> job = startBackupAt(path, std::move(text));
  co_return co_await std::move(job);
}

QCoro::Task<std::vector<QString>> listBackups(QString folder) {
  return resultOf(onWorkerThread<std::vector<QString>>(
      [folder = std::move(folder)] { return listWork(folder); }));
}

QCoro::Task<std::optional<BackupContent>> readBackup(QString file) {
  return resultOf(onWorkerThread<std::optional<BackupContent>>(
      [file = std::move(file)] { return readWork(file); }));
}

std::vector<std::string> restoreOrigin(OdrixStore& store, const BackupOrigin& origin) {
  AppConfig& config = store.config;
  std::vector<std::string> adopted;
  if (!config.cloudId.empty()) return adopted;
  if (!origin.deviceId.empty() && config.reportedUpTo.empty() &&
      config.uploadedDatesJson.empty()) {
    config.deviceId = origin.deviceId;
    adopted.emplace_back("device_id");
  }
  if (config.dataOwnerId.empty() && !origin.dataOwnerId.empty()) {
    config.dataOwnerId = origin.dataOwnerId;
    adopted.emplace_back("data_owner_id");
  }
  if (config.reportedUpTo.empty() && !origin.reportedUpTo.empty()) {
    config.reportedUpTo = origin.reportedUpTo;
    adopted.emplace_back("reported_up_to");
  }
  return adopted;
}

QString shareBackupFolder() { return shareBackupFolder(QDir::tempPath()); }

QString shareBackupFolder(const QString& tempRoot) {
  const QString share = QStringLiteral("share");
#if defined(_WIN32)
  // The temporary folder is the user's own there; the share folder must not be a link.
  const QString folder = joinPath(tempRoot, share);
  makeFolders(folder);
  const QFileInfo info(folder);
  if (info.isSymLink() || info.isJunction() || !info.isDir()) {
    throw StoreError(QStringLiteral("临时文件夹 %1 是一个链接，已停止导出").arg(folder));
  }
  return folder;
#else
  // The system's temporary folder is shared by every user: the share folder lives in a
  // folder of this user alone, checked through descriptors so that nothing can be swapped
  // in between the checks.
  const QString own = QStringLiteral("nimbrel-%1").arg(::geteuid());
  const QString ownPath = joinPath(tempRoot, own);
  const QString folder = joinPath(ownPath, share);
  const QByteArray root = QFile::encodeName(tempRoot);
  const int rootFd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) {
    throw StoreError(QStringLiteral("无法打开临时文件夹 %1：%2").arg(tempRoot, lastReason()));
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
    ::close(openPrivateFolder(ownFd, "share", folder));
    ::close(ownFd);
  } catch (...) {
    ::close(ownFd);
    throw;
  }
  return folder;
#endif
}
