#include "data/store.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/date_time.h"
#include "core/format.h"
#include "core/platform.h"
#include "data/cloud_session.h"
#include "data/data_location.h"
#include "data/fs_path.h"
#include "data/json.h"
#include "data/json_util.h"
#include "data/month_file.h"
#include "data/off_thread.h"
#include "data/owner.h"
#include "data/saturating.h"
#include "data/secure_store.h"
#include "data/store_parts.h"

namespace fs = std::filesystem;
using jsonio::Json;
using namespace std::chrono;
using store_parts::findOwner;
using store_parts::removeFile;

// ---- small helpers ----

void ChangeCounter::setValue(int value) {
  if (value == _value) return;
  _value = value;
  emit changed(value);
}

namespace {

QString reason(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message()); }

[[noreturn]] void tooLarge(const QString& path, qint64 maxBytes) {
  throw StoreError(
      QStringLiteral("无法读取 %1：文件大于 %2 MB").arg(path).arg(maxBytes / (1024 * 1024.0)));
}

// Reads the whole file into text, reusing its memory; a file larger than maxBytes is
// refused before anything is read, and so is one that grows past it while being read.
void readFileInto(const QString& path, std::string& text, qint64 maxBytes) {
  QFile file(path);
  const auto fail = [&] {
    throw StoreError(QStringLiteral("无法读取 %1：%2").arg(path, file.errorString()));
  };
  if (!file.open(QIODevice::ReadOnly)) fail();
  const qint64 size = std::max<qint64>(file.size(), 0);
  if (size > maxBytes) tooLarge(path, maxBytes);
  // Not cleared first: what the last file left is overwritten, not filled with zeros again.
  size_t filled = 0;
  // The size may change while reading: read until the end, whatever it said.
  for (size_t want = size_t(size) + 1;; want = filled + 65536) {
    if (want > size_t(maxBytes) + 1) want = size_t(maxBytes) + 1;
    text.resize(want);
    const qint64 n = file.read(text.data() + filled, qint64(want - filled));
    if (n < 0) fail();
    filled += size_t(n);
    if (filled > size_t(maxBytes)) tooLarge(path, maxBytes);
    if (filled < want) break;
  }
  text.resize(filled);
}

std::string readFileText(const QString& path, qint64 maxBytes) {
  std::string text;
  readFileInto(path, text, maxBytes);
  return text;
}

bool onUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool fileExists(const QString& path) {
  std::error_code ec;
  return fs::is_regular_file(toFsPath(path), ec);
}

bool anythingAt(const QString& path) {
  std::error_code ec;
  return fs::symlink_status(toFsPath(path), ec).type() != fs::file_type::not_found;
}

// A data file the store could not read in full is moved beside it ("<name>.broken", then
// "-2", "-3" …) before a save can replace it, so what it held stays recoverable by hand.
// A rename, never a copy: the file may be far too large to read.
void moveAside(const QString& path) {
  if (!anythingAt(path)) return;
  for (int n = 1; n <= 100; ++n) {
    const QString aside =
        path + QStringLiteral(".broken") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    if (anythingAt(aside)) continue;
    std::error_code ec;
    fs::rename(toFsPath(path), toFsPath(aside), ec);
    return;
  }
}

// The JSON files in the daily folder: those named as a month ("YYYY-MM.json") first, then
// the others (copies a file manager made, "2026-12 (1).json"), each part in name order, so
// that which of two duplicate records survives does not depend on the file system. None
// when the folder is not made yet.
std::vector<fs::path> monthFilesIn(const QString& dailyDir) {
  std::vector<fs::path> files;
  std::error_code ec;
  const fs::path daily = toFsPath(dailyDir);
  if (!fs::exists(daily, ec) && !ec) return files;
  fs::directory_iterator it(daily, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    const std::string name = it->path().filename().string();
    if (name.ends_with(".json")) files.push_back(it->path());
  }
  if (ec) throw StoreError(QStringLiteral("无法读取数据文件夹 %1：%2").arg(dailyDir, reason(ec)));
  const auto monthNamed = [](const fs::path& p) { return isMonthKey(p.stem().string()); };
  std::sort(files.begin(), files.end(), [&](const fs::path& a, const fs::path& b) {
    const bool am = monthNamed(a), bm = monthNamed(b);
    return am != bm ? am : a < b;
  });
  return files;
}

// The records of a month file's JSON, each handed to file; false when any was lost.
bool readMonthJson(const Json& json, const std::function<void(OdrixStore::DayRef)>& file) {
  const Json* daysObj = nullptr;
  try {
    daysObj = jsonio::readObject(json, "days");
  } catch (const std::exception&) {
    return false;
  }
  if (!daysObj) return true;
  bool lostRecords = false;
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
      if (!record.plausible()) {
        lostRecords = true;
        continue;
      }
      record.ownerId = std::move(owner);
      file(std::make_shared<DayRecord>(std::move(record)));
    } catch (const std::exception&) {
      // One unreadable record costs only itself.
      lostRecords = true;
    }
  }
  return !lostRecords;
}

std::string trimmed(const std::string& s) {
  const auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t b = 0, e = s.size();
  while (b < e && isSpace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isSpace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

bool store_parts::removeFile(const QString& path) {
  std::error_code ec;
  fs::remove(toFsPath(path), ec);
  return !ec;
}

OdrixStore::DayRef store_parts::findOwner(const OdrixStore::OwnerRecords& records,
                                          std::string_view owner) {
  for (const auto& r : records) {
    if (r->ownerId == owner) return r;
  }
  return nullptr;
}

std::string OdrixStore::_monthOfDateKey(std::string_view dateKey) {
  return std::string(dateKey.substr(0, 7));
}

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
  // The month files are most of the opening. Nothing else can reach the store before open
  // returns. The statistics over the past days are made with them: the first tick reads them.
  auto readMonths = [this] {
    _loadMonths();
    _pastStats(dateKey(now()));
  };
  // On the user-interface thread they are read on a worker, so the window stays live.
  // Anywhere else (the program opens its store on a thread of its own) they are read here:
  // handing them on would only add two waits for the scheduler on a busy machine.
  if (onUiThread()) {
    co_await runOffThread(std::move(readMonths));
  } else {
    readMonths();
  }
  // Unowned days recorded before a sign-in belong to the data owner: the same move as a
  // claim, written at once.
  if (claimAnonymousDays(config.dataOwnerId) > 0) co_await save();
}

void OdrixStore::_loadConfig() {
  const QString path = _configFile();
  // Something else under the name (a folder) is as unreadable as a damaged file: moved
  // aside, so that the settings can be saved at all.
  if (!fileExists(path) && !anythingAt(path)) {
    _configDirty = true;
    return;
  }
  try {
    const Json json = jsonio::parseJson(readFileText(path, kMaxSettingsFileBytes));
    jsonio::requireObject(json, "config.json");
    _config = AppConfig::fromJson(json);
  } catch (const std::exception&) {
    moveAside(path);
    _config = AppConfig{};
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
      token = co_await SecureStore::unprotect(trimmed(readFileText(path, kMaxTokenFileBytes)));
    } catch (const std::exception&) {
      // Unreadable for now: signed out for this run, the file kept for the next.
      _config.cloudToken.clear();
      co_return;
    }
    if (!token || token->empty()) {
      _config.cloudToken.clear();
      removeFile(path);
    } else {
      _config.cloudToken = std::move(*token);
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
  if (fileExists(path) || anythingAt(path)) {
    try {
      const Json json = jsonio::parseJson(readFileText(path, kMaxSettingsFileBytes));
      jsonio::requireObject(json, "profiles.json");
      std::vector<Profile> read;
      if (const Json* list = jsonio::readArray(json, "profiles")) {
        for (const Json& p : *list) {
          if (p.is_object()) read.push_back(Profile::fromJson(p));
        }
      }
      profiles = std::move(read);
    } catch (const std::exception&) {
      moveAside(path);
      profiles.clear();
    }
  }
  if (profiles.empty()) {
    profiles.push_back(Profile::defaultProfile());
    _config.activeProfileId = profiles.front().id;
    _profilesDirty = true;
    _configDirty = true;
  }
  if (!activeProfile()) {
    _config.activeProfileId = profiles.front().id;
    _configDirty = true;
  }
}

void OdrixStore::_loadMonths() {
  const std::vector<fs::path> files = monthFilesIn(_dailyDir());
  std::string text;  // one buffer for every file
  size_t lastCount = 0;
  _dayBuckets.reserve(_dayBuckets.size() + files.size() * 31);
  for (const fs::path& file : files) {
    const QString path = fromFsPath(file);
    // The month this file is named after; a record of another month is filed under its
    // own, and both files are rewritten at the next save, so it lands where it belongs.
    const std::string fileMonth = file.stem().string();
    // A file of another name (a copy beside the real one) only adds what no month file
    // holds; it is never written, so it is neither replaced nor set aside.
    const bool monthNamed = isMonthKey(fileMonth);
    const auto fileRecord = [&](DayRef record) {
      const std::string month = _monthOfDateKey(record->date);
      if (!monthNamed) {
        const OwnerRecords* owners = _bucket(record->date);
        if (owners && findOwner(*owners, record->ownerId)) return;
        _markMonth(month);
        _putRecord(std::move(record), true);
        return;
      }
      if (month != fileMonth) {
        _markMonth(month);
        _markMonth(fileMonth);
      }
      _putRecord(std::move(record));
    };
    // Read in part: the month is written again with what was read, the file set aside.
    const auto partlyRead = [&] {
      if (!monthNamed) return;
      _unreadableMonthFiles.push_back(path);
      _markMonth(fileMonth);
    };
    // Not read at all: left as it is unless its month is written for other records.
    const auto unread = [&] {
      if (monthNamed) _unreadableMonthFiles.push_back(path);
    };
    Json json;
    try {
      readFileInto(path, text, kMaxMonthFileBytes);
      // One allocation holds the month's records, read in place; each handle shares it.
      // Months hold much the same number of records: room for the last one's and a few
      // more spares nearly every block its growth, which would move every record.
      auto block = std::make_shared<std::vector<DayRecord>>();
      block->reserve(lastCount + lastCount / 16 + 2);
      if (readMonthDays(text, *block)) {
        lastCount = block->size();
        bool refused = false;
        for (DayRecord& record : *block) {
          if (!record.plausible()) {
            refused = true;
            continue;
          }
          fileRecord(DayRef(block, &record));
        }
        if (refused) partlyRead();
        continue;
      }
      // Anything out of the ordinary goes through the general reader.
      json = jsonio::parseJson(text);
      jsonio::requireObject(json, "month file");
    } catch (const std::exception&) {
      unread();
      continue;
    }
    if (!readMonthJson(json, fileRecord)) partlyRead();
  }
  // Nothing keeps a file this large in memory once the months are read.
  if (text.capacity() > (size_t(1) << 20)) std::string().swap(text);
}

void OdrixStore::_setAsideBeforeWrite(const QString& path) {
  const auto it = std::find(_unreadableMonthFiles.begin(), _unreadableMonthFiles.end(), path);
  if (it == _unreadableMonthFiles.end()) return;
  moveAside(path);
  _unreadableMonthFiles.erase(it);
}

void OdrixStore::_putRecord(DayRef ref, bool keepFiled) {
  _changed(ref->date);
  OwnerRecords& owners = _dayBuckets[ref->date];
  if (owners.empty()) owners.reserve(2);  // a signed-in user's dates often hold two
  for (auto& r : owners) {
    if (r->ownerId == ref->ownerId) {
      if (!keepFiled) r = std::move(ref);
      return;
    }
  }
  owners.push_back(std::move(ref));
}
