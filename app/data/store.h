// The local database: the data folder with config.json, profiles.json, credential.enc
// and one file per month under daily/, the configuration, the mouse profiles and every
// day record filed by date key and data owner, and the bookkeeping of what must be written.
//
// Saving goes through one chain of steps, one at a time; each step writes what is dirty,
// every file atomically (target + ".tmp", flushed, renamed over the target) on a worker
// thread. A failed file stays dirty for the next step and does not stop the others.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/errors.h"
#include "core/lifetime.h"
#include "data/models.h"
#include "data/ordered_map.h"

// A change counter that others listen to.
class ChangeCounter : public QObject {
  Q_OBJECT
 public:
  int value() const { return _value; }
  void setValue(int value);
  void raise() { setValue(_value + 1); }

 signals:
  void changed(int value);

 private:
  int _value = 0;
};

// Announces each change of the configuration by its key in config.json; the counts per
// inch in use are announced as "active_profile_id".
class ConfigChanges : public QObject {
  Q_OBJECT
 signals:
  void changed(std::string_view key);
};

// A failure of the data folder, with a text for the user.
using StoreError = UserError;

// Announces a file of the data folder that a save could not write: its name in the data
// folder ("config.json") and why.
class WriteFailures : public QObject {
  Q_OBJECT
 signals:
  void failed(const QString& fileName, const QString& reason);
};

// The optional parts of one recorded sample.
struct IngestExtras {
  std::optional<std::chrono::system_clock::time_point> at{};  // default: now
  int64_t clicks = 0;
  KeyCounts keys{};
  int64_t screens = 0;
  int64_t shorts = 0;
  int64_t taps = 0;
  double videoCm = 0.0;
  double videoDwellS = 0.0;
  double wheel = 0.0;
};

class CloudSession;
struct BackupOrigin;
struct ConfigFixtureDoor;

class OdrixStore {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  using Clock = std::function<TimePoint()>;
  // Writes text to path in place of its content, durably, or throws.
  using FileWriter = std::function<void(const QString& path, const std::string& text)>;
  using DayRef = std::shared_ptr<DayRecord>;
  // One date's records, one per data owner, each filed under its own ownerId.
  using OwnerRecords = std::vector<DayRef>;

  struct Options {
    Clock clock{};        // default: the system clock
    FileWriter writer{};  // default: atomicWriteFile; runs on a worker thread
  };

  // Opens the store on this data folder and loads it. Nothing is made on disk: the data
  // folder and its daily folder come with the first save or makeFolders.
  static QCoro::Task<std::unique_ptr<OdrixStore>> open(QString dataDir, Options options);
  static QCoro::Task<std::unique_ptr<OdrixStore>> open(QString dataDir) {
    return open(std::move(dataDir), Options{});
  }
  // Opens the store on the data folder that resolveDataDir chooses.
  static QCoro::Task<std::unique_ptr<OdrixStore>> open();

  // The default writer: path + ".tmp", flushed to the disk, renamed onto path.
  static void atomicWriteFile(const QString& path, const std::string& text);

  // The largest files the store reads; a larger one is not read but set aside like an
  // unreadable one. Each is many times what years of use make.
  static constexpr qint64 kMaxSettingsFileBytes = 1 << 20;  // config.json, profiles.json
  static constexpr qint64 kMaxMonthFileBytes = qint64(64) << 20;
  static constexpr qint64 kMaxTokenFileBytes = 64 << 10;
  static constexpr qint64 kMaxBackupFileBytes = qint64(128) << 20;

  OdrixStore(const OdrixStore&) = delete;
  OdrixStore& operator=(const OdrixStore&) = delete;
  ~OdrixStore();

  // ---- fields ----
 private:
  AppConfig _config{};

 public:
  // Read-only: a setting changes through setConfig or changeConfig, the account's fields
  // through session().
  const AppConfig& config{_config};
  std::vector<Profile> profiles{};
  ChangeCounter revision;
  ConfigChanges configChanges;
  // config.json, profiles.json or credential.enc could not be written (at each such save).
  WriteFailures writeFailures;

  // The signed-in session: the one writer of the login in the configuration.
  CloudSession& session() { return *_session; }
  const CloudSession& session() const { return *_session; }

  // A handle that reads null once the store has gone: what a waiting coroutine holds.
  Guarded<OdrixStore> guard() { return {this, _lifetime}; }

  const QString& dir() const { return _dir; }
  const OrderedMap<OwnerRecords>& dayBuckets() const { return _dayBuckets; }
  const std::vector<std::string>& dirtyMonths() const { return _dirtyMonths; }
  bool configDirty() const { return _configDirty; }
  bool profilesDirty() const { return _profilesDirty; }
  bool tokenDirty() const { return _tokenDirty; }

  void setClock(Clock clock);
  TimePoint now() const { return _clock(); }

  // ---- saving ----
  // Makes the data folder and its daily folder when missing; throws when it cannot.
  void makeFolders() const;
  // Queues one save step and completes when it has run, with its first error.
  QCoro::Task<void> save();
  // Marks the configuration for the next save without changing it.
  void markConfigDirty() { _configDirty = true; }

  // ---- changing the configuration ----
  // The one way to change a setting: field takes value. A value equal to the one held
  // changes nothing; otherwise the configuration is marked dirty and configChanges
  // announces the field's key. Returns whether it changed.
  template <typename T, typename V>
  bool setConfig(T AppConfig::*field, V&& value) {
    if (_config.*field == value) return false;
    _config.*field = std::forward<V>(value);
    _configDirty = true;
    emit configChanges.changed(configKeyOf(field));
    return true;
  }
  // The same for a change of several fields at once (an answer of the service, a sign-out):
  // change edits the configuration; each key whose value it changed is announced.
  template <typename F>
  bool changeConfig(F&& change) {
    const AppConfig before = _config;
    std::forward<F>(change)(_config);
    return _configEdited(before);
  }
  // The one way the counts per inch in use change (onboarding, settings, calibration).
  // The first form gives the active profile cpiX, cpiY and source, and name when one is
  // given; without an active profile nothing changes. The second adds a measured profile
  // (its name made unique, as addProfile does) as the active one. Either way the profiles
  // are marked dirty and "active_profile_id" is announced. Returns the profile in use
  // afterwards, or nullptr when there was none to change.
  const Profile* setActiveProfileCpi(double cpiX, double cpiY, ProfileSource source,
                                     std::optional<std::string> name = std::nullopt);
  const Profile* setActiveProfileCpi(Profile measured);
  void markProfilesDirty() { _profilesDirty = true; }
  void markTokenDirty() { _tokenDirty = true; }

  // ---- recording and statistics ----
  void ingest(double cm, double counts, const IngestExtras& extras = {});
  DayRef recordFor(TimePoint time);
  DayRef today() { return recordFor(now()); }
  // Today as every figure of a day shows it: the per-date view (the data owner's record
  // and any other owner's record of the date summed, as the charts and totals count it).
  // Makes today's record of the data owner, as today() does.
  DayRef todayView();
  // One record per date in filing order: the live one where the date has one owner, a
  // merged unowned one otherwise. Kept between calls and patched as dates change; valid
  // until the store next changes. Where only the number of dates is wanted, ask
  // dayBuckets().size().
  const OrderedMap<DayRef>& days() const;
  // The per-date view's record of one date, or nullptr; made for that date alone.
  DayRef dayView(std::string_view date) const;
  // The distance of one date's records together, as the per-date view has it.
  static double dateCm(const OwnerRecords& records);
  std::vector<DayRef> recordsOf(std::string_view date) const;
  double totalCm() const;
  DayRef bestDay() const;       // nullptr when none
  DayRef recordToBeat() const;  // nullptr when none
  std::optional<double> todayBeatFraction() const;
  int streak() const;
  std::vector<DayRef> lastDays(int n) const;
  // Cheap answers for the pages, none of which builds the per-date view: the number of
  // dates with records; one date's distance over its owners (0 without records); the
  // number of dates with distance above 0 and the largest distance of one date (0 when
  // none), both kept with the statistics; the per-date view of every day from first to
  // last, both included, a blank record where a day has none (empty when last < first).
  size_t dayCount() const { return _dayBuckets.size(); }
  double dayCm(std::string_view date) const;
  int activeDayCount() const;
  double maxDayCm() const;
  std::vector<DayRef> dayRange(std::chrono::sys_days first, std::chrono::sys_days last) const;
  std::vector<DayRef> daysSinceFirstRecord() const;
  static std::array<double, DayRecord::kHours> aggregateByHour(std::span<const DayRef> records);
  int anonymousDayCount() const;
  const Profile* activeProfile() const;
  double sensitivityX() const;
  double sensitivityY() const;
  std::optional<double> phoneScreenLengthCm() const;

  // ---- maintenance ----
  int claimAnonymousDays(const std::string& accountId);
  int pruneOlderThan(int days);
  QCoro::Task<void> relocate(QString newDir);
  std::string addProfile(Profile profile);
  int importBackupRecords(const std::vector<DayRecord>& records);
  QCoro::Task<void> recordUploaded(std::vector<std::string> dates);
  QCoro::Task<void> forgetAllUploaded();
  QCoro::Task<void> clearCloudMirror();

  // "YYYY-MM-DD" with a real month and day.
  static bool isDateKey(std::string_view text);

 private:
  // What replaces the account's part as a whole (a sign-in, a sign-out, the account's
  // fields as the service sends them, a restored backup's owner) writes the fields in place
  // and marks them, not announced; whoever ran it refreshes once it is done.
  friend class CloudSession;
  friend std::vector<std::string> restoreOrigin(OdrixStore& store, const BackupOrigin& origin);
  // The tests' own door, to set up a configuration directly.
  friend struct ConfigFixtureDoor;

  // ---- private steps (named as the rest of the system knows them) ----
  QString _configFile() const;
  QString _profilesFile() const;
  QString _credentialFile() const;
  QString _dailyDir() const;

  // Marks the configuration dirty and announces what differs from before; whether anything did.
  bool _configEdited(const AppConfig& before);
  class SaveStep;

  explicit OdrixStore(QString dataDir, Options options);

  QCoro::Task<void> _load();
  QCoro::Task<void> _loadToken();
  void _loadConfig();
  void _loadProfiles();
  void _loadMonths();
  // Files the record under its date and owner; one already there is replaced unless
  // keepFiled.
  void _putRecord(DayRef record, bool keepFiled = false);
  // Moves an unreadable month file aside just before its month is written over it.
  void _setAsideBeforeWrite(const QString& path);
  QCoro::Task<void> _saveNow();
  QCoro::Task<void> _writeMonth(std::string month);
  QCoro::Task<void> _writeToken();
  QCoro::Task<void> _atomicWrite(QString path, std::string text);

  std::string _monthText(const std::string& month) const;
  std::string _profilesText() const;
  // The first seven characters of a date key: its month "YYYY-MM".
  static std::string _monthOfDateKey(std::string_view dateKey);
  void _markMonth(std::string_view month);
  DayRef _viewOf(const std::string& date, const OwnerRecords& records) const;
  const OwnerRecords* _bucket(std::string_view date) const;
  // The records of date may have changed (or may change through a handle handed out):
  // forget what was kept about it.
  void _changed(std::string_view date);
  // Any date may have changed.
  void _changedAll();
  // The statistics over every date but today's, made when missing or kept for another day.
  struct PastStats;
  const PastStats& _pastStats(const std::string& todayKey) const;
  // Moves the kept statistics on to a new today; false when they must be made afresh.
  bool _movePastTo(const std::string& todayKey) const;
  // Dates with distance in a row ending the day before dateKey.
  int _activeDaysBefore(const std::string& dateKey) const;

  QString _dir;
  OrderedMap<OwnerRecords> _dayBuckets;
  std::vector<std::string> _dirtyMonths;
  // Month files read only in part, or not at all: set aside when their month is written.
  std::vector<QString> _unreadableMonthFiles;
  bool _configDirty = false;
  bool _profilesDirty = false;
  std::shared_ptr<SaveStep> _saveChain;
  bool _tokenDirty = false;
  Clock _clock;
  FileWriter _writer;

  // Kept between calls: the tick reads the statistics every 300 ms and the pages read the
  // per-date view on every rebuild, while mostly only today's record changes.
  mutable std::unique_ptr<PastStats> _past;
  mutable std::unordered_map<std::string, DayRef> _mergedViews;
  mutable std::optional<OrderedMap<DayRef>> _view;
  mutable std::vector<std::string> _viewStale;
  std::unique_ptr<CloudSession> _session;
  Lifetime _lifetime;
};

// What a coroutine holds of the store across a wait.
using StoreGuard = Guarded<OdrixStore>;
