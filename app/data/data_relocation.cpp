/*
 * Copies the data folder in one blocking function, copyWork, which copyDataDir hands to
 * runOffThread and awaits. copyWork checks the two paths, prepares and probes the target, lists
 * the source, copies the entries and then measures the copies, in that order, so a refusal by the
 * path checks leaves the disk untouched. Its CopyOutcome carries either the totals or a message,
 * and copyDataDir turns Refused and Failed into different exception types. Copying does not touch
 * the pointer file; writeDataDirOverride is a separate step that belongs after a successful copy.
 */
#include "data/data_relocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "core/platform.h"
#include "data/fs_path.h"
#include "data/off_thread.h"

namespace fs = std::filesystem;

namespace {

const QString kSameFolder = QStringLiteral("新位置和当前位置是同一个文件夹，不需要搬");
const QString kInsideSource =
    QStringLiteral("新位置在当前数据文件夹里面，请选一个数据文件夹以外的文件夹");
const QString kTargetIsFile = QStringLiteral("选中的是一个文件，请选一个文件夹");
const QString kNotEmpty = QStringLiteral("这个文件夹不是空的，请换一个空文件夹");
const QString kNotWritable =
    QStringLiteral("这个位置写不进去，请换一个（不要选 Program Files、系统盘根目录、只读盘）");

fs::path toPath(const QString& s) { return toFsPath(s); }
QString fromPath(const fs::path& p) { return fromFsPath(p); }
QString reason(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message().c_str()); }

// An absolute, cleaned path with the links of its existing part resolved, so that two
// spellings of one folder compare equal.
QString normalised(const QString& path) {
  QString rest;
  QString head = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  // Climbs to the nearest ancestor that exists, collecting the missing names in rest. With /data a
  // link to /mnt/d and new/x not there yet, /data/new/x ends with rest "new/x" and head "/data",
  // and the result is "/mnt/d/new/x".
  while (!QFileInfo::exists(head)) {
    const QString parent = QFileInfo(head).path();
    // A root is its own parent, so without this a missing drive would loop forever.
    if (parent == head) break;
    rest = QFileInfo(head).fileName() + (rest.isEmpty() ? QString() : "/" + rest);
    head = parent;
  }
  // Empty when head does not exist, which happens when the climb stopped at a missing root; the
  // unresolved head is used then.
  const QString canonical = QFileInfo(head).canonicalFilePath();
  const QString base = canonical.isEmpty() ? head : canonical;
  return QDir::cleanPath(rest.isEmpty() ? base : base + "/" + rest);
}

// Compares text, so both paths must have gone through normalised first. Whether case counts
// follows the platform's file names.
bool samePath(const QString& a, const QString& b) {
  return a.compare(b, platform::fileNameCase()) == 0;
}

bool isInside(const QString& inner, const QString& outer) {
  // The closing slash keeps siblings apart: "/a/data2" starts with "/a/data" but not with
  // "/a/data/". A root already ends with one.
  const QString prefix = outer.endsWith('/') ? outer : outer + '/';
  return inner.startsWith(prefix, platform::fileNameCase());
}

// The outcome of the work done off the user-interface thread; exceptions stay on this
// side of the future.
struct CopyOutcome {
  enum class Kind { Ok, Refused, Failed } kind = Kind::Ok;
  QString message;
  DataMoveResult result;
};

CopyOutcome refused(const QString& m) { return {CopyOutcome::Kind::Refused, m, {}}; }
CopyOutcome failed(const QString& m) { return {CopyOutcome::Kind::Failed, m, {}}; }

bool writeProbe(const QString& folder) {
  const QString probe = QDir(folder).filePath(QStringLiteral(".write_probe"));
  QFile f(probe);
  // write() may only fill a buffer; flush() brings out an error such as a full disk.
  const bool written = f.open(QIODevice::WriteOnly) && f.write("ok", 2) == 2 && f.flush();
  // Closed before the removal, since Windows does not delete a file that is open this way.
  f.close();
  const bool removed = !QFileInfo::exists(probe) || QFile::remove(probe);
  return written && removed;
}

// One item of the source listing, with its path relative to the source so that it can be joined to
// either root.
struct Entry {
  fs::path relative;
  bool folder = false;
};

CopyOutcome copyWork(const QString& source, const QString& target) {
  const QString src = normalised(source);
  const QString dst = normalised(target);
  if (samePath(src, dst)) return refused(kSameFolder);
  // A copy into itself would list what it writes and could never finish.
  if (isInside(dst, src)) return refused(kInsideSource);
  if (!QFileInfo(source).isDir()) return refused(QStringLiteral("原数据目录不存在：") + source);
  const QFileInfo targetInfo(target);
  if (targetInfo.exists() && !targetInfo.isDir()) return refused(kTargetIsFile);

  std::error_code ec;
  const fs::path targetPath = toPath(target);
  if (targetInfo.exists()) {
    fs::directory_iterator it(targetPath, ec);
    if (ec) return failed(QStringLiteral("无法读取所选文件夹（%1）").arg(reason(ec)));
    // This also refuses a target that holds the source, because such a folder lists at least one
    // entry.
    if (it != fs::directory_iterator()) return refused(kNotEmpty);
  }
  // A folder that already exists is no error here, so both cases go through the same call.
  fs::create_directories(targetPath, ec);
  if (ec) return failed(QStringLiteral("无法创建文件夹 %1（%2）").arg(target, reason(ec)));
  if (!writeProbe(target)) return refused(kNotWritable);

  // The whole listing comes first, so that an unreadable part stops the move before
  // anything is copied, and nothing written meanwhile is listed.
  const fs::path sourcePath = toPath(source);
  std::vector<Entry> entries;
  fs::recursive_directory_iterator it(sourcePath, fs::directory_options::none, ec);
  // A failed increment sets ec and ends the loop; the check after the loop reports it, so a
  // partial listing is never copied.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // symlink_status looks at the link itself. A link to a folder or file is thus neither a
    // directory nor a regular file below, and the iterator does not descend into it.
    const fs::file_status st = it->symlink_status(ec);
    if (ec) break;
    const fs::path rel = it->path().lexically_relative(sourcePath);
    if (fs::is_directory(st))
      entries.push_back({rel, true});
    else if (fs::is_regular_file(st))
      entries.push_back({rel, false});
    // Links and special files are not part of the data.
  }
  if (ec)
    return failed(QStringLiteral("读取原数据目录失败（%1），已中止，原数据未改动").arg(reason(ec)));

  struct Copied {
    QString relative;
    uintmax_t length;
  };
  std::vector<Copied> copied;
  for (const Entry& e : entries) {
    const QString rel = QDir::toNativeSeparators(fromPath(e.relative));
    if (rel.endsWith(QStringLiteral(".tmp"))) continue;
    const fs::path to = targetPath / e.relative;
    if (e.folder) {
      fs::create_directories(to, ec);
    } else {
      fs::create_directories(to.parent_path(), ec);
      uintmax_t length = 0;
      // Measured before the copy, so a file that changes length meanwhile is caught below: 100
      // bytes noted here and 120 found in the copy stop the move. Each step tests ec first because
      // a successful call clears it and would hide an earlier error.
      if (!ec) length = fs::file_size(sourcePath / e.relative, ec);
      // With no options a file already present at the destination is an error and is not
      // overwritten.
      if (!ec) fs::copy_file(sourcePath / e.relative, to, fs::copy_options::none, ec);
      if (!ec) copied.push_back({rel, length});
    }
    if (ec)
      return failed(
          QStringLiteral("复制 %1 失败（%2），已中止，原数据未改动").arg(rel, reason(ec)));
  }

  DataMoveResult result;
  // A second pass over the finished copy checks that each file is there with the length noted, and
  // builds the totals from the new place.
  for (const Copied& c : copied) {
    const fs::path to = targetPath / toPath(QDir::fromNativeSeparators(c.relative));
    std::error_code sizeError;
    const uintmax_t length = fs::file_size(to, sizeError);
    if (sizeError && !fs::exists(to))
      return refused(QStringLiteral("复制不完整（缺少 ") + c.relative +
                     QStringLiteral("），已中止，原数据未改动"));
    if (sizeError || length != c.length)
      return refused(QStringLiteral("复制不完整（") + c.relative +
                     QStringLiteral(" 大小不符），已中止，原数据未改动"));
    ++result.fileCount;
    result.totalBytes += static_cast<int64_t>(length);
  }
  return {CopyOutcome::Kind::Ok, {}, result};
}

}  // namespace

QString DataMoveResult::sizeText() const {
  if (totalBytes < 1024) return QString::number(totalBytes) + QStringLiteral(" B");
  if (totalBytes >= 1048576)
    return QString::number(double(totalBytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
  return QString::number(double(totalBytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QCoro::Task<DataMoveResult> copyDataDir(QString source, QString target) {
  // Named locals, not temporaries inside the co_await expression: g++ 12 mishandles
  // lambda temporaries there.
  const std::function<CopyOutcome()> work = [source, target] {
    try {
      return copyWork(source, target);
    } catch (const std::exception& e) {
      return failed(QString::fromLocal8Bit(e.what()));
    }
  };
  const CopyOutcome out = co_await runOffThread(work);
  if (out.kind == CopyOutcome::Kind::Refused) throw DataMoveException(out.message);
  if (out.kind == CopyOutcome::Kind::Failed) throw InternalError(out.message);
  co_return out.result;
}

QCoro::Task<void> writeDataDirOverride(QString path, DataLocationContext context) {
  const QString folder = pointerDir(context);
  const QString file = pointerFile(context);
  if (!QDir().mkpath(folder)) throw UserError(QStringLiteral("无法创建文件夹 %1").arg(folder));
  // UTF-8 is what readDataDirOverride decodes. A blank path leaves an empty file, which that
  // reader takes as no override.
  platform::writeAndReplace(file, path.trimmed().toUtf8());
  co_return;
}
