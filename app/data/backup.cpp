/*
 * Turns the store's content into one JSON text, puts it on disk by way of a temporary file, and
 * reads such a file back into day records and identifiers. An export first awaits the store's
 * save, then builds the text on the calling thread; the worker job gets only strings it owns and
 * no store object. Writing and listing report trouble by exceptions, whereas reading a backup
 * turns it into an empty result. Adopting the identifiers of a backup is a separate step that
 * changes the configuration in memory.
 */
#include "data/backup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include "core/date_time.h"
#include "core/format.h"
#include "core/platform.h"
#include "data/data_location.h"
#include "data/fs_path.h"
#include "data/json.h"
#include "data/json_util.h"
#include "data/off_thread.h"
#include "data/store.h"

namespace fs = std::filesystem;
using jsonio::Json;
using std::chrono::system_clock;

namespace {

// ---- paths and errors ----

QString reason(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message()); }

// Whether anything, a link included, is at path.
bool taken(const QString& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(toFsPath(path), ec);
  // A missing path is answered before ec is looked at, because the library may report "not found"
  // through ec as well. With the two tests swapped, a free name could end as an error.
  if (st.type() == fs::file_type::not_found) return false;
  // Any other failure leaves the question open, so it is raised rather than taken for a free name.
  if (ec) throw StoreError(QStringLiteral("无法查看 %1：%2").arg(path, reason(ec)));
  return true;
}

// For cleaning up after something else went wrong: the error code is dropped so that it cannot
// hide the failure already under way.
void removeQuietly(const QString& path) {
  std::error_code ec;
  fs::remove(toFsPath(path), ec);
}

// ---- writing ----

// path + ".tmp" written, then renamed onto path; false when path was taken meanwhile
// (only without replace). A failure removes the temporary file.
bool writeBackupFile(const QString& path, const std::string& text, bool replace) {
  const QString tmp = path + QStringLiteral(".tmp");
  platform::writeNewFile(tmp, QByteArray::fromStdString(text));
  try {
    // Without replace, false means that path was taken after the caller looked; the temporary file
    // is then dropped and the caller may try another name.
    if (platform::moveFile(tmp, path, replace)) return true;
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

// Tries names until one is free and also won by the rename. The look with taken cannot settle it
// alone, since a file may appear before the rename; writeBackupFile then returns false and the
// loop moves on to the next k. Two exports in the same minute thus end as the plain name and "-2".
QString writeNewBackup(const QString& folder, const std::string& stamp, const std::string& text) {
  platform::makeFolders(folder);
  // The bound ends the search in a folder where no name ever succeeds.
  for (int k = 1; k <= 100000; ++k) {
    const QString path = joinPath(folder, backupName(stamp, k));
    if (taken(path)) continue;
    if (writeBackupFile(path, text, false)) return path;
  }
  throw StoreError(QStringLiteral("%1 里找不到空闲的备份文件名").arg(folder));
}

QString writeBackupAt(const QString& path, const std::string& text) {
  platform::makeFolders(QFileInfo(path).path());
  // The result can be ignored: false arises only without replace.
  writeBackupFile(path, text, true);
  return path;
}

// ---- the worker thread ----

QCoro::Task<QString> startNewBackup(QString folder, std::string stamp, std::string text) {
  // The lambda owns its strings, so the job does not depend on the caller's variables while it
  // waits for or runs on the worker.
  return runOffThread([folder = std::move(folder), stamp = std::move(stamp),
                       text = std::move(text)] { return writeNewBackup(folder, stamp, text); });
}

QCoro::Task<QString> startBackupAt(QString path, std::string text) {
  return runOffThread(
      [path = std::move(path), text = std::move(text)] { return writeBackupAt(path, text); });
}

// ---- the text ----

// "YYYY-MM-DD_HHMM" in local time.
std::string stampOf(system_clock::time_point t) {
  const std::tm tm = localCalendar(t);
  // std::tm counts years from 1900 and months from 0: tm_year 99 with tm_mon 0 gives 1999-01. The
  // fields have a fixed width, so text order follows calendar order, which the sort in listWork
  // relies on.
  return std::to_string(tm.tm_year + 1900) + "-" + _two(tm.tm_mon + 1) + "-" + _two(tm.tm_mday) +
         "_" + _two(tm.tm_hour) + _two(tm.tm_min);
}

// ---- listing and reading ----

std::vector<QString> listWork(const QString& folder) {
  const fs::path root = toFsPath(folder);
  std::error_code ec;
  const fs::file_status st = fs::status(root, ec);
  // No folder simply means no backups yet. As in taken, this test has to come before the one of
  // ec.
  if (st.type() == fs::file_type::not_found) return {};
  if (ec) throw StoreError(QStringLiteral("无法读取文件夹 %1：%2").arg(folder, reason(ec)));
  std::vector<QString> out;
  fs::directory_iterator it(root, ec), end;
  // A failed increment turns the iterator into the end iterator, so a walk that broke off looks
  // like a finished one. The test of ec after the loop keeps a partial list from passing as
  // complete.
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    // symlink_status does not follow links, so a link to a regular file is left out, as is an
    // entry whose type cannot be read.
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

// Throws when the structure is wrong, which readWork turns into none. Single days are treated more
// mildly: a value that is no object or a key without a real date is passed over uncounted, and an
// implausible record is counted in skippedDays.
BackupContent parseBackup(const std::string& text) {
  const Json root = jsonio::parseJson(text);
  jsonio::requireObject(root, "backup");
  const Json* app = jsonio::member(root, "app");
  // The type is tested before get_ref, which demands a string, so a number under "app" ends in the
  // same error as a foreign name.
  if (!app || !app->is_string() || app->get_ref<const std::string&>() != "nimbrel") {
    throw jsonio::JsonReadError("not a backup of this application");
  }
  BackupContent content;
  if (const Json* days = jsonio::readObject(root, "days")) {
    for (const auto& [key, value] : days->items()) {
      if (!value.is_object()) continue;
      // Takes apart the member name that recordMemberName put together in _snapshotContent.
      const auto [owner, date] = splitRecordMemberName(key);
      if (!isBackupDate(date)) continue;
      DayRecord record = DayRecord::fromJson(date, value);
      if (!record.plausible()) {
        ++content.skippedDays;
        continue;
      }
      // An owner stated in the record itself wins; the one from the member name only fills a gap.
      if (record.ownerId.empty()) record.ownerId = owner;
      content.records.push_back(std::move(record));
    }
  }
  static const Json empty = Json::object();
  const Json* config = jsonio::readObject(root, "config");
  // A backup without "config" is still accepted. Its identifiers then read as empty strings, which
  // restoreOrigin does not adopt.
  const Json& c = config ? *config : empty;
  content.origin.deviceId = jsonio::readText(c, "device_id", "");
  content.origin.dataOwnerId = jsonio::readText(c, "data_owner_id", "");
  content.origin.reportedUpTo = jsonio::readText(c, "reported_up_to", "");
  return content;
}

std::optional<BackupContent> readWork(const QString& file) {
  try {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > OdrixStore::kMaxBackupFileBytes) {
      return std::nullopt;
    }
    // At most one byte past the bound: a file that grew meanwhile is refused too.
    const QByteArray bytes = f.read(OdrixStore::kMaxBackupFileBytes + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > OdrixStore::kMaxBackupFileBytes) {
      return std::nullopt;
    }
    return parseBackup(bytes.toStdString());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::string _snapshotContent(const OdrixStore& store, system_clock::time_point exportTime) {
  std::vector<const std::pair<std::string, OdrixStore::OwnerRecords>*> dates;
  dates.reserve(store.dayBuckets().size());
  for (const auto& entry : store.dayBuckets()) dates.push_back(&entry);
  // Sorting by date key makes the order in which days are added independent of the container's own
  // order. Only pointers are moved, no records.
  std::sort(dates.begin(), dates.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  Json days = Json::object();
  for (const auto* entry : dates) {
    for (const auto& record : entry->second) {
      // Two owners can have a record for the same date, so the owner has to be part of the name;
      // with the date alone the second record would overwrite the first.
      days[recordMemberName(record->ownerId, entry->first)] = record->toJson();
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

QCoro::Task<QString> exportBackupTo(StoreGuard store, QString folder) {
  co_await store->save();
  // The store may go away while the save is awaited. The guard has to be asked again before the
  // store is used.
  if (!store) throw StoreError(QStringLiteral("数据已关闭，未导出"));
  // One reading of the clock gives both the name and "exported_at".
  const system_clock::time_point at = store->now();
  // Named locals rather than temporaries in the co_await expression (g++ 12).
  std::string text = _snapshotContent(*store, at);
  QCoro::Task<QString> job = startNewBackup(folder, stampOf(at), std::move(text));
  co_return co_await std::move(job);
}

QCoro::Task<QString> exportBackup(OdrixStore& store) { return exportBackupTo(store, store.dir()); }

QCoro::Task<QString> exportBackupToPath(StoreGuard store, QString path) {
  co_await store->save();
  if (!store) throw StoreError(QStringLiteral("数据已关闭，未导出"));
  const system_clock::time_point at = store->now();
  std::string text = _snapshotContent(*store, at);
  QCoro::Task<QString> job = startBackupAt(path, std::move(text));
  co_return co_await std::move(job);
}

QCoro::Task<std::vector<QString>> listBackups(QString folder) {
  return runOffThread([folder = std::move(folder)] { return listWork(folder); });
}

QCoro::Task<std::optional<BackupContent>> readBackup(QString file) {
  return runOffThread([file = std::move(file)] { return readWork(file); });
}

std::vector<std::string> restoreOrigin(OdrixStore& store, const BackupOrigin& origin) {
  AppConfig& config = store._config;
  std::vector<std::string> adopted;
  if (!config.cloudId.empty()) return adopted;
  // This test must run before reportedUpTo is filled in below. With an empty configuration and a
  // backup holding all three identifiers, all three are adopted; in the reverse order the freshly
  // copied reportedUpTo would block the device id.
  if (!origin.deviceId.empty() && config.reportedUpTo.empty() && config.uploadedDatesJson.empty()) {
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
  return platform::privateTempFolder(tempRoot, QStringLiteral("share"));
}
