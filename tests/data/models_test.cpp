/*
 * Checks how day records, profiles and the configuration pass between C++ values and JSON. One
 * direction writes a value with toJson and dumps it as text, the other parses a text and reads it
 * with fromJson; the tests then compare fields, key order or the exact text. In the main, an
 * absent or null member takes a default and a member of the wrong kind throws JsonReadError, while
 * some lists drop a bad element and go on. Key order is part of the written form, so keysOf is
 * compared in sequence. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "data/json.h"
#include "data/json_util.h"
#include "data/models.h"

namespace {

using jsonio::Json;
using jsonio::JsonReadError;

// Json keeps its members in the order they were added, so this list shows the order in which they
// are written. Comparing it also catches a key that is missing or one too many.
std::vector<std::string> keysOf(const Json& obj) {
  std::vector<std::string> out;
  for (const auto& item : obj.items()) out.push_back(item.key());
  return out;
}

// ---- DayRecord ----

// The counts' compact form: every count and label comes back as given, in order, also
// where an addition makes a count need more or fewer bytes.
TEST(KeyCounts, CountsAndLabelsOfEverySizeRoundTrip) {
  const std::string longLabel(300, 'x');
  // The length is given because the constructor from plain text would stop at the zero byte and
  // leave just "a".
  const std::string withNul("a\0b", 3);
  const std::vector<std::pair<std::string, int64_t>> given = {
      {"A", 0},           {"空格", 1},        {longLabel, 127}, {withNul, 128}, {"", -1},
      {"big", INT64_MAX}, {"low", INT64_MIN}, {"F12", -64},     {"Tab", 16384}};
  KeyCounts k;
  for (const auto& [label, n] : given) k.add(label, n);
  ASSERT_EQ(k.size(), given.size());
  // Walking the entries must give them in the order of the first add, so the pairs are compared as
  // a list and not looked up one by one.
  std::vector<std::pair<std::string, int64_t>> read;
  for (const auto& [label, n] : k) read.emplace_back(std::string(label), n);
  EXPECT_EQ(read, given);
  for (const auto& [label, n] : given) {
    EXPECT_TRUE(k.contains(label)) << label;
    EXPECT_EQ(k.get(label), n) << label;
  }
  // An absent label reads as 0, the same as the label "A" that was added with 0. Only contains
  // tells the two apart.
  EXPECT_FALSE(k.contains("B"));
  EXPECT_EQ(k.get("B"), 0);

  // Growing and shrinking counts keep the entries after them.
  k.add("A", 1000000);     // 1 byte to 3
  // 127 - 127 gives 0, yet the entry stays: a count of zero doesn't remove its label.
  k.add(longLabel, -127);  // 2 bytes to 1
  // INT64_MAX + 5 would overflow, so the sum is held at the limit. The next line checks the lower
  // end in the same way.
  k.add("big", 5);         // stays at the limit
  k.add("low", -5);
  k.add("Tab", -16384);
  EXPECT_EQ(k.get("A"), 1000000);
  EXPECT_EQ(k.get(longLabel), 0);
  EXPECT_EQ(k.get("big"), INT64_MAX);
  EXPECT_EQ(k.get("low"), INT64_MIN);
  // This entry sits right behind the one that has just shrunk, so a wrong shift of the bytes would
  // show here.
  EXPECT_EQ(k.get(withNul), 128);
  EXPECT_EQ(k.get("Tab"), 0);
  EXPECT_EQ(k.get("F12"), -64);
  // Two counts have come down to 0 and no label was new, so the number of entries is still that of
  // the start.
  EXPECT_EQ(k.size(), given.size());
  KeyCounts same;
  // The labels come from k and are therefore distinct, as appendNew's name asks. The copy must
  // equal a table that reached its counts by many additions, so no trace of the old sizes may
  // remain.
  for (const auto& [label, n] : k) same.appendNew(label, n);
  EXPECT_EQ(same, k);
}

TEST(DayRecord, DefaultRecordWritesOnlyTheAlwaysKeys) {
  const DayRecord r{.date = "2024-05-01"};
  const Json j = r.toJson();
  // Amounts such as screens and taps, the owner and the key table are left out while they are zero
  // or empty. The profile id is written even when it is empty, and by_hour with all its 24 zeros.
  EXPECT_EQ(keysOf(j),
            (std::vector<std::string>{"counts", "cm", "wheel", "clicks", "profile_id", "by_hour"}));
  EXPECT_EQ(j["profile_id"], "");
  ASSERT_EQ(j["by_hour"].size(), 24u);
  // The dumped text shows what a comparison of numbers would hide: cm is written as a real number
  // with a fraction, clicks as an integer.
  EXPECT_EQ(jsonio::dumpJson(j["cm"]), "0.0");
  EXPECT_EQ(jsonio::dumpJson(j["clicks"]), "0");
}

TEST(DayRecord, FullRecordWritesEveryKeyInOrderWithRounding) {
  DayRecord r{.date = "2024-05-01",
              .counts = 1234.5,
              .cm = 10.0,
              .wheel = -3.0,
              .clicks = 4,
              .screens = 1,
              .taps = 2,
              .shorts = 3,
              .videoCm = 12.3456,
              .videoDwellS = 0.04,
              .profileId = "p_x",
              .ownerId = "u1"};
  // The first and the last hour are set, so a shift by one place at either end would show.
  r.byHour[0] = 0.125;
  r.byHour[23] = 1.0 / 3.0;
  r.keys.add("A", 3);
  r.keys.add("空格", 1);
  const Json j = r.toJson();
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{"counts", "cm", "wheel", "clicks", "screens",
                                                 "taps", "shorts", "video_cm", "video_dwell_s",
                                                 "profile_id", "owner_id", "by_hour", "keys"}));
  EXPECT_EQ(j["counts"], 1234.5);
  // Two decimals are kept, so 12.3456 becomes 12.35.
  EXPECT_EQ(j["video_cm"], 12.35);
  // The dwell time keeps one decimal, so 0.04 is written as 0.0. Its key is there all the same:
  // whether it is written goes by the stored value, not by the rounded one.
  EXPECT_EQ(jsonio::dumpJson(j["video_dwell_s"]), "0.0");
  // 0.125 is exact in binary and so a true half, which goes up to 0.13. One third becomes 0.33.
  EXPECT_EQ(j["by_hour"][0], 0.13);
  EXPECT_EQ(j["by_hour"][23], 0.33);
  EXPECT_EQ(keysOf(j["keys"]), (std::vector<std::string>{"A", "空格"}));
}

TEST(DayRecord, NonFiniteValuesWriteNullAndReadBackAsZero) {
  // JSON has no form for NaN or infinity. They go out as null, and null reads as 0, so one such
  // value costs its own amount but leaves the record readable.
  DayRecord r{.date = "2024-05-01", .cm = std::nan(""), .wheel = HUGE_VAL};
  r.byHour[5] = -HUGE_VAL;
  const std::string text = jsonio::dumpJson(r.toJson());
  const DayRecord back = DayRecord::fromJson("2024-05-01", jsonio::parseJson(text));
  EXPECT_EQ(back.cm, 0.0);
  EXPECT_EQ(back.wheel, 0.0);
  EXPECT_EQ(back.byHour[5], 0.0);
}

TEST(DayRecord, RoundTripKeepsValuesAndKeyOrder) {
  // These amounts have at most one decimal, so the rounding on writing takes nothing away and the
  // whole record can be compared.
  DayRecord r{.date = "2024-05-01", .counts = 5, .cm = 2.5, .clicks = 9, .profileId = "p"};
  r.byHour[3] = 2.5;
  r.keys.add("Z", 2);
  r.keys.add("A", 1);
  const DayRecord back =
      DayRecord::fromJson("2024-05-01", jsonio::parseJson(jsonio::dumpJson(r.toJson())));
  EXPECT_EQ(back, r);
}

TEST(DayRecord, ReadingRules) {
  // One text gathers the lenient rules: whole numbers serve as reals, unknown members are passed
  // over, and a short by_hour fills just the hours it has.
  const Json j = jsonio::parseJson(R"({
    "counts": 100, "cm": 5, "wheel": -2.5, "clicks": 3.7, "screens": 0,
    "by_hour": [1, null, 2.5],
    "keys": {"A": 3, "B": 2.9, "C": "x", "D": null},
    "unknown": [1, 2]
  })");
  const DayRecord r = DayRecord::fromJson("2024-05-01", j);
  EXPECT_EQ(r.date, "2024-05-01");
  EXPECT_EQ(r.counts, 100.0);
  EXPECT_EQ(r.cm, 5.0);
  EXPECT_EQ(r.wheel, -2.5);
  // A fraction is cut off, not rounded: 3.7 gives 3, as 2.9 gives 2 for the key "B" below.
  EXPECT_EQ(r.clicks, 3);
  EXPECT_EQ(r.screens, 0);
  EXPECT_EQ(r.byHour[0], 1.0);
  EXPECT_EQ(r.byHour[1], 0.0);
  EXPECT_EQ(r.byHour[2], 2.5);
  for (size_t i = 3; i < 24; ++i) EXPECT_EQ(r.byHour[i], 0.0);
  // The labels "C" and "D" hold no number and are dropped without failing the read. The same text
  // inside by_hour would fail it.
  EXPECT_EQ(r.keys, (KeyCounts{{"A", 3}, {"B", 2}}));
  EXPECT_EQ(r.profileId, "");
  EXPECT_EQ(r.ownerId, "");
}

TEST(DayRecord, ByHourLongerArrayReadsTheFirst24) {
  Json hours = Json::array();
  // Each element equals its index, so byHour[23] must be 23, and the six numbers after it have no
  // hour to go to.
  for (int i = 0; i < 30; ++i) hours.push_back(i);
  const DayRecord r = DayRecord::fromJson("2024-05-01", Json{{"by_hour", hours}});
  EXPECT_EQ(r.byHour[0], 0.0);
  EXPECT_EQ(r.byHour[23], 23.0);
}

TEST(DayRecord, HugeCountsAreClampedNotOverflowed) {
  const DayRecord r =
      DayRecord::fromJson("2024-05-01", jsonio::parseJson(R"({"clicks": 1e300, "taps": -1e300,
        "keys": {"A": 1e300}})"));
  // Converting a double beyond the range of int64_t is undefined in C++, so the limit has to be
  // applied before the conversion. 1e300 is far above the largest value, about 9.22e18.
  EXPECT_EQ(r.clicks, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(r.taps, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(r.keys.get("A"), std::numeric_limits<int64_t>::max());
}

TEST(DayRecord, WrongKindsFailTheRead) {
  // A wrong kind fails the whole record rather than reading as zero: a number given as text, true
  // for a count, or an object where a list belongs. The last text is valid JSON but no object at
  // all.
  for (const char* text :
       {R"({"by_hour": {}})", R"({"by_hour": [1, "x"]})", R"({"keys": []})", R"({"profile_id": 5})",
        R"({"cm": "5"})", R"({"clicks": true})", R"({"owner_id": []})", R"([1])"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(DayRecord::fromJson("2024-05-01", jsonio::parseJson(text)), JsonReadError);
  }
}

TEST(DayRecord, DerivedValues) {
  DayRecord r{.date = "2024-05-01", .wheel = -10};
  // The wheel's sign is dropped and one unit stands for 0.0026 m, so -10 gives 10 * 0.0026 =
  // 0.026. The comparison allows for the last bits of that product.
  EXPECT_DOUBLE_EQ(r.scrollMeters(), 0.026);
  r.wheel = 0;
  EXPECT_EQ(r.scrollMeters(), 0.0);
  EXPECT_EQ(r.totalKeys(), 0);
  r.keys.add("A", 3);
  r.keys.add("B", 4);
  // A second addition to "A" raises its count to 4 instead of making a new entry. The total is
  // then 4 + 4 = 8, the sum of the counts and not the number of labels.
  r.keys.add("A", 1);
  EXPECT_EQ(r.totalKeys(), 8);
  EXPECT_EQ(r.keys.get("A"), 4);
}

TEST(DayRecord, AddKeepsTargetIdentity) {
  // The target has an empty profile and the other record has one, which shows that add doesn't
  // fill the gap.
  DayRecord a{.date = "2024-05-01", .cm = 1, .clicks = 1, .profileId = "", .ownerId = "u1"};
  a.keys.add("A", 1);
  DayRecord b{.date = "2024-05-02",
              .counts = 2,
              .cm = 2,
              .wheel = 3,
              .clicks = 4,
              .screens = 5,
              .taps = 6,
              .shorts = 7,
              .videoCm = 8,
              .videoDwellS = 9,
              .profileId = "p_b",
              .ownerId = "u2"};
  b.byHour[7] = 2;
  b.keys.add("B", 2);
  b.keys.add("A", 5);
  // The amounts, hours and keys are summed; the date, the owner and the profile stay those of the
  // target, although b differs in all three.
  a.add(b);
  EXPECT_EQ(a.date, "2024-05-01");
  EXPECT_EQ(a.ownerId, "u1");
  EXPECT_EQ(a.profileId, "");
  EXPECT_EQ(a.counts, 2);
  EXPECT_EQ(a.cm, 3);
  EXPECT_EQ(a.wheel, 3);
  EXPECT_EQ(a.clicks, 5);
  EXPECT_EQ(a.screens, 5);
  EXPECT_EQ(a.taps, 6);
  EXPECT_EQ(a.shorts, 7);
  EXPECT_EQ(a.videoCm, 8);
  EXPECT_EQ(a.videoDwellS, 9);
  EXPECT_EQ(a.byHour[7], 2);
  // "A" is in both records and becomes 1 + 5 = 6, while "B" comes from b alone.
  EXPECT_EQ(a.keys, (KeyCounts{{"A", 6}, {"B", 2}}));
}

TEST(DayRecord, MergedTakesFirstProfileAndBelongsToNobody) {
  DayRecord x{.date = "2024-05-01", .cm = 1, .profileId = "", .ownerId = ""};
  x.byHour[1] = 1;
  x.keys.add("A", 1);
  DayRecord y{.date = "2024-05-01", .cm = 2, .profileId = "p_x", .ownerId = "u1"};
  y.byHour[1] = 2;
  y.keys.add("B", 2);
  // Both orders are tried, because the profile must be the first one that isn't empty and not
  // simply that of the first record. With x in front, its empty id is passed over and p_x still
  // wins.
  for (const auto& records : {std::vector<DayRecord>{x, y}, std::vector<DayRecord>{y, x}}) {
    const DayRecord m = DayRecord::merged("2024-05-01", records);
    EXPECT_EQ(m.profileId, "p_x");
    // The merged record has no owner even though y belongs to u1, since it may cover several
    // accounts.
    EXPECT_EQ(m.ownerId, "");
    EXPECT_EQ(m.cm, 3);
    EXPECT_EQ(m.byHour[1], 3);
    EXPECT_EQ(m.totalKeys(), 3);
  }
}

// ---- Profiles ----

TEST(Profile, DefaultProfileJson) {
  const Profile p = Profile::defaultProfile();
  const Json j = p.toJson();
  // The keys for video mode and screen length are missing here; the phone profile further down has
  // them.
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{"id", "name", "kind", "cpi_x", "cpi_y", "source",
                                                 "device", "created", "samples"}));
  EXPECT_EQ(j["id"], "p_default");
  EXPECT_EQ(j["name"], "默认（未测量）");
  EXPECT_EQ(j["kind"], "mouse");
  EXPECT_EQ(jsonio::dumpJson(j["cpi_x"]), "800.0");
  EXPECT_EQ(j["source"], "preset");
  EXPECT_EQ(j["device"], "");
  ASSERT_TRUE(p.created.has_value());
  // The test knows no fixed time, so the text has only to match the profile's own value.
  EXPECT_EQ(j["created"], p.created->toIso8601());
  EXPECT_EQ(j["samples"], Json::array());
}

TEST(Profile, EmptyObjectReadsDefaults) {
  const Profile p = Profile::fromJson(Json::object());
  // These defaults are not those of defaultProfile: the id and the name differ, and created stays
  // absent instead of being filled in.
  EXPECT_EQ(p.id, "p_unknown");
  EXPECT_EQ(p.name, "未命名");
  EXPECT_EQ(p.kind, "mouse");
  EXPECT_EQ(p.cpiX, 800.0);
  EXPECT_EQ(p.cpiY, 800.0);
  EXPECT_EQ(p.source, ProfileSource::preset);
  EXPECT_FALSE(p.created.has_value());
  EXPECT_TRUE(p.samples.empty());
  EXPECT_FALSE(p.videoMode);
  EXPECT_FALSE(p.screenLengthCm.has_value());
}

TEST(Profile, SourceTexts) {
  struct Case {
    const char* text;
    ProfileSource source;
  };
  for (const Case& c :
       {Case{"preset", ProfileSource::preset}, Case{"manual", ProfileSource::manual},
        Case{"measured", ProfileSource::measured}, Case{"Measured", ProfileSource::preset},
        Case{"", ProfileSource::preset}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Profile::fromJson(Json{{"source", c.text}}).source, c.source);
  }
  // Writing and reading must be inverse for these values, or a saved profile would come back with
  // another source.
  for (ProfileSource s : {ProfileSource::preset, ProfileSource::manual, ProfileSource::measured}) {
    EXPECT_EQ(profileSourceFromText(profileSourceText(s)), s);
  }
}

TEST(Profile, UnparsableCreatedReadsAbsentAndWritesNull) {
  // The kind of created is strict but its content is not: text that is no date reads as absent,
  // while a number fails the read.
  const Profile p = Profile::fromJson(Json{{"created", "last tuesday"}});
  EXPECT_FALSE(p.created.has_value());
  EXPECT_TRUE(p.toJson()["created"].is_null());
}

TEST(Profile, SamplesSkipNonObjects) {
  const Profile p = Profile::fromJson(jsonio::parseJson(
      R"({"samples": [1, {"axis": "Y", "cm": 10, "counts": 3150, "cpi": 800.1}], "cpi_x": 1600})"));
  // The bare 1 is dropped and doesn't leave a gap, so the second element of the file becomes
  // samples[0].
  ASSERT_EQ(p.samples.size(), 1u);
  EXPECT_EQ(p.samples[0], (CalibrationSample{"Y", 10.0, 3150.0, 800.1}));
  EXPECT_EQ(p.cpiX, 1600.0);
  EXPECT_EQ(jsonio::dumpJson(p.toJson()["cpi_x"]), "1600.0");
  // Whole amounts keep a fraction in the text, as in 10.0, so they remain reals in the file.
  EXPECT_EQ(jsonio::dumpJson(calibrationSampleToJson(p.samples[0])),
            "{\n  \"axis\": \"Y\",\n  \"cm\": 10.0,\n  \"counts\": 3150.0,\n  \"cpi\": 800.1\n}");
}

TEST(Profile, PhoneProfileRoundTrip) {
  const Json j = jsonio::parseJson(R"({"id": "p1", "name": "手机", "kind": "phone",
    "video_mode": true, "screen_length_cm": 15, "cpi_x": 400.5, "cpi_y": 401, "source": "manual",
    "device": "dev", "created": "2024-05-01T08:30:05.123", "samples": []})");
  const Profile p = Profile::fromJson(j);
  EXPECT_TRUE(p.isPhoneProfile());
  // The optional is compared directly with the number, and an empty one would be unequal.
  EXPECT_EQ(p.screenLengthCm, 15.0);
  const Json back = p.toJson();
  EXPECT_EQ(keysOf(back),
            (std::vector<std::string>{"id", "name", "kind", "video_mode", "screen_length_cm",
                                      "cpi_x", "cpi_y", "source", "device", "created", "samples"}));
  // The milliseconds survive, and no time zone is added to the text.
  EXPECT_EQ(back["created"], "2024-05-01T08:30:05.123");
  EXPECT_EQ(Profile::fromJson(back), p);
  // The kind is compared exactly, so "Phone" with a capital doesn't count as a phone.
  EXPECT_FALSE(Profile{.kind = "Phone"}.isPhoneProfile());
}

TEST(Profile, WrongKindsFailTheRead) {
  // Inside samples, an element that is no object is skipped, but an object with a member of the
  // wrong kind fails the whole profile.
  for (const char* text :
       {R"({"id": 5})", R"({"cpi_x": "800"})", R"({"samples": {}})", R"({"video_mode": 1})",
        R"({"created": 5})", R"({"samples": [{"cm": "x"}]})", R"({"source": 1})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Profile::fromJson(jsonio::parseJson(text)), JsonReadError);
  }
}

TEST(CalibrationSample, Defaults) {
  EXPECT_EQ(calibrationSampleFromJson(Json::object()), (CalibrationSample{"X", 0.0, 0.0, 800.0}));
  EXPECT_THROW(calibrationSampleFromJson(Json{{"axis", 1}}), JsonReadError);
}

// ---- Configuration ----

TEST(AppConfig, DefaultWritesExactlyTheAlwaysKeys) {
  // The full text is compared, so a changed name, order, default or indent of a key shows here. A
  // key that is written only under a condition must be missing from it.
  EXPECT_EQ(jsonio::dumpJson(AppConfig{}.toJson()),
            R"({
  "schema": 1,
  "goal_cm": 100000.0,
  "active_profile_id": "p_default",
  "autostart": false,
  "tray_enabled": true,
  "key_stats_enabled": false,
  "onboarded": false,
  "theme_mode": "light",
  "theme_palette": "classic",
  "mica_enabled": false,
  "range_days": 7,
  "ai": {
    "enabled": false,
    "provider": "",
    "endpoint": "",
    "model": ""
  }
})");
}

TEST(AppConfig, EveryKeyInFileOrder) {
  AppConfig c;
  c.a11yLastOkAt = "a";
  c.cloudRestoreNoticeShown = true;
  c.weeklyNoticeSunday = "2024-05-05";
  c.privacyAgreedVersion = "1.3";
  c.privacyAgreedAt = "2024-05-01T08:00:00.000";
  c.statusNotification = true;
  // True is the default and would not be written, so the key appears only with false.
  c.autoBoard = false;
  c.geocodeEnabled = true;
  c.customLegs.push_back(CustomLeg{.id = "c1", .name = "A", .km = 12, .from = "x", .to = "y"});
  c.quickCpis = {800, 1600};
  c.overlayEnabled = true;
  c.overlayClickThrough = true;
  c.cloudEnabled = true;
  c.cloudPromptDismissed = true;
  c.cloudAccount = "acc";
  // The token is set here but has no key in the list below: toJson leaves it out.
  c.cloudToken = "secret";
  c.cloudId = "u1";
  c.cloudEmail = "a@b.c";
  c.emailBindPromptDismissed = true;
  c.nickname = "昵称";
  c.reportSeq = 3;
  c.reportSeqDate = "2024-05-01";
  c.avatarVersion = 2;
  c.avatarPending = true;
  c.bio = "b";
  c.bioPendingText = "bp";
  c.bioStatus = "pending";
  c.intro = "i";
  c.statusMode = 2;
  c.statusText = "st";
  c.frame = "f";
  c.rememberAccount = true;
  c.autoLogin = true;
  c.deviceId = "d";
  c.dataOwnerId = "u1";
  // A negative value is written here, whereas -1 keeps report_seq and avatar_version out of the
  // file.
  c.syncSince = -5;
  c.reportedUpTo = "2024-04-30";
  // The field holds a list as JSON text and is written as one string, quotes and brackets
  // included, not as an array.
  c.uploadedDatesJson = R"(["2024-05-01"])";
  const Json j = c.toJson();
  // The order is that of the file and not of the assignments above; data_owner_id, for one, comes
  // near the end.
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{"schema",
                                                 "goal_cm",
                                                 "active_profile_id",
                                                 "autostart",
                                                 "tray_enabled",
                                                 "key_stats_enabled",
                                                 "onboarded",
                                                 "privacy_agreed_version",
                                                 "privacy_agreed_at",
                                                 "a11y_last_ok_at",
                                                 "cloud_restore_notice_shown",
                                                 "weekly_notice_sunday",
                                                 "status_notification",
                                                 "auto_board",
                                                 "theme_mode",
                                                 "theme_palette",
                                                 "mica_enabled",
                                                 "range_days",
                                                 "ai",
                                                 "geocode_enabled",
                                                 "overlay_enabled",
                                                 "overlay_click_through",
                                                 "cloud_enabled",
                                                 "cloud_prompt_dismissed",
                                                 "cloud_account",
                                                 "cloud_id",
                                                 "cloud_email",
                                                 "email_bind_prompt_dismissed",
                                                 "nickname",
                                                 "report_seq",
                                                 "report_seq_date",
                                                 "avatar_version",
                                                 "avatar_pending",
                                                 "bio",
                                                 "bio_pending_text",
                                                 "bio_status",
                                                 "intro",
                                                 "status_mode",
                                                 "status_text",
                                                 "frame",
                                                 "remember_account",
                                                 "auto_login",
                                                 "device_id",
                                                 "sync_since",
                                                 "reported_up_to",
                                                 "uploaded_dates",
                                                 "data_owner_id",
                                                 "custom_legs",
                                                 "quick_cpis"}));
  EXPECT_EQ(j["auto_board"], false);
  EXPECT_EQ(j["uploaded_dates"], R"(["2024-05-01"])");
  // Everything but the token comes back.
  AppConfig back = AppConfig::fromJson(jsonio::parseJson(jsonio::dumpJson(j)));
  EXPECT_EQ(back.cloudToken, "");
  // The token is put back by hand so that one comparison can cover the remaining fields.
  back.cloudToken = c.cloudToken;
  EXPECT_EQ(back, c);
}

TEST(AppConfig, ConditionalKeys) {
  AppConfig c;
  // These values are set but still count as nothing to write: mode 1, status "none", board on and
  // numbers below zero. The test above has the counterparts that do get a key, such as mode 2 and
  // "pending".
  c.statusMode = 1;
  c.bioStatus = "none";
  c.autoBoard = true;
  c.reportSeq = -1;
  c.avatarVersion = -1;
  const Json j = c.toJson();
  for (const char* key : {"status_mode", "bio_status", "auto_board", "report_seq", "avatar_version",
                          "sync_since", "custom_legs", "quick_cpis", "cloud_token"}) {
    EXPECT_FALSE(j.contains(key)) << key;
  }
}

TEST(AppConfig, EmptyObjectReadsDefaults) {
  EXPECT_EQ(AppConfig::fromJson(Json::object()), AppConfig{});
  // Null counts as absent, for the nested ai object too. The schema is not checked at all, so even
  // a text there changes nothing.
  EXPECT_EQ(AppConfig::fromJson(jsonio::parseJson(R"({"ai": null, "goal_cm": null,
    "theme_mode": null, "schema": "ignored"})")),
            AppConfig{});
}

TEST(AppConfig, CloudEnabledFollowsAStoredToken) {
  struct Case {
    const char* text;
    bool enabled;
    const char* token;
  };
  // A token without a switch turns the cloud on, and so does a null switch, which counts as
  // absent. An explicit false wins over the token, an empty token turns nothing on, and true
  // stands without any token.
  const Case cases[] = {
      {R"({"cloud_token": "t"})", true, "t"},
      {R"({"cloud_token": "t", "cloud_enabled": false})", false, "t"},
      {R"({"cloud_token": "t", "cloud_enabled": null})", true, "t"},
      {R"({"cloud_token": ""})", false, ""},
      {R"({"cloud_enabled": true})", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const AppConfig cfg = AppConfig::fromJson(jsonio::parseJson(c.text));
    EXPECT_EQ(cfg.cloudEnabled, c.enabled);
    EXPECT_EQ(cfg.cloudToken, c.token);
    // A token found in the file is kept in memory but not written out again.
    EXPECT_FALSE(cfg.toJson().contains("cloud_token"));
  }
}

TEST(AppConfig, NumbersAndLists) {
  const AppConfig c = AppConfig::fromJson(jsonio::parseJson(R"({
    "range_days": 30.9, "goal_cm": 50000, "sync_since": 1e300, "status_mode": -2,
    "quick_cpis": [1600, "x", 800, 800, null],
    "custom_legs": [{"name": "A", "km": 12}, 5],
    "ai": {"enabled": true, "model": "m"}
  })"));
  // The day count is cut from 30.9 to 30, and sync_since is held at the limit of its type.
  EXPECT_EQ(c.rangeDays, 30);
  EXPECT_EQ(c.goalCm, 50000.0);
  EXPECT_EQ(c.syncSince, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(c.statusMode, -2);
  // The text and the null are dropped, the rest is sorted and 800 is kept once: 1600, 800, 800
  // becomes 800, 1600.
  EXPECT_EQ(c.quickCpis, (std::vector<double>{800.0, 1600.0}));
  ASSERT_EQ(c.customLegs.size(), 1u);
  const CustomLeg& leg = c.customLegs[0];
  // A missing id stays empty; none is made up for it.
  EXPECT_EQ(leg.id, "");
  EXPECT_EQ(leg.name, "A");
  EXPECT_EQ(leg.km, 12.0);
  EXPECT_EQ(leg.from, "");
  EXPECT_EQ(leg.to, "");
  // Without a stored time the leg takes the moment of reading, as local time. The test can't know
  // that moment exactly, so it allows five seconds.
  EXPECT_FALSE(leg.created.isUtc);
  EXPECT_LT(std::chrono::abs(leg.created.instant - DateTime::now().instant),
            std::chrono::seconds(5));
  EXPECT_TRUE(c.aiEnabled);
  EXPECT_EQ(c.aiModel, "m");
  EXPECT_EQ(c.aiProvider, "");
}

TEST(AppConfig, WrongKindsFailTheRead) {
  // The lenient rules hold for elements only: quick_cpis drops a text inside its list, but a bare
  // number in place of the list fails. Likewise ai may be null but not an array.
  for (const char* text :
       {R"({"autostart": "yes"})", R"({"active_profile_id": 1})", R"({"ai": []})",
        R"({"ai": {"enabled": "no"}})", R"({"custom_legs": {}})", R"({"quick_cpis": 800})",
        R"({"range_days": "7"})", R"({"goal_cm": true})", R"({"cloud_enabled": 1})",
        R"({"cloud_token": 5})", R"({"custom_legs": [{"km": "far"}]})", R"("text")"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(AppConfig::fromJson(jsonio::parseJson(text)), JsonReadError);
  }
}

TEST(CustomLeg, JsonForm) {
  const CustomLeg leg{.id = "c1",
                      .name = "上海",
                      .km = 12,
                      .from = "A",
                      .to = "B",
                      .created = *DateTime::parseIso8601("2024-05-01T08:30:05.123")};
  EXPECT_EQ(jsonio::dumpJson(leg.toJson()), R"({
  "id": "c1",
  "name": "上海",
  "km": 12.0,
  "from": "A",
  "to": "B",
  "created": "2024-05-01T08:30:05.123"
})");
  // The time was given to the millisecond and written in full, so the leg that comes back is equal
  // in every field.
  EXPECT_EQ(CustomLeg::fromJson(leg.toJson()), leg);
  // A time that can't be parsed becomes the present moment here, whereas a profile leaves it
  // absent.
  const CustomLeg empty = CustomLeg::fromJson(Json{{"created", "bad"}});
  EXPECT_EQ(empty.name, "未命名");
  EXPECT_LT(std::chrono::abs(empty.created.instant - DateTime::now().instant),
            std::chrono::seconds(5));
}

}  // namespace
