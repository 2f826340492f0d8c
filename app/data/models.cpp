#include "data/models.h"

#include <cmath>

#include "data/json.h"
#include "data/json_util.h"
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

bool DayRecord::plausible() const {
  // Written so that NaN fails every test. The wheel counts down as below zero.
  const auto within = [](double v, double most) { return v >= 0 && v <= most; };
  if (!within(cm, kMaxCm) || !within(counts, kMaxCounts) || !within(videoCm, kMaxCm) ||
      !within(videoDwellS, kMaxDwellS) || !within(std::abs(wheel), kMaxEvents) ||
      !within(double(clicks), kMaxEvents) || !within(double(screens), kMaxEvents) ||
      !within(double(taps), kMaxEvents) || !within(double(shorts), kMaxEvents)) {
    return false;
  }
  for (const double h : byHour) {
    if (!within(h, kMaxCm)) return false;
  }
  for (const auto& [label, n] : keys) {
    if (!within(double(n), kMaxEvents)) return false;
  }
  return true;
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
