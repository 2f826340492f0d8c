#include "data/models.h"

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>

#include "data/json_util.h"
#include "core/quick_cpi.h"
#include "data/saturating.h"

using jsonio::Json;
using jsonio::JsonReadError;

// ---- member names ----

std::string recordMemberName(std::string_view ownerId, std::string_view date) {
  std::string name;
  name.reserve(ownerId.size() + 1 + date.size());
  name.append(ownerId).append("|").append(date);
  return name;
}

std::pair<std::string, std::string> splitRecordMemberName(std::string_view name) {
  const size_t bar = name.rfind('|');
  if (bar == std::string_view::npos) return {std::string(), std::string(name)};
  return {std::string(name.substr(0, bar)), std::string(name.substr(bar + 1))};
}

// ---- KeyCounts ----
//
// Each entry: the label's length in one byte (255: four more bytes give it), the label's
// bytes, then its count zigzagged into seven-bit groups, low first, the high bit saying
// another follows: most counts take two bytes.

namespace {

constexpr unsigned char kLongLabel = 255;

size_t labelLength(const char*& p) {
  const unsigned char first = static_cast<unsigned char>(*p++);
  if (first != kLongLabel) return first;
  uint32_t n = 0;
  std::memcpy(&n, p, sizeof n);
  p += sizeof n;
  return n;
}

size_t headerSize(std::string_view label) { return label.size() < kLongLabel ? 1 : 1 + sizeof(uint32_t); }

uint64_t zigzag(int64_t n) { return (uint64_t(n) << 1) ^ uint64_t(n >> 63); }
int64_t unzigzag(uint64_t u) { return int64_t(u >> 1) ^ -int64_t(u & 1); }

size_t countSize(int64_t n) {
  size_t bytes = 1;
  for (uint64_t u = zigzag(n); u >= 0x80; u >>= 7) ++bytes;
  return bytes;
}

// Writes n at out (countSize(n) bytes).
void putCount(char* out, int64_t n) {
  uint64_t u = zigzag(n);
  for (; u >= 0x80; u >>= 7) *out++ = static_cast<char>((u & 0x7F) | 0x80);
  *out = static_cast<char>(u);
}

int64_t readCount(const char*& p) {
  uint64_t u = 0;
  for (int shift = 0;; shift += 7) {
    const unsigned char b = static_cast<unsigned char>(*p++);
    u |= uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  return unzigzag(u);
}

}  // namespace

size_t KeyCounts::entrySize(std::string_view label, int64_t n) {
  return headerSize(label) + label.size() + countSize(n);
}

KeyCounts::Entry KeyCounts::Iterator::operator*() const {
  const char* p = _p;
  const size_t n = labelLength(p);
  const char* countAt = p + n;
  return {std::string_view(p, n), readCount(countAt)};
}

KeyCounts::Iterator& KeyCounts::Iterator::operator++() {
  const size_t n = labelLength(_p);
  _p += n;
  readCount(_p);
  return *this;
}

KeyCounts::KeyCounts(std::initializer_list<Entry> entries) {
  for (const auto& [label, n] : entries) add(label, n);
}

size_t KeyCounts::_countAt(std::string_view label) const {
  const char* const begin = _bytes.data();
  const char* const end = begin + _bytes.size();
  for (const char* p = begin; p < end;) {
    const size_t n = labelLength(p);
    if (n == label.size() && std::memcmp(p, label.data(), n) == 0) return size_t(p + n - begin);
    p += n;
    readCount(p);
  }
  return std::string::npos;
}

namespace {

// Writes one entry at out; returns where the next begins.
char* putEntry(char* out, std::string_view label, int64_t n) {
  if (label.size() < kLongLabel) {
    *out++ = static_cast<char>(label.size());
  } else {
    *out++ = static_cast<char>(kLongLabel);
    const uint32_t size = uint32_t(label.size());
    std::memcpy(out, &size, sizeof size);
    out += sizeof size;
  }
  std::memcpy(out, label.data(), label.size());
  out += label.size();
  uint64_t u = zigzag(n);
  for (; u >= 0x80; u >>= 7) *out++ = static_cast<char>((u & 0x7F) | 0x80);
  *out++ = static_cast<char>(u);
  return out;
}

}  // namespace

void KeyCounts::appendNew(std::string_view label, int64_t n) {
  const size_t at = _bytes.size();
  _bytes.resize(at + entrySize(label, n));
  putEntry(_bytes.data() + at, label, n);
  ++_count;
}

void KeyCounts::appendNew(const Entry* entries, size_t n) {
  size_t bytes = 0;
  for (size_t i = 0; i < n; ++i) bytes += entrySize(entries[i].first, entries[i].second);
  const size_t at = _bytes.size();
  _bytes.resize(at + bytes);
  char* out = _bytes.data() + at;
  for (size_t i = 0; i < n; ++i) out = putEntry(out, entries[i].first, entries[i].second);
  _count += uint32_t(n);
}

void KeyCounts::add(std::string_view label, int64_t n) {
  const size_t at = _countAt(label);
  if (at == std::string::npos) {
    appendNew(label, n);
    return;
  }
  const char* p = _bytes.data() + at;
  const int64_t count = saturatingAdd(readCount(p), n);
  const size_t oldSize = size_t(p - (_bytes.data() + at)), newSize = countSize(count);
  if (newSize != oldSize) _bytes.replace(at, oldSize, newSize, '\0');
  putCount(_bytes.data() + at, count);
}

int64_t KeyCounts::get(std::string_view label) const {
  const size_t at = _countAt(label);
  if (at == std::string::npos) return 0;
  const char* p = _bytes.data() + at;
  return readCount(p);
}

bool KeyCounts::contains(std::string_view label) const {
  return _countAt(label) != std::string::npos;
}

// ---- DayRecord ----

int64_t DayRecord::totalKeys() const {
  int64_t sum = 0;
  for (const auto& entry : keys) sum = saturatingAdd(sum, entry.second);
  return sum;
}

double DayRecord::scrollMeters() const { return wheel == 0 ? 0.0 : std::abs(wheel) * 0.0026; }

void DayRecord::add(const DayRecord& source) {
  counts += source.counts;
  cm += source.cm;
  wheel += source.wheel;
  clicks = saturatingAdd(clicks, source.clicks);
  screens = saturatingAdd(screens, source.screens);
  taps = saturatingAdd(taps, source.taps);
  shorts = saturatingAdd(shorts, source.shorts);
  videoCm += source.videoCm;
  videoDwellS += source.videoDwellS;
  for (size_t i = 0; i < kHours; ++i) byHour[i] += source.byHour[i];
  if (keys.empty()) {
    keys = source.keys;
  } else {
    for (const auto& [label, n] : source.keys) keys.add(label, n);
  }
}

DayRecord DayRecord::merged(const std::string& date, std::span<const DayRecord> records) {
  DayRecord out{.date = date};
  for (const DayRecord& r : records) {
    out.add(r);
    if (out.profileId.empty()) out.profileId = r.profileId;
  }
  return out;
}

DayRecord DayRecord::merged(const std::string& date, std::span<const DayRecord* const> records) {
  DayRecord out{.date = date};
  for (const DayRecord* r : records) {
    out.add(*r);
    if (out.profileId.empty()) out.profileId = r->profileId;
  }
  return out;
}

DayRecord DayRecord::fromJson(const std::string& date, const Json& obj) {
  jsonio::requireObject(obj, "day record " + date);
  DayRecord r{.date = date};
  if (const Json* hours = jsonio::readArray(obj, "by_hour")) {
    for (size_t i = 0; i < kHours && i < hours->size(); ++i) {
      const Json& v = (*hours)[i];
      if (v.is_null()) continue;
      if (!v.is_number()) throw JsonReadError("\"by_hour\" holds a value that is not a number");
      r.byHour[i] = v.get<double>();
    }
  }
  if (const Json* keys = jsonio::readObject(obj, "keys")) {
    for (const auto& [label, v] : keys->items()) {
      if (v.is_number()) r.keys.add(label, jsonio::toInt64(v));
    }
  }
  r.counts = jsonio::readDouble(obj, "counts", 0.0);
  r.cm = jsonio::readDouble(obj, "cm", 0.0);
  r.wheel = jsonio::readDouble(obj, "wheel", 0.0);
  r.videoCm = jsonio::readDouble(obj, "video_cm", 0.0);
  r.videoDwellS = jsonio::readDouble(obj, "video_dwell_s", 0.0);
  r.clicks = jsonio::readInt64(obj, "clicks", 0);
  r.screens = jsonio::readInt64(obj, "screens", 0);
  r.taps = jsonio::readInt64(obj, "taps", 0);
  r.shorts = jsonio::readInt64(obj, "shorts", 0);
  r.profileId = jsonio::readText(obj, "profile_id", "");
  r.ownerId = jsonio::readText(obj, "owner_id", "");
  return r;
}

Json DayRecord::toJson() const {
  Json j = Json::object();
  j["counts"] = jsonio::jsonNumber(counts);
  j["cm"] = jsonio::jsonNumber(cm);
  j["wheel"] = jsonio::jsonNumber(wheel);
  j["clicks"] = clicks;
  if (screens > 0) j["screens"] = screens;
  if (taps > 0) j["taps"] = taps;
  if (shorts > 0) j["shorts"] = shorts;
  if (videoCm > 0) j["video_cm"] = jsonio::jsonRounded(videoCm, 2);
  if (videoDwellS > 0) j["video_dwell_s"] = jsonio::jsonRounded(videoDwellS, 1);
  j["profile_id"] = profileId;
  if (!ownerId.empty()) j["owner_id"] = ownerId;
  Json hours = Json::array();
  for (const double cmInHour : byHour) hours.push_back(jsonio::jsonRounded(cmInHour, 2));
  j["by_hour"] = std::move(hours);
  if (!keys.empty()) {
    Json k = Json::object();
    for (const auto& [label, n] : keys) k[std::string(label)] = n;
    j["keys"] = std::move(k);
  }
  return j;
}

// ---- Profiles ----

const char* profileSourceText(ProfileSource source) {
  switch (source) {
    case ProfileSource::manual:
      return "manual";
    case ProfileSource::measured:
      return "measured";
    case ProfileSource::preset:
      break;
  }
  return "preset";
}

ProfileSource profileSourceFromText(std::string_view text) {
  if (text == "manual") return ProfileSource::manual;
  if (text == "measured") return ProfileSource::measured;
  return ProfileSource::preset;
}

CalibrationSample calibrationSampleFromJson(const Json& obj) {
  jsonio::requireObject(obj, "calibration sample");
  return CalibrationSample{
      .axis = jsonio::readText(obj, "axis", "X"),
      .cm = jsonio::readDouble(obj, "cm", 0.0),
      .counts = jsonio::readDouble(obj, "counts", 0.0),
      .cpi = jsonio::readDouble(obj, "cpi", 800.0),
  };
}

Json calibrationSampleToJson(const CalibrationSample& sample) {
  Json j = Json::object();
  j["axis"] = sample.axis;
  j["cm"] = jsonio::jsonNumber(sample.cm);
  j["counts"] = jsonio::jsonNumber(sample.counts);
  j["cpi"] = jsonio::jsonNumber(sample.cpi);
  return j;
}

Profile Profile::defaultProfile() {
  return Profile{
      .id = "p_default",
      .name = "默认（未测量）",
      .cpiX = 800.0,
      .cpiY = 800.0,
      .source = ProfileSource::preset,
      .created = DateTime::now(),
  };
}

Profile Profile::fromJson(const Json& obj) {
  jsonio::requireObject(obj, "profile");
  Profile p{
      .id = jsonio::readText(obj, "id", "p_unknown"),
      .name = jsonio::readText(obj, "name", "未命名"),
      .cpiX = jsonio::readDouble(obj, "cpi_x", 800.0),
      .cpiY = jsonio::readDouble(obj, "cpi_y", 800.0),
      .kind = jsonio::readText(obj, "kind", "mouse"),
      .videoMode = jsonio::readBool(obj, "video_mode", false),
      .screenLengthCm = jsonio::readOptionalDouble(obj, "screen_length_cm"),
      .source = profileSourceFromText(jsonio::readText(obj, "source", "preset")),
      .device = jsonio::readText(obj, "device", ""),
      .created = jsonio::readDateTime(obj, "created"),
  };
  if (const Json* samples = jsonio::readArray(obj, "samples")) {
    for (const Json& s : *samples) {
      if (s.is_object()) p.samples.push_back(calibrationSampleFromJson(s));
    }
  }
  return p;
}

Json Profile::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["name"] = name;
  j["kind"] = kind;
  if (videoMode) j["video_mode"] = true;
  if (screenLengthCm) j["screen_length_cm"] = jsonio::jsonNumber(*screenLengthCm);
  j["cpi_x"] = jsonio::jsonNumber(cpiX);
  j["cpi_y"] = jsonio::jsonNumber(cpiY);
  j["source"] = profileSourceText(source);
  j["device"] = device;
  j["created"] = created ? Json(created->toIso8601()) : Json(nullptr);
  Json list = Json::array();
  for (const CalibrationSample& s : samples) list.push_back(calibrationSampleToJson(s));
  j["samples"] = std::move(list);
  return j;
}

// ---- Custom legs ----

CustomLeg CustomLeg::fromJson(const Json& obj) {
  jsonio::requireObject(obj, "custom leg");
  CustomLeg leg{
      .id = jsonio::readText(obj, "id", ""),
      .name = jsonio::readText(obj, "name", "未命名"),
      .km = jsonio::readDouble(obj, "km", 0.0),
      .from = jsonio::readText(obj, "from", ""),
      .to = jsonio::readText(obj, "to", ""),
  };
  if (auto created = jsonio::readDateTime(obj, "created")) leg.created = *created;
  return leg;
}

Json CustomLeg::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["name"] = name;
  j["km"] = jsonio::jsonNumber(km);
  j["from"] = from;
  j["to"] = to;
  j["created"] = created.toIso8601();
  return j;
}

// ---- AppConfig ----

namespace {

// How a key is written to config.json.
enum class Written {
  Always,
  UnlessDefault,  // left out while it holds the default value
  WhenPositive,   // left out at 0 and below
  Never,          // read for older files, never written
};

using Field = std::variant<bool AppConfig::*, int AppConfig::*, int64_t AppConfig::*,
                           double AppConfig::*, std::string AppConfig::*>;

// A key whose value is more than one field: read and written by its own functions.
struct Compound {
  void (*read)(AppConfig& c, const Json& obj, const char* key);
  void (*write)(const AppConfig& c, Json& obj, const char* key);
};

struct ConfigKey {
  const char* name;
  std::variant<Field, Compound> field;
  Written written = Written::UnlessDefault;
};

void readAi(AppConfig& c, const Json& obj, const char* key) {
  using namespace jsonio;
  if (const Json* ai = readObject(obj, key)) {
    c.aiEnabled = readBool(*ai, "enabled", false);
    c.aiProvider = readText(*ai, "provider", "");
    c.aiEndpoint = readText(*ai, "endpoint", "");
    c.aiModel = readText(*ai, "model", "");
  }
}

void writeAi(const AppConfig& c, Json& obj, const char* key) {
  obj[key] = Json{{"enabled", c.aiEnabled},
                  {"provider", c.aiProvider},
                  {"endpoint", c.aiEndpoint},
                  {"model", c.aiModel}};
}

void readLegs(AppConfig& c, const Json& obj, const char* key) {
  if (const Json* legs = jsonio::readArray(obj, key)) {
    for (const Json& leg : *legs) {
      if (leg.is_object()) c.customLegs.push_back(CustomLeg::fromJson(leg));
    }
  }
}

void writeLegs(const AppConfig& c, Json& obj, const char* key) {
  if (c.customLegs.empty()) return;
  Json legs = Json::array();
  for (const CustomLeg& leg : c.customLegs) legs.push_back(leg.toJson());
  obj[key] = std::move(legs);
}

void readQuickCpis(AppConfig& c, const Json& obj, const char* key) {
  if (const Json* quick = jsonio::readArray(obj, key)) {
    std::vector<double> values;
    for (const Json& v : *quick) {
      if (v.is_number()) values.push_back(v.get<double>());
    }
    c.quickCpis = sanitizeQuickCpis(values);
  }
}

void writeQuickCpis(const AppConfig& c, Json& obj, const char* key) {
  if (c.quickCpis.empty()) return;
  Json quick = Json::array();
  for (const double v : c.quickCpis) quick.push_back(jsonio::jsonNumber(v));
  obj[key] = std::move(quick);
}

// Files from before the switch existed: a stored token meant the cloud was on. Read
// after "cloud_token".
void readCloudEnabled(AppConfig& c, const Json& obj, const char* key) {
  c.cloudEnabled = jsonio::member(obj, key) ? jsonio::readBool(obj, key, false)
                                            : !c.cloudToken.empty();
}

void writeCloudEnabled(const AppConfig& c, Json& obj, const char* key) {
  if (c.cloudEnabled) obj[key] = true;
}

using C = AppConfig;
using W = Written;

// Every key of config.json after "schema", in the order it is written; reading goes
// through the same list.
const ConfigKey kConfigKeys[] = {
    {"goal_cm", &C::goalCm, W::Always},
    {"active_profile_id", &C::activeProfileId, W::Always},
    {"autostart", &C::autostart, W::Always},
    {"tray_enabled", &C::trayEnabled, W::Always},
    {"key_stats_enabled", &C::keyStatsEnabled, W::Always},
    {"onboarded", &C::onboarded, W::Always},
    {"privacy_agreed_version", &C::privacyAgreedVersion},
    {"privacy_agreed_at", &C::privacyAgreedAt},
    {"a11y_last_ok_at", &C::a11yLastOkAt},
    {"cloud_restore_notice_shown", &C::cloudRestoreNoticeShown},
    {"weekly_notice_sunday", &C::weeklyNoticeSunday},
    {"status_notification", &C::statusNotification},
    {"auto_board", &C::autoBoard},
    {"theme_mode", &C::themeMode, W::Always},
    {"theme_palette", &C::themePalette, W::Always},
    {"mica_enabled", &C::micaEnabled, W::Always},
    {"range_days", &C::rangeDays, W::Always},
    {"ai", Compound{readAi, writeAi}, W::Always},
    {"geocode_enabled", &C::geocodeEnabled},
    {"overlay_enabled", &C::overlayEnabled},
    {"overlay_click_through", &C::overlayClickThrough},
    {"cloud_token", &C::cloudToken, W::Never},
    {"cloud_enabled", Compound{readCloudEnabled, writeCloudEnabled}},
    {"cloud_prompt_dismissed", &C::cloudPromptDismissed},
    {"cloud_account", &C::cloudAccount},
    {"cloud_id", &C::cloudId},
    {"cloud_email", &C::cloudEmail},
    {"email_bind_prompt_dismissed", &C::emailBindPromptDismissed},
    {"nickname", &C::nickname},
    {"report_seq", &C::reportSeq, W::WhenPositive},
    {"report_seq_date", &C::reportSeqDate},
    {"avatar_version", &C::avatarVersion, W::WhenPositive},
    {"avatar_pending", &C::avatarPending},
    {"bio", &C::bio},
    {"bio_pending_text", &C::bioPendingText},
    {"bio_status", &C::bioStatus},
    {"intro", &C::intro},
    {"status_mode", &C::statusMode},
    {"status_text", &C::statusText},
    {"frame", &C::frame},
    {"remember_account", &C::rememberAccount},
    {"auto_login", &C::autoLogin},
    {"device_id", &C::deviceId},
    {"sync_since", &C::syncSince},
    {"reported_up_to", &C::reportedUpTo},
    {"uploaded_dates", &C::uploadedDatesJson},
    {"data_owner_id", &C::dataOwnerId},
    {"custom_legs", Compound{readLegs, writeLegs}},
    {"quick_cpis", Compound{readQuickCpis, writeQuickCpis}},
};

// The fields a compound key holds, for naming the key a field is kept under.
using CompoundField = std::variant<bool AppConfig::*, std::string AppConfig::*,
                                   std::vector<CustomLeg> AppConfig::*,
                                   std::vector<double> AppConfig::*>;
const std::pair<CompoundField, const char*> kCompoundFields[] = {
    {&C::aiEnabled, "ai"},
    {&C::aiProvider, "ai"},
    {&C::aiEndpoint, "ai"},
    {&C::aiModel, "ai"},
    {&C::cloudEnabled, "cloud_enabled"},
    {&C::customLegs, "custom_legs"},
    {&C::quickCpis, "quick_cpis"},
};

// The alternative of type T held by v, or nullptr (also for a T that v cannot hold).
template <typename T, typename... Ts>
const T* heldAs(const std::variant<Ts...>& v) {
  if constexpr ((std::is_same_v<T, Ts> || ...)) {
    return std::get_if<T>(&v);
  } else {
    return nullptr;
  }
}

void readValue(const Json& obj, const char* key, bool& v) { v = jsonio::readBool(obj, key, v); }
void readValue(const Json& obj, const char* key, int& v) { v = jsonio::readInt(obj, key, v); }
void readValue(const Json& obj, const char* key, int64_t& v) { v = jsonio::readInt64(obj, key, v); }
void readValue(const Json& obj, const char* key, double& v) { v = jsonio::readDouble(obj, key, v); }
void readValue(const Json& obj, const char* key, std::string& v) {
  v = jsonio::readText(obj, key, v);
}

Json written(double v) { return jsonio::jsonNumber(v); }
template <typename T>
Json written(const T& v) {
  return Json(v);
}

template <typename T>
bool positive(const T& v) {
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    return v > 0;
  } else {
    return true;
  }
}

}  // namespace

template <typename T>
std::string_view configKeyOf(T AppConfig::*field) {
  for (const ConfigKey& key : kConfigKeys) {
    if (const Field* f = std::get_if<Field>(&key.field)) {
      if (const auto* member = heldAs<T AppConfig::*>(*f); member && *member == field) {
        return key.name;
      }
    }
  }
  for (const auto& [compound, name] : kCompoundFields) {
    if (const auto* member = heldAs<T AppConfig::*>(compound); member && *member == field) {
      return name;
    }
  }
  return {};
}

std::vector<std::string_view> changedConfigKeys(const AppConfig& before, const AppConfig& after) {
  std::vector<std::string_view> keys;
  for (const ConfigKey& key : kConfigKeys) {
    bool differs = false;
    if (const Field* f = std::get_if<Field>(&key.field)) {
      std::visit([&](auto member) { differs = before.*member != after.*member; }, *f);
    } else {
      for (const auto& [compound, name] : kCompoundFields) {
        if (std::string_view(name) != key.name) continue;
        std::visit([&](auto member) { differs = differs || before.*member != after.*member; },
                   compound);
      }
    }
    if (differs) keys.emplace_back(key.name);
  }
  return keys;
}

template std::string_view configKeyOf(bool AppConfig::*);
template std::string_view configKeyOf(int AppConfig::*);
template std::string_view configKeyOf(int64_t AppConfig::*);
template std::string_view configKeyOf(double AppConfig::*);
template std::string_view configKeyOf(std::string AppConfig::*);
template std::string_view configKeyOf(std::vector<CustomLeg> AppConfig::*);
template std::string_view configKeyOf(std::vector<double> AppConfig::*);

AppConfig AppConfig::fromJson(const Json& obj) {
  jsonio::requireObject(obj, "config");
  AppConfig c;  // every key absent or null keeps its default
  for (const ConfigKey& key : kConfigKeys) {
    if (const auto* compound = std::get_if<Compound>(&key.field)) {
      compound->read(c, obj, key.name);
      continue;
    }
    std::visit([&](auto member) { readValue(obj, key.name, c.*member); },
               std::get<Field>(key.field));
  }
  return c;
}

Json AppConfig::toJson() const {
  static const AppConfig defaults;
  Json j = Json::object();
  j["schema"] = 1;
  for (const ConfigKey& key : kConfigKeys) {
    if (key.written == Written::Never) continue;
    if (const auto* compound = std::get_if<Compound>(&key.field)) {
      compound->write(*this, j, key.name);
      continue;
    }
    std::visit(
        [&](auto member) {
          const auto& value = this->*member;
          if (key.written == Written::UnlessDefault && value == defaults.*member) return;
          if (key.written == Written::WhenPositive && !positive(value)) return;
          j[key.name] = written(value);
        },
        std::get<Field>(key.field));
  }
  return j;
}
