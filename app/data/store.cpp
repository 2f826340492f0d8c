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

#include "data/data_location.h"
#include "data/date_time.h"
#include "data/fs_path.h"
#include "data/json_util.h"
#include "data/off_thread.h"
#include "data/owner.h"
#include "data/saturating.h"
#include "data/secure_store.h"
#include "format.h"

#include "platform.h"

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

double dateCm(const OdrixStore::OwnerRecords& records) {
  if (records.size() == 1) return records.front()->cm;
  double sum = 0.0;  // the order the merged record adds them in
  for (const auto& r : records) sum += r->cm;
  return sum;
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
      _writer(options.writer ? std::move(options.writer) : FileWriter(&atomicWriteFile)) {
  _saveChain->done = true;
}

OdrixStore::~OdrixStore() = default;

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

QCoro::Task<void> OdrixStore::_load() {
  platform::makeFolders(_dir);
  platform::makeFolders(_dailyDir());
  _loadConfig();
  co_await _loadToken();
  _loadProfiles();
  _loadMonths();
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
  for (const fs::path& file : files) {
    const QString path = fromFsPath(file);
    Json json;
    try {
      json = jsonio::parseJson(readFileText(path));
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
    // The month this file is named after; a record of another month is filed under its
    // own, and both files are rewritten at the next save, so it lands where it belongs.
    const std::string fileMonth = file.stem().string();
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
        const std::string month = _monthOfDateKey(record.date);
        if (month != fileMonth) {
          _markMonth(month);
          if (isMonthKey(fileMonth)) _markMonth(fileMonth);
        }
        _putRecord(std::move(record));
      } catch (const std::exception&) {
        // One unreadable record costs only itself.
        lostRecords = true;
      }
    }
    if (lostRecords) keepUnreadableCopy(path);
  }
}

void OdrixStore::_putRecord(DayRecord record) {
  OwnerRecords& owners = _dayBuckets[record.date];
  auto ref = std::make_shared<DayRecord>(std::move(record));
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
  co_await *previous;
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

  if (_tokenDirty) {
    _tokenDirty = false;
    try {
      co_await _writeToken();
    } catch (...) {
      _tokenDirty = true;
      keep();
    }
  }
  if (_configDirty) {
    std::string text = jsonio::dumpJson(config.toJson());
    _configDirty = false;
    try {
      co_await _atomicWrite(_configFile(), std::move(text));
    } catch (...) {
      _configDirty = true;
      keep();
    }
  }
  if (_profilesDirty) {
    std::string text = _profilesText();
    _profilesDirty = false;
    try {
      co_await _atomicWrite(_profilesFile(), std::move(text));
    } catch (...) {
      _profilesDirty = true;
      keep();
    }
  }
  if (!_dirtyMonths.empty()) {
    std::vector<std::string> months = std::move(_dirtyMonths);
    _dirtyMonths.clear();
    std::sort(months.begin(), months.end());
    for (const std::string& month : months) {
      try {
        co_await _writeMonth(month);
      } catch (...) {
        _markMonth(month);
        keep();
      }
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
  std::optional<std::string> text = co_await SecureStore::protect(token);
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

OdrixStore::DayRef OdrixStore::_viewOf(const std::string& date,
                                       const OwnerRecords& records) const {
  if (records.size() == 1) return records.front();
  std::vector<const DayRecord*> parts;
  parts.reserve(records.size());
  for (const auto& r : records) parts.push_back(r.get());
  return std::make_shared<DayRecord>(DayRecord::merged(date, parts));
}

OrderedMap<OdrixStore::DayRef> OdrixStore::days() const {
  OrderedMap<DayRef> view;
  view.reserve(_dayBuckets.size());
  for (const auto& [date, owners] : _dayBuckets) view.put(date, _viewOf(date, owners));
  return view;
}

std::vector<OdrixStore::DayRef> OdrixStore::recordsOf(std::string_view date) const {
  if (const OwnerRecords* owners = _bucket(date)) return *owners;
  return {};
}

double OdrixStore::totalCm() const {
  double sum = 0.0;
  for (const auto& [date, owners] : _dayBuckets) sum += dateCm(owners);
  return sum;
}

OdrixStore::DayRef OdrixStore::_bestDayWhere(std::string_view excludedDate) const {
  const std::string* bestDate = nullptr;
  const OwnerRecords* best = nullptr;
  double bestCm = 0.0;
  for (const auto& [date, owners] : _dayBuckets) {
    const double cm = dateCm(owners);
    if (!(cm > 0) || date == excludedDate) continue;
    if (!best || cm > bestCm || (cm == bestCm && date < *bestDate)) {
      best = &owners;
      bestDate = &date;
      bestCm = cm;
    }
  }
  return best ? _viewOf(*bestDate, *best) : nullptr;
}

OdrixStore::DayRef OdrixStore::bestDay() const { return _bestDayWhere(std::string_view{}); }

OdrixStore::DayRef OdrixStore::recordToBeat() const {
  const std::string todayKey = dateKey(now());
  return _bestDayWhere(todayKey);
}

std::optional<double> OdrixStore::todayBeatFraction() const {
  const std::string todayKey = dateKey(now());
  const OwnerRecords* todays = _bucket(todayKey);
  const double todayCm = todays ? dateCm(*todays) : 0.0;
  int n = 0, below = 0;
  for (const auto& [date, owners] : _dayBuckets) {
    const double cm = dateCm(owners);
    if (!(cm > 0) || date == todayKey) continue;
    ++n;
    if (cm < todayCm) ++below;
  }
  if (n < 3) return std::nullopt;
  return double(below) / double(n);
}

int OdrixStore::streak() const {
  sys_days day = keyDayOf(now());
  const auto active = [&] {
    const OwnerRecords* owners = _bucket(dateKeyOfDay(day));
    return owners && dateCm(*owners) > 0;
  };
  if (!active()) day -= std::chrono::days{1};
  int count = 0;
  while (active()) {
    ++count;
    day -= std::chrono::days{1};
  }
  return count;
}

std::vector<OdrixStore::DayRef> OdrixStore::lastDays(int n) const {
  std::vector<DayRef> out;
  if (n <= 0) return out;
  out.reserve(size_t(n));
  // Ends at today's key in every zone, one UTC+8 calendar day per step.
  const sys_days today = keyDayOf(now());
  for (int k = n - 1; k >= 0; --k) {
    std::string key = dateKeyOfDay(today - std::chrono::days{k});
    if (const OwnerRecords* owners = _bucket(key)) {
      out.push_back(_viewOf(key, *owners));
    } else {
      out.push_back(std::make_shared<DayRecord>(DayRecord{.date = std::move(key)}));
    }
  }
  return out;
}

std::vector<OdrixStore::DayRef> OdrixStore::daysSinceFirstRecord() const {
  const std::string* first = nullptr;
  for (const auto& [date, owners] : _dayBuckets) {
    if (!first || date < *first) first = &date;
  }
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
  return count;
}

int OdrixStore::pruneOlderThan(int keepDays) {
  keepDays = std::max(keepDays, 1);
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

int OdrixStore::importBackupRecords(const std::vector<DayRecord>& records) {
  int count = 0;
  for (const DayRecord& r : records) {
    // The date picks the month file: only real date keys are taken.
    if (!isDateKey(r.date)) continue;
    const OwnerRecords* owners = _bucket(r.date);
    const DayRef stored = owners ? findOwner(*owners, r.ownerId) : nullptr;
    if (stored && stored->cm >= r.cm) continue;  // NaN on either side replaces
    _putRecord(r);
    _markMonth(_monthOfDateKey(r.date));
    ++count;
  }
  return count;
}

QCoro::Task<void> OdrixStore::recordUploaded(std::vector<std::string> dates) {
  config.uploadedDatesJson = mergeUploadedDates(config.uploadedDatesJson, dates);
  markConfigDirty();
  co_await save();
}

QCoro::Task<void> OdrixStore::forgetAllUploaded() {
  const std::vector<std::string> local = _dayBuckets.keys();
  config.uploadedDatesJson = forgetUploadedDates(local, config.uploadedDatesJson);
  markConfigDirty();
  co_await save();
}

QCoro::Task<void> OdrixStore::clearCloudMirror() {
  removeFile(joinPath(_dir, "cloud_mirror.json"));
  co_return;
}
