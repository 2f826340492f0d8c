/*
 * Changes the stored days and profiles in bulk: claiming, pruning, importing, adding, and moving
 * to another folder. Edits happen in memory and are noted as dirty months or dirty flags; save()
 * writes them later, and only the moving and upload coroutines await it here. Claiming and pruning
 * also call _changedAll, because the cached views and statistics would otherwise go on describing
 * the old records.
 */
#include <algorithm>

#include "core/date_time.h"
#include "core/format.h"
#include "core/platform.h"
#include "data/fs_path.h"
#include "data/month_file.h"
#include "data/owner.h"
#include "data/store.h"
#include "data/store_parts.h"

using namespace std::chrono;
using store_parts::findOwner;
using store_parts::removeFile;

// ---- maintenance ----

int OdrixStore::claimAnonymousDays(const std::string& accountId) {
  if (accountId.empty()) return 0;
  int count = 0;
  for (auto& [date, owners] : _dayBuckets) {
    const auto it = std::find_if(owners.begin(), owners.end(),
                                 [](const DayRef& r) { return r->ownerId.empty(); });
    if (it == owners.end()) continue;
    // The handle is copied first because erase invalidates the iterator. The record leaves the
    // list before findOwner runs, so it can't be found as the account's own and added to itself.
    DayRef unowned = *it;
    owners.erase(it);
    unowned->ownerId = accountId;
    // If the account already has a record for the date, the figures are added to it and the
    // unowned record is dropped, which keeps one record per owner.
    if (DayRef mine = findOwner(owners, accountId)) {
      mine->add(*unowned);
    } else {
      owners.push_back(std::move(unowned));
    }
    _markMonth(_monthOfDateKey(date));
    ++count;
  }
  if (count > 0) _changedAll();
  return count;
}

int OdrixStore::pruneOlderThan(int keepDays) {
  keepDays = std::max(keepDays, 1);
  _changedAll();
  if (keepDays > 366) {
    for (const auto& [date, owners] : _dayBuckets) _markMonth(_monthOfDateKey(date));
    const int n = int(_dayBuckets.size());
    _dayBuckets.clear();
    return n;
  }
  // With keepDays 7 on the 20th the cutoff is the 13th: the 13th itself goes and the 14th to the
  // 20th stay, seven dates.
  const std::string cutoff = dateKey(now() - hours{24} * keepDays);
  return int(_dayBuckets.eraseIf([&](const std::string& date, const OwnerRecords&) {
    if (date > cutoff) return false;
    _markMonth(_monthOfDateKey(date));
    return true;
  }));
}

QCoro::Task<void> OdrixStore::relocate(QString newDir) {
  _dir = std::move(newDir);
  platform::makeFolders(_dir);
  platform::makeFolders(_dailyDir());
  _configDirty = true;
  _profilesDirty = true;
  _dirtyMonths.clear();
  // Every month in memory is marked, changed or not, since the new folder needs them all.
  for (const auto& [date, owners] : _dayBuckets) _markMonth(_monthOfDateKey(date));
  co_await save();
}

std::string OdrixStore::addProfile(Profile profile) {
  const std::string given = profile.name;
  const auto taken = [&](const std::string& name) {
    return std::any_of(profiles.begin(), profiles.end(),
                       [&](const Profile& p) { return p.name == name; });
  };
  std::string name = given;
  // A second "Mouse" becomes "Mouse (2)" and a third "Mouse (3)"; the number follows the given
  // name, not an earlier try.
  for (int n = 2; taken(name); ++n) name = given + " (" + std::to_string(n) + ")";
  profile.name = std::move(name);
  std::string id = profile.id;
  profiles.push_back(std::move(profile));
  _config.activeProfileId = id;
  _profilesDirty = true;
  _configDirty = true;
  return id;
}

bool OdrixStore::_configEdited(const AppConfig& before) {
  const std::vector<std::string_view> keys = changedConfigKeys(before, config);
  if (keys.empty()) return false;
  _configDirty = true;
  for (const std::string_view key : keys) emit configChanges.changed(key);
  return true;
}

// Null when no profile has the active id, and then nothing is changed or signalled. The pointer
// goes into profiles, so it must not be kept once that list changes.
const Profile* OdrixStore::setActiveProfileCpi(double cpiX, double cpiY, ProfileSource source,
                                               std::optional<std::string> name) {
  Profile* active = nullptr;
  for (Profile& p : profiles) {
    if (p.id == config.activeProfileId) {
      active = &p;
      break;
    }
  }
  if (!active) return nullptr;
  active->cpiX = cpiX;
  active->cpiY = cpiY;
  active->source = source;
  if (name) active->name = std::move(*name);
  _profilesDirty = true;
  emit configChanges.changed("active_profile_id");
  return active;
}

const Profile* OdrixStore::setActiveProfileCpi(Profile measured) {
  addProfile(std::move(measured));
  // addProfile makes the new profile the active one but sends no signal itself.
  emit configChanges.changed("active_profile_id");
  return &profiles.back();
}

int OdrixStore::importBackupRecords(const std::vector<DayRecord>& records) {
  int count = 0;
  for (const DayRecord& r : records) {
    // The date picks the month file: only real date keys are taken, and only figures a
    // mouse can make.
    if (!isDateKey(r.date) || !r.plausible()) continue;
    const OwnerRecords* owners = _bucket(r.date);
    const DayRef stored = owners ? findOwner(*owners, r.ownerId) : nullptr;
    // The longer distance wins: 120 cm stored against 100 cm imported keeps the stored record, and
    // equal figures keep it too.
    if (stored && stored->cm >= r.cm) continue;  // NaN on either side replaces
    _putRecord(std::make_shared<DayRecord>(r));
    _markMonth(_monthOfDateKey(r.date));
    ++count;
  }
  return count;
}

QCoro::Task<void> OdrixStore::recordUploaded(std::vector<std::string> dates) {
  setConfig(&AppConfig::uploadedDatesJson, mergeUploadedDates(config.uploadedDatesJson, dates));
  co_await save();
}

QCoro::Task<void> OdrixStore::forgetAllUploaded() {
  const std::vector<std::string> local = _dayBuckets.keys();
  setConfig(&AppConfig::uploadedDatesJson, forgetUploadedDates(local, config.uploadedDatesJson));
  co_await save();
}

QCoro::Task<void> OdrixStore::clearCloudMirror() {
  removeFile(joinPath(_dir, "cloud_mirror.json"));
  co_return;
}
