#include "data/models.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "data/json_util.h"
#include "data/quick_cpi.h"

using jsonio::Json;
using jsonio::JsonReadError;

// ---- KeyCounts ----

KeyCounts::KeyCounts(std::initializer_list<Entry> entries) {
  for (const auto& [label, n] : entries) add(label, n);
}

void KeyCounts::add(std::string_view label, int64_t n) {
  for (auto& entry : _entries) {
    if (entry.first == label) {
      entry.second += n;
      return;
    }
  }
  _entries.emplace_back(std::string(label), n);
}

int64_t KeyCounts::get(std::string_view label) const {
  for (const auto& entry : _entries) {
    if (entry.first == label) return entry.second;
  }
  return 0;
}

bool KeyCounts::contains(std::string_view label) const {
  for (const auto& entry : _entries) {
    if (entry.first == label) return true;
  }
  return false;
}

// ---- DayRecord ----

int64_t DayRecord::totalKeys() const {
  int64_t sum = 0;
  for (const auto& entry : keys) sum += entry.second;
  return sum;
}

double DayRecord::scrollMeters() const { return wheel == 0 ? 0.0 : std::abs(wheel) * 0.0026; }

void DayRecord::add(const DayRecord& source) {
  counts += source.counts;
  cm += source.cm;
  wheel += source.wheel;
  clicks += source.clicks;
  screens += source.screens;
  taps += source.taps;
  shorts += source.shorts;
  videoCm += source.videoCm;
  videoDwellS += source.videoDwellS;
  for (size_t i = 0; i < kHours; ++i) byHour[i] += source.byHour[i];
  for (const auto& [label, n] : source.keys) keys.add(label, n);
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
    for (const auto& [label, n] : keys) k[label] = n;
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

CalibrationSample CalibrationSample::fromJson(const Json& obj) {
  jsonio::requireObject(obj, "calibration sample");
  return CalibrationSample{
      .axis = jsonio::readText(obj, "axis", "X"),
      .cm = jsonio::readDouble(obj, "cm", 0.0),
      .counts = jsonio::readDouble(obj, "counts", 0.0),
      .cpi = jsonio::readDouble(obj, "cpi", 800.0),
  };
}

Json CalibrationSample::toJson() const {
  Json j = Json::object();
  j["axis"] = axis;
  j["cm"] = jsonio::jsonNumber(cm);
  j["counts"] = jsonio::jsonNumber(counts);
  j["cpi"] = jsonio::jsonNumber(cpi);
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
      if (s.is_object()) p.samples.push_back(CalibrationSample::fromJson(s));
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
  for (const CalibrationSample& s : samples) list.push_back(s.toJson());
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

AppConfig AppConfig::fromJson(const Json& obj) {
  using namespace jsonio;
  requireObject(obj, "config");
  const AppConfig d;
  AppConfig c;
  c.goalCm = readDouble(obj, "goal_cm", d.goalCm);
  c.activeProfileId = readText(obj, "active_profile_id", d.activeProfileId);
  c.autostart = readBool(obj, "autostart", d.autostart);
  c.trayEnabled = readBool(obj, "tray_enabled", d.trayEnabled);
  c.keyStatsEnabled = readBool(obj, "key_stats_enabled", d.keyStatsEnabled);
  c.onboarded = readBool(obj, "onboarded", d.onboarded);
  c.a11yLastOkAt = readText(obj, "a11y_last_ok_at", d.a11yLastOkAt);
  c.cloudRestoreNoticeShown =
      readBool(obj, "cloud_restore_notice_shown", d.cloudRestoreNoticeShown);
  c.weeklyNoticeSunday = readText(obj, "weekly_notice_sunday", d.weeklyNoticeSunday);
  c.privacyAgreedVersion = readText(obj, "privacy_agreed_version", d.privacyAgreedVersion);
  c.privacyAgreedAt = readText(obj, "privacy_agreed_at", d.privacyAgreedAt);
  c.statusNotification = readBool(obj, "status_notification", d.statusNotification);
  c.autoBoard = readBool(obj, "auto_board", d.autoBoard);
  c.themeMode = readText(obj, "theme_mode", d.themeMode);
  c.themePalette = readText(obj, "theme_palette", d.themePalette);
  c.micaEnabled = readBool(obj, "mica_enabled", d.micaEnabled);
  c.rangeDays = readInt(obj, "range_days", d.rangeDays);
  if (const Json* ai = readObject(obj, "ai")) {
    c.aiEnabled = readBool(*ai, "enabled", false);
    c.aiProvider = readText(*ai, "provider", "");
    c.aiEndpoint = readText(*ai, "endpoint", "");
    c.aiModel = readText(*ai, "model", "");
  }
  c.geocodeEnabled = readBool(obj, "geocode_enabled", d.geocodeEnabled);
  if (const Json* legs = readArray(obj, "custom_legs")) {
    for (const Json& leg : *legs) {
      if (leg.is_object()) c.customLegs.push_back(CustomLeg::fromJson(leg));
    }
  }
  if (const Json* quick = readArray(obj, "quick_cpis")) {
    std::vector<double> values;
    for (const Json& v : *quick) {
      if (v.is_number()) values.push_back(v.get<double>());
    }
    c.quickCpis = sanitizeQuickCpis(values);
  }
  c.overlayEnabled = readBool(obj, "overlay_enabled", d.overlayEnabled);
  c.overlayClickThrough = readBool(obj, "overlay_click_through", d.overlayClickThrough);
  c.cloudToken = readText(obj, "cloud_token", d.cloudToken);
  // Files from before the switch existed: a stored token meant the cloud was on.
  c.cloudEnabled =
      member(obj, "cloud_enabled") ? readBool(obj, "cloud_enabled", false) : !c.cloudToken.empty();
  c.cloudPromptDismissed = readBool(obj, "cloud_prompt_dismissed", d.cloudPromptDismissed);
  c.cloudAccount = readText(obj, "cloud_account", d.cloudAccount);
  c.cloudId = readText(obj, "cloud_id", d.cloudId);
  c.cloudEmail = readText(obj, "cloud_email", d.cloudEmail);
  c.emailBindPromptDismissed =
      readBool(obj, "email_bind_prompt_dismissed", d.emailBindPromptDismissed);
  c.nickname = readText(obj, "nickname", d.nickname);
  c.reportSeq = readInt(obj, "report_seq", d.reportSeq);
  c.reportSeqDate = readText(obj, "report_seq_date", d.reportSeqDate);
  c.avatarVersion = readInt(obj, "avatar_version", d.avatarVersion);
  c.avatarPending = readBool(obj, "avatar_pending", d.avatarPending);
  c.bio = readText(obj, "bio", d.bio);
  c.bioPendingText = readText(obj, "bio_pending_text", d.bioPendingText);
  c.bioStatus = readText(obj, "bio_status", d.bioStatus);
  c.intro = readText(obj, "intro", d.intro);
  c.statusMode = readInt(obj, "status_mode", d.statusMode);
  c.statusText = readText(obj, "status_text", d.statusText);
  c.frame = readText(obj, "frame", d.frame);
  c.rememberAccount = readBool(obj, "remember_account", d.rememberAccount);
  c.autoLogin = readBool(obj, "auto_login", d.autoLogin);
  c.deviceId = readText(obj, "device_id", d.deviceId);
  c.dataOwnerId = readText(obj, "data_owner_id", d.dataOwnerId);
  c.syncSince = readInt64(obj, "sync_since", d.syncSince);
  c.reportedUpTo = readText(obj, "reported_up_to", d.reportedUpTo);
  c.uploadedDatesJson = readText(obj, "uploaded_dates", d.uploadedDatesJson);
  return c;
}

Json AppConfig::toJson() const {
  using jsonio::jsonNumber;
  Json j = Json::object();
  const auto text = [&j](const char* key, const std::string& value) {
    if (!value.empty()) j[key] = value;
  };
  const auto flag = [&j](const char* key, bool value) {
    if (value) j[key] = true;
  };
  j["schema"] = 1;
  j["goal_cm"] = jsonNumber(goalCm);
  j["active_profile_id"] = activeProfileId;
  j["autostart"] = autostart;
  j["tray_enabled"] = trayEnabled;
  j["key_stats_enabled"] = keyStatsEnabled;
  j["onboarded"] = onboarded;
  text("privacy_agreed_version", privacyAgreedVersion);
  text("privacy_agreed_at", privacyAgreedAt);
  text("a11y_last_ok_at", a11yLastOkAt);
  flag("cloud_restore_notice_shown", cloudRestoreNoticeShown);
  text("weekly_notice_sunday", weeklyNoticeSunday);
  flag("status_notification", statusNotification);
  if (!autoBoard) j["auto_board"] = false;
  j["theme_mode"] = themeMode;
  j["theme_palette"] = themePalette;
  j["mica_enabled"] = micaEnabled;
  j["range_days"] = rangeDays;
  j["ai"] = Json{{"enabled", aiEnabled},
                 {"provider", aiProvider},
                 {"endpoint", aiEndpoint},
                 {"model", aiModel}};
  flag("geocode_enabled", geocodeEnabled);
  flag("overlay_enabled", overlayEnabled);
  flag("overlay_click_through", overlayClickThrough);
  flag("cloud_enabled", cloudEnabled);
  flag("cloud_prompt_dismissed", cloudPromptDismissed);
  text("cloud_account", cloudAccount);
  text("cloud_id", cloudId);
  text("cloud_email", cloudEmail);
  flag("email_bind_prompt_dismissed", emailBindPromptDismissed);
  text("nickname", nickname);
  if (reportSeq > 0) j["report_seq"] = reportSeq;
  text("report_seq_date", reportSeqDate);
  if (avatarVersion > 0) j["avatar_version"] = avatarVersion;
  flag("avatar_pending", avatarPending);
  text("bio", bio);
  text("bio_pending_text", bioPendingText);
  if (bioStatus != "none") j["bio_status"] = bioStatus;
  text("intro", intro);
  if (statusMode != 1) j["status_mode"] = statusMode;
  text("status_text", statusText);
  text("frame", frame);
  flag("remember_account", rememberAccount);
  flag("auto_login", autoLogin);
  text("device_id", deviceId);
  if (syncSince != 0) j["sync_since"] = syncSince;
  text("reported_up_to", reportedUpTo);
  text("uploaded_dates", uploadedDatesJson);
  text("data_owner_id", dataOwnerId);
  if (!customLegs.empty()) {
    Json legs = Json::array();
    for (const CustomLeg& leg : customLegs) legs.push_back(leg.toJson());
    j["custom_legs"] = std::move(legs);
  }
  if (!quickCpis.empty()) {
    Json quick = Json::array();
    for (const double v : quickCpis) quick.push_back(jsonNumber(v));
    j["quick_cpis"] = std::move(quick);
  }
  return j;
}
