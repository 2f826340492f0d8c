// Backups: one JSON file with the configuration, the mouse profiles and every day record
// of every data owner, to carry the data to another machine; and reading one back.
//
// The text is made on the calling thread from the store; files are written and read on a
// worker thread. Backups are written to their name + ".tmp" (created afresh, owner-only,
// never through a link), flushed, then renamed onto their name.
#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/lifetime.h"
#include "data/models.h"

class OdrixStore;
using StoreGuard = Guarded<OdrixStore>;

// Identifiers of the installation that wrote a backup, from its "config".
struct BackupOrigin {
  std::string deviceId{};      // "device_id"
  std::string dataOwnerId{};   // "data_owner_id"
  std::string reportedUpTo{};  // "reported_up_to"

  bool operator==(const BackupOrigin&) const = default;
};

// A backup as read: its origin and one record per accepted member of "days", in file
// order, each with its own data owner.
struct BackupContent {
  BackupOrigin origin{};
  std::vector<DayRecord> records{};
  // Days whose figures no mouse makes (DayRecord::plausible), left out of records.
  int skippedDays = 0;
};

// The backup file's text for the store's current content, stamped with exportTime (local).
std::string _snapshotContent(const OdrixStore& store,
                             std::chrono::system_clock::time_point exportTime);

// Saves the store, then writes a new backup "backup_YYYY-MM-DD_HHMM.json" (or the first
// free "-2", "-3" … name) into folder, creating it. Never replaces a file. Yields the
// file's path. Fails with the save's error or a StoreError.
QCoro::Task<QString> exportBackupTo(StoreGuard store, QString folder);
// exportBackupTo the store's data folder.
QCoro::Task<QString> exportBackup(OdrixStore& store);
// Saves the store, then writes the backup at exactly path, replacing what is there.
QCoro::Task<QString> exportBackupToPath(StoreGuard store, QString path);

// The plain files directly in folder named "backup_*.json", newest name first; empty when
// the folder does not exist. A listing failure is raised.
QCoro::Task<std::vector<QString>> listBackups(QString folder);

// The backup in file, or none for any problem: unreadable, not JSON, not an object, "app"
// other than "nimbrel", a value of the wrong kind in a record or an identifier, larger than
// OdrixStore::kMaxBackupFileBytes. Never fails. Members of "days" whose key names no date
// are skipped, and so are days beyond what a mouse makes (counted).
QCoro::Task<std::optional<BackupContent>> readBackup(QString file);

// Adopts the backup's identifiers where that cannot mix two accounts' bookkeeping, in the
// configuration only (not marked dirty). The keys adopted, in the order "device_id",
// "data_owner_id", "reported_up_to".
std::vector<std::string> restoreOrigin(OdrixStore& store, const BackupOrigin& origin);

// The folder to export a backup into for sharing: "share" in a folder of the temporary
// folder that only this user can enter (created 0700 where the system has modes; a link,
// a non-folder or a folder of another user is refused). Fails with a StoreError.
QString shareBackupFolder();
QString shareBackupFolder(const QString& tempRoot);
