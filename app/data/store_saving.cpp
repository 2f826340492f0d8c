/*
 * Writes the changed parts of the store to disk, one save at a time. save() queues behind the
 * previous one through _saveChain, then _saveNow goes through the token, config, profiles and
 * dirty months. The texts are built before the write is handed to runOffThread. A dirty mark is
 * cleared before its write and set again on failure, so a change made meanwhile isn't lost and a
 * failed file gets another try. After a wait the store may be gone, so the guard is checked before
 * members are used again.
 */
#include <QByteArray>
#include <algorithm>
#include <exception>

#include "core/format.h"
#include "core/platform.h"
#include "data/fs_path.h"
#include "data/json.h"
#include "data/json_util.h"
#include "data/month_file.h"
#include "data/off_thread.h"
#include "data/owner.h"
#include "data/secure_store.h"
#include "data/store.h"
#include "data/store_parts.h"

using jsonio::Json;
using store_parts::removeFile;

// ---- saving ----

void OdrixStore::atomicWriteFile(const QString& path, const std::string& text) {
  platform::writeAndReplace(path, QByteArray::fromStdString(text));
}

// Not a coroutine itself (see runOffThread).
QCoro::Task<void> OdrixStore::_atomicWrite(QString path, std::string text) {
  // The job owns copies of all it needs, the writer included, and never reaches back into the
  // store, which may go while it runs.
  auto job = [writer = _writer, path = std::move(path), text = std::move(text)]() {
    writer(path, text);
  };
  return runOffThread(std::move(job));
}

QCoro::Task<void> OdrixStore::save() {
  // The previous step is taken before the own one replaces it; the other way round, the save would
  // wait for itself forever. The local handle also keeps that step alive during the wait.
  auto previous = _saveChain;
  auto mine = std::make_shared<SaveStep>();
  _saveChain = mine;
  // A save may still be on its way when the store goes: nothing is touched after that.
  const Guarded<OdrixStore> alive = guard();
  co_await *previous;
  if (!alive) {
    // Finished even without a store, or the saves queued behind would never resume.
    mine->finish();
    co_return;
  }
  std::exception_ptr error;
  try {
    co_await _saveNow();
  } catch (...) {
    error = std::current_exception();
  }
  // Resumes the next save right here, before this one returns, so no member is used afterwards.
  // The error is raised only now, so a failed save doesn't block the queue.
  mine->finish();
  if (error) std::rethrow_exception(error);
}

QCoro::Task<void> OdrixStore::_saveNow() {
  // Every dirty file is tried; what fails stays dirty and the first error is raised.
  std::exception_ptr first;
  const auto keep = [&first] {
    if (!first) first = std::current_exception();
  };
  const auto tell = [this](const char* fileName) {
    emit writeFailures.failed(QString::fromLatin1(fileName),
                              saveErrorText(std::current_exception()));
  };
  const Guarded<OdrixStore> alive = guard();

  makeFolders();  // the first save makes the folders
  if (_tokenDirty) {
    // Cleared before the wait: a token set during the write marks it again, and clearing it
    // afterwards would lose that mark.
    _tokenDirty = false;
    try {
      co_await _writeToken();
    } catch (...) {
      if (!alive) co_return;
      _tokenDirty = true;
      keep();
      tell("credential.enc");
    }
    if (!alive) co_return;
  }
  if (_configDirty) {
    std::string text = jsonio::dumpJson(config.toJson());
    _configDirty = false;
    try {
      co_await _atomicWrite(_configFile(), std::move(text));
    } catch (...) {
      if (!alive) co_return;
      _configDirty = true;
      keep();
      tell("config.json");
    }
    if (!alive) co_return;
  }
  if (_profilesDirty) {
    std::string text = _profilesText();
    _profilesDirty = false;
    try {
      co_await _atomicWrite(_profilesFile(), std::move(text));
    } catch (...) {
      if (!alive) co_return;
      _profilesDirty = true;
      keep();
      tell("profiles.json");
    }
    if (!alive) co_return;
  }
  if (!_dirtyMonths.empty()) {
    // The list is taken out whole, so months marked during the writes, or put back after a
    // failure, wait for the next save and don't disturb this loop.
    std::vector<std::string> months = std::move(_dirtyMonths);
    _dirtyMonths.clear();
    std::sort(months.begin(), months.end());
    for (const std::string& month : months) {
      try {
        co_await _writeMonth(month);
      } catch (...) {
        if (!alive) co_return;
        _markMonth(month);
        keep();
      }
      if (!alive) co_return;
    }
  }
  if (first) std::rethrow_exception(first);
}

std::string OdrixStore::_profilesText() const {
  Json root = Json::object();
  root["schema"] = 1;
  root["active_id"] = config.activeProfileId;
  Json list = Json::array();
  for (const Profile& p : profiles) list.push_back(p.toJson());
  root["profiles"] = std::move(list);
  return jsonio::dumpJson(root);
}

// Dates and the owners within a date are sorted, so the order of filing in memory doesn't decide
// the order in the file. A date belongs to the month when its key begins with the month key.
std::string OdrixStore::_monthText(const std::string& month) const {
  std::vector<std::pair<const std::string*, const OwnerRecords*>> inMonth;
  for (const auto& [date, owners] : _dayBuckets) {
    if (date.compare(0, month.size(), month) == 0) inMonth.emplace_back(&date, &owners);
  }
  std::sort(inMonth.begin(), inMonth.end(),
            [](const auto& a, const auto& b) { return *a.first < *b.first; });
  Json daysObj = Json::object();
  for (const auto& [date, owners] : inMonth) {
    std::vector<const DayRecord*> sorted;
    sorted.reserve(owners->size());
    for (const auto& r : *owners) sorted.push_back(r.get());
    std::sort(sorted.begin(), sorted.end(),
              [](const DayRecord* a, const DayRecord* b) { return a->ownerId < b->ownerId; });
    for (const DayRecord* r : sorted) daysObj[recordMemberName(r->ownerId, *date)] = r->toJson();
  }
  Json root = Json::object();
  root["schema"] = 1;
  root["month"] = month;
  root["days"] = std::move(daysObj);
  return jsonio::dumpJson(root);
}

QCoro::Task<void> OdrixStore::_writeMonth(std::string month) {
  // Month keys come from checked date keys; this keeps any other text out of the path.
  if (!isMonthKey(month)) co_return;
  std::string text = _monthText(month);
  const QString file = joinPath(_dailyDir(), QString::fromStdString(month + ".json"));
  _setAsideBeforeWrite(file);
  co_await _atomicWrite(file, std::move(text));
}

QCoro::Task<void> OdrixStore::_writeToken() {
  const QString path = _credentialFile();
  const std::string token = config.cloudToken;
  if (token.empty()) {
    removeFile(path);
    co_return;
  }
  const Guarded<OdrixStore> alive = guard();
  std::optional<std::string> text = co_await SecureStore::protect(token);
  if (!alive) co_return;
  if (!text) {
    // The file holds an older token (perhaps another account's): it must not sign the
    // next start in. The new one is tried again at the next save.
    _tokenDirty = true;
    if (!removeFile(path)) {
      throw StoreError(QStringLiteral("无法删除旧的登录凭据 %1").arg(path));
    }
    co_return;
  }
  try {
    co_await _atomicWrite(path, std::move(*text));
  } catch (...) {
    // As above, the older token must not stay behind. Only locals are used, since the store may be
    // gone; _saveNow marks the token dirty again on the rethrow.
    removeFile(path);
    throw;
  }
}

void OdrixStore::_markMonth(std::string_view month) {
  // Keeps each month in the list once, so a save writes its file once however many ticks marked
  // it.
  if (std::find(_dirtyMonths.begin(), _dirtyMonths.end(), month) == _dirtyMonths.end()) {
    _dirtyMonths.emplace_back(month);
  }
}
