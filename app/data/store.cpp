#include "data/store.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <coroutine>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "data/cloud_session.h"
#include "data/data_location.h"
#include "core/date_time.h"
#include "data/fs_path.h"
#include "data/json_util.h"
#include "data/month_file.h"
#include "data/off_thread.h"
#include "data/owner.h"
#include "data/saturating.h"
#include "data/secure_store.h"
#include "core/format.h"
#include "core/platform.h"

namespace fs = std::filesystem;
using jsonio::Json;
using namespace std::chrono;

// ---- small helpers ----

void ChangeCounter::setValue(int value) {
  if (value == _value) return;
  _value = value;
  emit changed(value);
}

namespace {

QString reason(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message()); }


std::string readFileText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw StoreError(QStringLiteral("无法读取 %1：%2").arg(path, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw StoreError(QStringLiteral("无法读取 %1：%2").arg(path, file.errorString()));
  }
  return bytes.toStdString();
}

// Reads the whole file into text, reusing its memory.
void readFileInto(const QString& path, std::string& text) {
  QFile file(path);
  const auto fail = [&] {
    throw StoreError(QStringLiteral("无法读取 %1：%2").arg(path, file.errorString()));
  };
  if (!file.open(QIODevice::ReadOnly)) fail();
  text.clear();
  size_t filled = 0;
  // The size may change while reading: read until the end, whatever it said.
  for (size_t want = size_t(std::max<qint64>(file.size(), 0)) + 1;; want = filled + 65536) {
    text.resize(want);
    const qint64 n = file.read(text.data() + filled, qint64(want - filled));
    if (n < 0) fail();
    filled += size_t(n);
    if (filled < want) break;
  }
  text.resize(filled);
}

bool fileExists(const QString& path) {
  std::error_code ec;
  return fs::is_regular_file(toFsPath(path), ec);
}

// Removes path when it is there; false when it stays.
bool removeFile(const QString& path) {
  std::error_code ec;
  fs::remove(toFsPath(path), ec);
  return !ec;
}

// A data file the store could not read in full is copied beside it ("<name>.broken",
// then "-2", "-3" …) before a later save can replace it, so what it held stays
// recoverable by hand. An identical copy already kept is not made again.
void keepUnreadableCopy(const QString& path) {
  QFile original(path);
  if (!original.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = original.readAll();
  for (int n = 1; n <= 100; ++n) {
    const QString copy = path + QStringLiteral(".broken") +
                         (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    QFile existing(copy);
    if (existing.exists()) {
      if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return;
      continue;
    }
    if (existing.open(QIODevice::WriteOnly | QIODevice::NewOnly)) existing.write(bytes);
    return;
  }
}

std::string trimmed(const std::string& s) {
  const auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t b = 0, e = s.size();
  while (b < e && isSpace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isSpace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

int localHourOf(system_clock::time_point t) {
  const std::tm tm = localCalendar(t);
  return std::clamp(tm.tm_hour, 0, 23);
}

OdrixStore::DayRef findOwner(const OdrixStore::OwnerRecords& records, std::string_view owner) {
  for (const auto& r : records) {
    if (r->ownerId == owner) return r;
  }
  return nullptr;
}

}  // namespace

std::string OdrixStore::_monthOfDateKey(std::string_view dateKey) {
  return std::string(dateKey.substr(0, 7));
}

// ---- the save chain ----

// One queued save step; later steps wait for it to finish, whatever its outcome.
class OdrixStore::SaveStep {
 public:
  bool done = false;

  void finish() {
    done = true;
    auto waiting = std::move(_waiting);
    for (auto h : waiting) h.resume();
  }

  struct Awaiter {
    SaveStep* step;
    bool await_ready() const noexcept { return step->done; }
    void await_suspend(std::coroutine_handle<> h) { step->_waiting.push_back(h); }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() { return Awaiter{this}; }

 private:
  std::vector<std::coroutine_handle<>> _waiting;
};

OdrixStore::OdrixStore(QString dataDir, Options options)
    : _dir(std::move(dataDir)),
      _saveChain(std::make_shared<SaveStep>()),
      _clock(options.clock ? std::move(options.clock) : Clock(&system_clock::now)),
      _writer(options.writer ? std::move(options.writer) : FileWriter(&atomicWriteFile)),
      _session(std::make_unique<CloudSession>(*this)) {
  _saveChain->done = true;
}

OdrixStore::~OdrixStore() { _lifetime.end(); }

void OdrixStore::setClock(Clock clock) {
  _clock = clock ? std::move(clock) : Clock(&system_clock::now);
}

QString OdrixStore::_configFile() const { return joinPath(_dir, "config.json"); }
QString OdrixStore::_profilesFile() const { return joinPath(_dir, "profiles.json"); }
QString OdrixStore::_credentialFile() const { return joinPath(_dir, "credential.enc"); }
QString OdrixStore::_dailyDir() const { return joinPath(_dir, "daily"); }

bool OdrixStore::isDateKey(std::string_view s) { return ::isDateKey(s); }

// ---- opening ----

QCoro::Task<std::unique_ptr<OdrixStore>> OdrixStore::open(QString dataDir, Options options) {
  std::unique_ptr<OdrixStore> store(new OdrixStore(std::move(dataDir), std::move(options)));
  co_await store->_load();
  co_return store;
}

QCoro::Task<std::unique_ptr<OdrixStore>> OdrixStore::open() {
  QString dir = co_await resolveDataDir();
  co_return co_await open(std::move(dir), Options{});
}

void OdrixStore::makeFolders() const {
  platform::makeFolders(_dir);
  platform::makeFolders(_dailyDir());
}

QCoro::Task<void> OdrixStore::_load() {
  // Reading only: nothing is made on disk before the user has agreed to the keeping.
  _loadConfig();
  co_await _loadToken();
  _loadProfiles();
  // The month files are most of the opening: read on a worker, so the window stays live.
  // Nothing else can reach the store before open returns.
  // The statistics over the past days are made there too: the first tick reads them.
  auto readMonths = [this] {
    _loadMonths();
    _pastStats(dateKey(now()));
  };
  co_await runOffThread(std::move(readMonths));
  // Unowned days recorded before a sign-in belong to the data owner: the same move as a
  // claim, written at once.
  if (claimAnonymousDays(config.dataOwnerId) > 0) co_await save();
}

void OdrixStore::_loadConfig() {
  const QString path = _configFile();
  if (!fileExists(path)) {
    _configDirty = true;
    return;
  }
  try {
    const Json json = jsonio::parseJson(readFileText(path));
    jsonio::requireObject(json, "config.json");
    config = AppConfig::fromJson(json);
  } catch (const std::exception&) {
    keepUnreadableCopy(path);
    config = AppConfig{};
    _configDirty = true;
  }
}

QCoro::Task<void> OdrixStore::_loadToken() {
  const QString path = _credentialFile();
  if (fileExists(path)) {
    // config.json still holding a token in the clear (an older version's, or a start that
    // ended before its move was saved) is rewritten without it whatever the file gives.
    if (!config.cloudToken.empty()) _configDirty = true;
    std::optional<std::string> token;
    try {
      token = co_await SecureStore::unprotect(trimmed(readFileText(path)));
    } catch (const std::exception&) {
      // Unreadable for now: signed out for this run, the file kept for the next.
      config.cloudToken.clear();
      co_return;
    }
    if (!token || token->empty()) {
      config.cloudToken.clear();
      removeFile(path);
    } else {
      config.cloudToken = std::move(*token);
    }
    co_return;
  }
  if (!config.cloudToken.empty()) {
    // A token from an older config.json: move it into credential.enc, out of config.json.
    try {
      if (auto text = co_await SecureStore::protect(config.cloudToken)) {
        co_await _atomicWrite(path, *text);
      }
    } catch (const std::exception&) {
    }
    _configDirty = true;
  }
}

void OdrixStore::_loadProfiles() {
  profiles.clear();
  const QString path = _profilesFile();
  if (fileExists(path)) {
    try {
      const Json json = jsonio::parseJson(readFileText(path));
      jsonio::requireObject(json, "profiles.json");
      std::vector<Profile> read;
      if (const Json* list = jsonio::readArray(json, "profiles")) {
        for (const Json& p : *list) {
          if (p.is_object()) read.push_back(Profile::fromJson(p));
        }
      }
      profiles = std::move(read);
    } catch (const std::exception&) {
      keepUnreadableCopy(path);
      profiles.clear();
    }
  }
  if (profiles.empty()) {
    profiles.push_back(Profile::defaultProfile());
    config.activeProfileId = profiles.front().id;
    _profilesDirty = true;
    _configDirty = true;
  }
  if (!activeProfile()) {
    config.activeProfileId = profiles.front().id;
    _configDirty = true;
  }
}

void OdrixStore::_loadMonths() {
  std::vector<fs::path> files;
  {
    std::error_code ec;
    const fs::path daily = toFsPath(_dailyDir());
    if (!fs::exists(daily, ec) && !ec) return;  // not made yet: no days
    fs::directory_iterator it(daily, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::error_code typeEc;
      if (!it->is_regular_file(typeEc)) continue;
      const std::string name = it->path().filename().string();
      if (name.ends_with(".json")) files.push_back(it->path());
    }
    if (ec) {
      throw StoreError(QStringLiteral("无法读取数据文件夹 %1：%2").arg(_dailyDir(), reason(ec)));
    }
  }
  // In name order, so that which of two duplicate records survives does not depend on
  // the file system.
  std::sort(files.begin(), files.end());
  std::string text;  // one buffer for every file
  std::vector<DayRecord> read;
  _dayBuckets.reserve(_dayBuckets.size() + files.size() * 31);
  for (const fs::path& file : files) {
    const QString path = fromFsPath(file);
    // The month this file is named after; a record of another month is filed under its
    // own, and both files are rewritten at the next save, so it lands where it belongs.
    const std::string fileMonth = file.stem().string();
    const auto fileRecord = [&](DayRef record) {
      const std::string month = _monthOfDateKey(record->date);
      if (month != fileMonth) {
        _markMonth(month);
        if (isMonthKey(fileMonth)) _markMonth(fileMonth);
      }
      _putRecord(std::move(record));
    };
    Json json;
    try {
      readFileInto(path, text);
      if (readMonthDays(text, read)) {
        // One allocation holds the month's records; each handle shares it.
        auto block = std::make_shared<std::vector<DayRecord>>(std::make_move_iterator(read.begin()),
                                                              std::make_move_iterator(read.end()));
        for (DayRecord& record : *block) fileRecord(DayRef(block, &record));
        continue;
      }
      // Anything out of the ordinary goes through the general reader.
      json = jsonio::parseJson(text);
      jsonio::requireObject(json, "month file");
    } catch (const std::exception&) {
      keepUnreadableCopy(path);
      continue;
    }
    const Json* daysObj = nullptr;
    try {
      daysObj = jsonio::readObject(json, "days");
    } catch (const std::exception&) {
      keepUnreadableCopy(path);
      continue;
    }
    bool lostRecords = false;
    if (!daysObj) continue;
    for (const auto& [name, value] : daysObj->items()) {
      if (!value.is_object()) continue;
      auto [owner, date] = splitRecordMemberName(name);
      // Only real date keys: the date names the month file a later save writes. A record
      // under any other name would vanish at that write, so the file is kept aside.
      if (!isDateKey(date)) {
        lostRecords = true;
        continue;
      }
      try {
        DayRecord record = DayRecord::fromJson(date, value);
        record.ownerId = std::move(owner);
        fileRecord(std::make_shared<DayRecord>(std::move(record)));
      } catch (const std::exception&) {
        // One unreadable record costs only itself.
        lostRecords = true;
      }
    }
    if (lostRecords) keepUnreadableCopy(path);
  }
}

void OdrixStore::_putRecord(DayRef ref) {
  _changed(ref->date);
  OwnerRecords& owners = _dayBuckets[ref->date];
  if (owners.empty()) owners.reserve(2);  // a signed-in user's dates often hold two
  for (auto& r : owners) {
    if (r->ownerId == ref->ownerId) {
      r = std::move(ref);
      return;
    }
  }
  owners.push_back(std::move(ref));
}

// ---- saving ----

void OdrixStore::atomicWriteFile(const QString& path, const std::string& text) {
  platform::writeAndReplace(path, QByteArray::fromStdString(text));
}

// Not a coroutine itself (see runOffThread).
QCoro::Task<void> OdrixStore::_atomicWrite(QString path, std::string text) {
  auto job = [writer = _writer, path = std::move(path), text = std::move(text)]() {
    writer(path, text);
  };
  return runOffThread(std::move(job));
}

QCoro::Task<void> OdrixStore::save() {
  auto previous = _saveChain;
  auto mine = std::make_shared<SaveStep>();
  _saveChain = mine;
  // A save may still be on its way when the store goes: nothing is touched after that.
  const Guarded<OdrixStore> alive = guard();
  co_await *previous;
  if (!alive) {
    mine->finish();
    co_return;
  }
  std::exception_ptr error;
  try {
    co_await _saveNow();
  } catch (...) {
    error = std::current_exception();
  }
  mine->finish();
  if (error) std::rethrow_exception(error);
}

QCoro::Task<void> OdrixStore::_saveNow() {
  // Every dirty file is tried; what fails stays dirty and the first error is raised.
  std::exception_ptr first;
  const auto keep = [&first] {
    if (!first) first = std::current_exception();
  };
  const Guarded<OdrixStore> alive = guard();

  makeFolders();  // the first save makes the folders
  if (_tokenDirty) {
    _tokenDirty = false;
    try {
      co_await _writeToken();
    } catch (...) {
      if (!alive) co_return;
      _tokenDirty = true;
      keep();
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
    }
    if (!alive) co_return;
  }
  if (!_dirtyMonths.empty()) {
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
    removeFile(path);
    throw;
  }
}

void OdrixStore::_markMonth(std::string_view month) {
  if (std::find(_dirtyMonths.begin(), _dirtyMonths.end(), month) == _dirtyMonths.end()) {
    _dirtyMonths.emplace_back(month);
  }
}

// ---- recording ----

void OdrixStore::ingest(double cm, double counts, const IngestExtras& extras) {
  // A NaN or infinite amount would stay in the record for good (and be written as null,
  // which reads back as 0, losing the day): it counts as nothing.
  const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  cm = finite(cm);
  counts = finite(counts);
  IngestExtras x = extras;
  x.wheel = finite(x.wheel);
  x.videoCm = finite(x.videoCm);
  x.videoDwellS = finite(x.videoDwellS);
  bool anyKey = false;
  for (const auto& [label, n] : x.keys) {
    if (n > 0) anyKey = true;
  }
  if (!(counts > 0) && !(cm > 0) && x.wheel == 0 && x.clicks == 0 && x.screens < 1 &&
      x.taps < 1 && x.shorts < 1 && !(x.videoDwellS > 0) && !anyKey) {
    return;
  }
  const TimePoint at = x.at ? *x.at : now();
  DayRef record = recordFor(at);
  record->counts += counts;
  record->cm += cm;
  record->wheel += x.wheel;
  record->clicks = saturatingAdd(record->clicks, x.clicks);
  record->videoCm += x.videoCm;
  record->videoDwellS += x.videoDwellS;
  if (x.screens > 0) record->screens = saturatingAdd(record->screens, x.screens);
  if (x.taps > 0) record->taps = saturatingAdd(record->taps, x.taps);
  if (x.shorts > 0) record->shorts = saturatingAdd(record->shorts, x.shorts);
  for (const auto& [label, n] : x.keys) {
    if (n > 0) record->keys.add(label, n);
  }
  record->byHour[size_t(localHourOf(at))] += cm;
  if (record->profileId.empty()) record->profileId = config.activeProfileId;
  _markMonth(_monthOfDateKey(record->date));
}

OdrixStore::DayRef OdrixStore::recordFor(TimePoint time) {
  const std::string key = dateKey(time);
  _changed(key);  // the caller may change the record through the handle
  OwnerRecords& owners = _dayBuckets[key];
  if (DayRef r = findOwner(owners, config.dataOwnerId)) return r;
  auto r = std::make_shared<DayRecord>(DayRecord{
      .date = key, .profileId = config.activeProfileId, .ownerId = config.dataOwnerId});
  owners.push_back(r);
  return r;
}

// ---- statistics ----

const OdrixStore::OwnerRecords* OdrixStore::_bucket(std::string_view date) const {
  return _dayBuckets.find(date);
}

// What the statistics need of every date but one: kept until another date changes or
// the day turns, so a tick that only adds to today costs a few lookups.
struct OdrixStore::PastStats {
  std::string todayKey;
  double totalCm = 0.0;                 // sum over the other dates, in filing order
  std::vector<double> activeCms;        // the other dates' distances above 0, ascending
  std::optional<std::string> bestDate;  // the best of the other dates
  double bestCm = 0.0;
  int streakBefore = 0;                 // active days in a row ending the day before today
  std::optional<std::string> firstDate;  // the smallest other date key
};

int OdrixStore::_activeDaysBefore(const std::string& dateKey) const {
  int n = 0;
  if (const auto day = dayOfDateKey(dateKey)) {
    for (sys_days d = *day - std::chrono::days{1};; d -= std::chrono::days{1}) {
      const OwnerRecords* owners = _bucket(dateKeyOfDay(d));
      if (!owners || !(dateCm(*owners) > 0)) break;
      ++n;
    }
  }
  return n;
}

bool OdrixStore::_movePastTo(const std::string& todayKey) const {
  PastStats& p = *_past;
  // The new today leaves the past: when it holds records already (a clock set back, a
  // restored date ahead of the clock) its part is not known apart; made afresh.
  if (_bucket(todayKey)) return false;
  const std::string before = p.todayKey;
  const OwnerRecords* joining = _bucket(before);
  const double cm = joining ? dateCm(*joining) : 0.0;
  if (joining) {
    p.totalCm += cm;
    if (!p.firstDate || before < *p.firstDate) p.firstDate = before;
    if (cm > 0) {
      p.activeCms.insert(std::upper_bound(p.activeCms.begin(), p.activeCms.end(), cm), cm);
      if (!p.bestDate || cm > p.bestCm || (cm == p.bestCm && before < *p.bestDate)) {
        p.bestDate = before;
        p.bestCm = cm;
      }
    }
  }
  const auto from = dayOfDateKey(before), to = dayOfDateKey(todayKey);
  if (from && to && *to == *from + std::chrono::days{1}) {
    p.streakBefore = cm > 0 ? p.streakBefore + 1 : 0;
  } else {
    p.streakBefore = _activeDaysBefore(todayKey);
  }
  p.todayKey = todayKey;
  return true;
}

const OdrixStore::PastStats& OdrixStore::_pastStats(const std::string& todayKey) const {
  if (_past && _past->todayKey == todayKey) return *_past;
  if (_past && _movePastTo(todayKey)) return *_past;
  auto p = std::make_unique<PastStats>();
  p->todayKey = todayKey;
  p->activeCms.reserve(_dayBuckets.size());
  for (const auto& [date, owners] : _dayBuckets) {
    if (date == todayKey) continue;
    const double cm = dateCm(owners);
    p->totalCm += cm;
    if (!p->firstDate || date < *p->firstDate) p->firstDate = date;
    if (!(cm > 0)) continue;
    p->activeCms.push_back(cm);
    if (!p->bestDate || cm > p->bestCm || (cm == p->bestCm && date < *p->bestDate)) {
      p->bestDate = date;
      p->bestCm = cm;
    }
  }
  std::sort(p->activeCms.begin(), p->activeCms.end());
  p->streakBefore = _activeDaysBefore(todayKey);
  _past = std::move(p);
  return *_past;
}

void OdrixStore::_changed(std::string_view date) {
  // A change to another date than the statistics' today makes them afresh, unless the
  // day has turned and the date is the new today: then they move on by one day.
  if (_past && _past->todayKey != date &&
      !(date == dateKey(now()) && _movePastTo(std::string(date)))) {
    _past.reset();
  }
  if (!_mergedViews.empty()) {
    if (const auto it = _mergedViews.find(std::string(date)); it != _mergedViews.end()) {
      _mergedViews.erase(it);
    }
  }
  if (!_view || (!_viewStale.empty() && _viewStale.back() == date)) return;
  // Many dates changed since the view was last asked for: making it afresh is cheaper.
  if (_viewStale.size() >= 64) {
    _view.reset();
    _viewStale.clear();
    return;
  }
  _viewStale.emplace_back(date);
}

void OdrixStore::_changedAll() {
  _past.reset();
  _mergedViews.clear();
  _view.reset();
  _viewStale.clear();
}

OdrixStore::DayRef OdrixStore::_viewOf(const std::string& date,
                                       const OwnerRecords& records) const {
  if (records.size() == 1) return records.front();
  if (const auto it = _mergedViews.find(date); it != _mergedViews.end()) return it->second;
  std::vector<const DayRecord*> parts;
  parts.reserve(records.size());
  for (const auto& r : records) parts.push_back(r.get());
  auto merged = std::make_shared<DayRecord>(DayRecord::merged(date, parts));
  _mergedViews.emplace(date, merged);
  return merged;
}

const OrderedMap<OdrixStore::DayRef>& OdrixStore::days() const {
  if (!_view) {
    _viewStale.clear();
    _view.emplace();
    _view->reserve(_dayBuckets.size());
    for (const auto& [date, owners] : _dayBuckets) _view->put(date, _viewOf(date, owners));
    return *_view;
  }
  // New dates are appended to both maps, so patching keeps the filing order.
  for (const std::string& date : _viewStale) {
    if (const OwnerRecords* owners = _bucket(date)) _view->put(date, _viewOf(date, *owners));
  }
  _viewStale.clear();
  return *_view;
}

double OdrixStore::dateCm(const OwnerRecords& records) {
  if (records.size() == 1) return records.front()->cm;
  double sum = 0.0;  // the order the merged record adds them in
  for (const auto& r : records) sum += r->cm;
  return sum;
}

OdrixStore::DayRef OdrixStore::todayView() {
  const DayRef own = today();
  const OwnerRecords* owners = _bucket(own->date);
  return owners ? _viewOf(own->date, *owners) : own;
}

OdrixStore::DayRef OdrixStore::dayView(std::string_view date) const {
  const OwnerRecords* owners = _bucket(date);
  return owners ? _viewOf(std::string(date), *owners) : nullptr;
}

std::vector<OdrixStore::DayRef> OdrixStore::recordsOf(std::string_view date) const {
  if (const OwnerRecords* owners = _bucket(date)) return *owners;
  return {};
}

double OdrixStore::totalCm() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  const OwnerRecords* todays = _bucket(todayKey);
  return todays ? past.totalCm + dateCm(*todays) : past.totalCm;
}

OdrixStore::DayRef OdrixStore::bestDay() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  const OwnerRecords* todays = _bucket(todayKey);
  const double todayCm = todays ? dateCm(*todays) : 0.0;
  if (todayCm > 0 && (!past.bestDate || todayCm > past.bestCm ||
                      (todayCm == past.bestCm && todayKey < *past.bestDate))) {
    return _viewOf(todayKey, *todays);
  }
  return past.bestDate ? _viewOf(*past.bestDate, *_bucket(*past.bestDate)) : nullptr;
}

OdrixStore::DayRef OdrixStore::recordToBeat() const {
  const PastStats& past = _pastStats(dateKey(now()));
  return past.bestDate ? _viewOf(*past.bestDate, *_bucket(*past.bestDate)) : nullptr;
}

std::optional<double> OdrixStore::todayBeatFraction() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  const OwnerRecords* todays = _bucket(todayKey);
  const double todayCm = todays ? dateCm(*todays) : 0.0;
  const size_t n = past.activeCms.size();
  if (n < 3) return std::nullopt;
  const auto below = std::lower_bound(past.activeCms.begin(), past.activeCms.end(), todayCm) -
                     past.activeCms.begin();
  return double(below) / double(n);
}

int OdrixStore::streak() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  const OwnerRecords* todays = _bucket(todayKey);
  return past.streakBefore + (todays && dateCm(*todays) > 0 ? 1 : 0);
}

std::vector<OdrixStore::DayRef> OdrixStore::lastDays(int n) const {
  if (n <= 0) return {};
  // Ends at today's key in every zone, one UTC+8 calendar day per step.
  const sys_days today = keyDayOf(now());
  return dayRange(today - std::chrono::days{n - 1}, today);
}

std::vector<OdrixStore::DayRef> OdrixStore::dayRange(sys_days first, sys_days last) const {
  std::vector<DayRef> out;
  if (last < first) return out;
  out.reserve(size_t((last - first).count()) + 1);
  for (sys_days day = first; day <= last; day += std::chrono::days{1}) {
    std::string key = dateKeyOfDay(day);
    if (const OwnerRecords* owners = _bucket(key)) {
      out.push_back(_viewOf(key, *owners));
    } else {
      out.push_back(std::make_shared<DayRecord>(DayRecord{.date = std::move(key)}));
    }
  }
  return out;
}

double OdrixStore::dayCm(std::string_view date) const {
  const OwnerRecords* owners = _bucket(date);
  return owners ? dateCm(*owners) : 0.0;
}

int OdrixStore::activeDayCount() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  return int(past.activeCms.size()) + (dayCm(todayKey) > 0 ? 1 : 0);
}

double OdrixStore::maxDayCm() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  const double todayCm = dayCm(todayKey);
  const double pastMax = past.activeCms.empty() ? 0.0 : past.activeCms.back();
  return todayCm > pastMax ? todayCm : pastMax;
}

std::vector<OdrixStore::DayRef> OdrixStore::daysSinceFirstRecord() const {
  const std::string todayKey = dateKey(now());
  std::optional<std::string> first = _pastStats(todayKey).firstDate;
  if (_bucket(todayKey) && (!first || todayKey < *first)) first = todayKey;
  if (!first) return {};
  const auto firstDay = dayOfDateKey(*first);
  if (!firstDay) return lastDays(1);
  // Whole days from the first date to today's; a first date after today (a clock set
  // back) leaves no days to show.
  const int d = int((keyDayOf(now()) - *firstDay).count());
  return lastDays(d < 400 ? d + 1 : 400);
}

std::array<double, DayRecord::kHours> OdrixStore::aggregateByHour(
    std::span<const DayRef> records) {
  std::array<double, DayRecord::kHours> sums{};
  for (const DayRef& r : records) {
    for (size_t i = 0; i < DayRecord::kHours; ++i) sums[i] += r->byHour[i];
  }
  return sums;
}

int OdrixStore::anonymousDayCount() const {
  int n = 0;
  for (const auto& [date, owners] : _dayBuckets) {
    if (findOwner(owners, "")) ++n;
  }
  return n;
}

const Profile* OdrixStore::activeProfile() const {
  for (const Profile& p : profiles) {
    if (p.id == config.activeProfileId) return &p;
  }
  return nullptr;
}

double OdrixStore::sensitivityX() const {
  const Profile* p = activeProfile();
  return p ? p->cpiX : 800.0;
}

double OdrixStore::sensitivityY() const {
  const Profile* p = activeProfile();
  return p ? p->cpiY : 800.0;
}

std::optional<double> OdrixStore::phoneScreenLengthCm() const {
  const Profile* p = activeProfile();
  if (!p || !p->isPhoneProfile()) return std::nullopt;
  return p->screenLengthCm;
}

// ---- maintenance ----

int OdrixStore::claimAnonymousDays(const std::string& accountId) {
  if (accountId.empty()) return 0;
  int count = 0;
  for (auto& [date, owners] : _dayBuckets) {
    const auto it = std::find_if(owners.begin(), owners.end(),
                                 [](const DayRef& r) { return r->ownerId.empty(); });
    if (it == owners.end()) continue;
    DayRef unowned = *it;
    owners.erase(it);
    unowned->ownerId = accountId;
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
  for (int n = 2; taken(name); ++n) name = given + " (" + std::to_string(n) + ")";
  profile.name = std::move(name);
  std::string id = profile.id;
  profiles.push_back(std::move(profile));
  config.activeProfileId = id;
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
  emit configChanges.changed("active_profile_id");
  return &profiles.back();
}

int OdrixStore::importBackupRecords(const std::vector<DayRecord>& records) {
  int count = 0;
  for (const DayRecord& r : records) {
    // The date picks the month file: only real date keys are taken.
    if (!isDateKey(r.date)) continue;
    const OwnerRecords* owners = _bucket(r.date);
    const DayRef stored = owners ? findOwner(*owners, r.ownerId) : nullptr;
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
