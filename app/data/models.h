// The data model: day records, mouse profiles with their calibration samples, the
// application configuration and custom journey legs, with their JSON forms.
//
// Every `fromJson` follows json_util.h: absent or null keys take their defaults, unknown
// keys are ignored, a value of the wrong kind throws jsonio::JsonReadError. Every `toJson`
// builds the object in the file's key order; write it with jsonio::dumpJson.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/calibration.h"
#include "core/date_time.h"
#include "data/json_fwd.h"

// Presses per key label, in the order the labels were first counted. Held as one run of
// bytes (each label's length, its bytes, its count in as few bytes as it needs) rather
// than a string per label: ten years of days hold some 200,000 labels, and their memory
// was most of the store's.
class KeyCounts {
 public:
  using Entry = std::pair<std::string_view, int64_t>;

  // Walks the entries; each one read is valid until the counts next change.
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Entry;

    Iterator() = default;
    Entry operator*() const;
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return _p == other._p; }

   private:
    friend class KeyCounts;
    explicit Iterator(const char* p) : _p(p) {}
    const char* _p = nullptr;
  };

  KeyCounts() = default;
  KeyCounts(std::initializer_list<Entry> entries);

  // Adds n presses under label; a new label goes to the end.
  void add(std::string_view label, int64_t n);
  // For a reader that has already made sure no label repeats: room for entries of these
  // many bytes in all (entrySize each), and a label appended without looking for it.
  static size_t entrySize(std::string_view label, int64_t n);
  void reserve(size_t bytes) { _bytes.reserve(_bytes.size() + bytes); }
  void appendNew(std::string_view label, int64_t n);
  // The same for a run of entries, with one growth of the bytes.
  void appendNew(const Entry* entries, size_t n);
  // Presses under label, 0 when it has none.
  int64_t get(std::string_view label) const;
  bool contains(std::string_view label) const;

  bool empty() const { return _count == 0; }
  size_t size() const { return _count; }
  Iterator begin() const { return Iterator(_bytes.data()); }
  Iterator end() const { return Iterator(_bytes.data() + _bytes.size()); }

  bool operator==(const KeyCounts&) const = default;

 private:
  // Where label's count begins in the bytes, or npos.
  size_t _countAt(std::string_view label) const;

  std::string _bytes;
  uint32_t _count = 0;
};

// The totals of one day for one data owner. Build with designated initializers:
// DayRecord{.date = "2024-05-01", .cm = 12.5}. `date` is never changed after construction.
struct DayRecord {
  static constexpr size_t kHours = 24;

  std::string date{};
  double counts = 0.0;
  double cm = 0.0;
  double wheel = 0.0;
  int64_t clicks = 0;
  int64_t screens = 0;
  int64_t taps = 0;
  int64_t shorts = 0;
  double videoCm = 0.0;
  double videoDwellS = 0.0;
  std::string profileId{};
  std::string ownerId{};
  std::array<double, kHours> byHour{};  // cm per local hour 0..23
  KeyCounts keys{};

  // The most of each figure a hand on a mouse makes in a day, far past any real day: a
  // record beyond them (or below zero) comes from a damaged or forged file.
  static constexpr double kMaxCm = 1e8;  // 1,000 km, also per hour and of video
  static constexpr double kMaxCounts = 1e12;
  static constexpr double kMaxEvents = 1e8;  // wheel notches, clicks, presses, screens, taps
  static constexpr double kMaxDwellS = 1e6;

  // Whether every figure lies between zero and its bound (the wheel's size), none NaN.
  bool plausible() const;

  int64_t totalKeys() const;
  // |wheel| × 0.0026 m of scrolling.
  double scrollMeters() const;

  // Adds every count, distance, hour slot and key count of source into this record;
  // date, owner and profile stay as they are.
  void add(const DayRecord& source);

  // A new unowned record of date holding the sum of records, in order; its profile is the
  // first non-empty profile id among them.
  static DayRecord merged(const std::string& date, std::span<const DayRecord> records);
  static DayRecord merged(const std::string& date, std::span<const DayRecord* const> records);

  // The date is not inside the object; the container keys it.
  static DayRecord fromJson(const std::string& date, const jsonio::Json& obj);
  jsonio::Json toJson() const;

  bool operator==(const DayRecord&) const = default;
};

// The name a record is filed under in month files and backups: its owner id, "|" and its
// date key (an unowned record's name begins with the bar).
std::string recordMemberName(std::string_view ownerId, std::string_view date);
// (owner id, date key) of a member name, split at its last "|": a date key has none, an
// owner id may. A name without a bar is a date key of the owner "".
std::pair<std::string, std::string> splitRecordMemberName(std::string_view name);

enum class ProfileSource { preset, manual, measured };

// "preset", "manual", "measured".
const char* profileSourceText(ProfileSource source);
// The source whose text equals text; `preset` for anything else.
ProfileSource profileSourceFromText(std::string_view text);

// A ruler measurement (core/calibration.h) as profiles.json holds it.
CalibrationSample calibrationSampleFromJson(const jsonio::Json& obj);
jsonio::Json calibrationSampleToJson(const CalibrationSample& sample);

// One pointing device's counts per inch, where they came from and the measurements
// behind them. id, name, cpiX, cpiY, source and created are meant to be given.
struct Profile {
  std::string id{};
  std::string name{};
  double cpiX = 800.0;
  double cpiY = 800.0;
  std::string kind = "mouse";  // "mouse", or "phone" (only ever read from files)
  bool videoMode = false;
  std::optional<double> screenLengthCm{};
  ProfileSource source = ProfileSource::preset;
  std::string device{};
  std::optional<DateTime> created{};
  std::vector<CalibrationSample> samples{};

  // "p_default", "默认（未测量）", 800 × 800, preset, created now.
  static Profile defaultProfile();

  bool isPhoneProfile() const { return kind == "phone"; }

  static Profile fromJson(const jsonio::Json& obj);
  jsonio::Json toJson() const;

  bool operator==(const Profile&) const = default;
};

// A user-defined journey destination.
struct CustomLeg {
  std::string id{};
  std::string name{};
  double km = 0.0;
  std::string from{};
  std::string to{};
  DateTime created = DateTime::now();

  static CustomLeg fromJson(const jsonio::Json& obj);
  jsonio::Json toJson() const;

  bool operator==(const CustomLeg&) const = default;
};

// Every setting and the account and sync bookkeeping, kept in config.json (the cloud
// token excepted: it is never written here).
struct AppConfig {
  double goalCm = 100000.0;
  std::string activeProfileId = "p_default";
  bool autostart = false;
  bool trayEnabled = true;
  bool keyStatsEnabled = false;
  bool onboarded = false;
  std::string a11yLastOkAt{};
  bool cloudRestoreNoticeShown = false;
  std::string weeklyNoticeSunday{};
  std::string privacyAgreedVersion{};
  std::string privacyAgreedAt{};
  bool statusNotification = false;
  bool autoBoard = true;
  std::string themeMode = "light";
  std::string themePalette = "classic";
  bool micaEnabled = false;
  int rangeDays = 7;
  bool aiEnabled = false;
  std::string aiProvider{};
  std::string aiEndpoint{};
  std::string aiModel{};
  bool geocodeEnabled = false;
  std::vector<CustomLeg> customLegs{};
  std::vector<double> quickCpis{};
  bool overlayEnabled = false;
  bool overlayClickThrough = false;
  bool cloudEnabled = false;
  bool cloudPromptDismissed = false;
  std::string cloudAccount{};
  std::string cloudToken{};
  std::string cloudId{};
  std::string cloudEmail{};
  bool emailBindPromptDismissed = false;
  std::string nickname{};
  int reportSeq = 0;
  std::string reportSeqDate{};
  int avatarVersion = 0;
  bool avatarPending = false;
  std::string bio{};
  std::string bioPendingText{};
  std::string bioStatus = "none";
  std::string intro{};
  int statusMode = 1;
  std::string statusText{};
  std::string frame{};
  bool rememberAccount = false;
  bool autoLogin = false;
  std::string deviceId{};
  std::string dataOwnerId{};
  int64_t syncSince = 0;
  std::string reportedUpTo{};
  std::string uploadedDatesJson{};

  static AppConfig fromJson(const jsonio::Json& obj);
  // "schema": 1 first; cloudToken is never written.
  jsonio::Json toJson() const;

  bool operator==(const AppConfig&) const = default;
};

// The config.json key a field is kept under ("ai" for the four fields written inside it).
// Defined for the field types of AppConfig; every field has a key.
template <typename T>
std::string_view configKeyOf(T AppConfig::*field);
// The keys whose values differ between two configurations, in config.json's order.
std::vector<std::string_view> changedConfigKeys(const AppConfig& before, const AppConfig& after);
