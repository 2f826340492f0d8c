// The direct month-file reader against the general one (a parsed tree read by
// DayRecord::fromJson): where it takes a text, it must give exactly the same records;
// what it declines goes to the general reader, so declining is always safe.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/month_file.h"
#include "data/models.h"

namespace {

// The records the general reader files, or nothing when it rejects the whole file.
std::optional<std::vector<DayRecord>> generalRead(const std::string& text) {
  nlohmann::ordered_json json;
  try {
    json = nlohmann::ordered_json::parse(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!json.is_object()) return std::nullopt;
  std::vector<DayRecord> out;
  const auto it = json.find("days");
  if (it == json.end() || it->is_null()) return out;
  for (const auto& [name, value] : it->items()) {
    if (!value.is_object()) continue;
    auto [owner, date] = splitRecordMemberName(name);
    DayRecord r = DayRecord::fromJson(date, value);
    r.ownerId = owner;
    out.push_back(std::move(r));
  }
  return out;
}

struct Case {
  const char* what;
  std::string text;
  bool taken;  // whether the direct reader takes it
};

TEST(MonthFile, DirectReaderAgreesWithTheGeneralOne) {
  DayRecord written{.date = "2024-05-01", .counts = 12345.0, .cm = 81.25, .wheel = -3.5,
                    .clicks = 17, .screens = 2, .videoCm = 1.25, .videoDwellS = 30.5,
                    .profileId = "p_默认", .ownerId = "acc1"};
  written.byHour[0] = 1.5;
  written.byHour[23] = 79.75;
  written.keys.add("A", 5);
  written.keys.add("\\", 2);
  written.keys.add("\"", 1);
  nlohmann::ordered_json file = {{"schema", 1}, {"month", "2024-05"}};
  file["days"] = nlohmann::ordered_json::object();
  file["days"]["acc1|2024-05-01"] = written.toJson();
  file["days"]["|2024-05-02"] = DayRecord{.date = "2024-05-02", .cm = 3}.toJson();
  const std::string ours = file.dump(2);

  const std::vector<Case> cases = {
      {"what the store writes", ours, true},
      {"an empty file object", "{}", true},
      {"days null", R"({"days": null})", true},
      {"no bar, escapes, unknown members",
       R"({"x": [1, {"y": true}], "days": {"2024-05-03": {"cm": 1e2, "clicks": 2.9,)"
       R"( "profile_id": "a\u00e9\ud83d\ude00\n", "extra": {"z": [null]}, "keys": {"\u0041": 3}}}})",
       true},
      {"nulls read as absent",
       R"({"days": {"|2024-05-04": {"cm": null, "by_hour": [null, 2, null], "keys": null}}})", true},
      {"hours past the 24th are never looked at",
       R"({"days": {"|2024-05-05": {"by_hour": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,)"
       R"(18,19,20,21,22,23,24,"x"]}}})",
       true},
      {"integers of 18 and 19 digits, names like the known ones",
       R"({"days": {"|2024-05-12": {"clicks": 999999999999999999, "taps": -9223372036854775808,)"
       R"( "counts": -0, "cn": "x", "tapz": [1], "by_hours": {}, "keys": {"A": -999999999999999999}}}})",
       true},
      {"a value that is not an object is skipped", R"({"days": {"|2024-05-06": 5}})", false},
      {"a repeated record member", R"({"days": {"|2024-05-07": {"cm": 1, "cm": 2}}})", false},
      {"a repeated key label", R"({"days": {"|2024-05-07": {"keys": {"A": 1, "A": 2}}}})", false},
      {"a text where a number belongs", R"({"days": {"|2024-05-08": {"cm": "5"}}})", false},
      {"a name that is not a date", R"({"days": {"|2024-5-8": {"cm": 5}}})", false},
      {"trailing text", R"({"days": {}} x)", false},
      {"a leading zero", R"({"days": {"|2024-05-09": {"cm": 05}}})", false},
      {"a number past the range", R"({"days": {"|2024-05-09": {"cm": 1e999}}})", false},
      {"a byte order mark", "\xEF\xBB\xBF{}", false},
      {"broken UTF-8", "{\"days\": {\"|2024-05-10\": {\"profile_id\": \"\xC3\"}}}", false},
      {"a lone surrogate", R"({"days": {"|2024-05-10": {"profile_id": "\udc00"}}})", false},
      {"a clicks count past the range", R"({"days": {"|2024-05-11": {"clicks": 9223372036854775808}}})",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DayRecord> direct;
    const bool taken = readMonthDays(c.text, direct);
    EXPECT_EQ(taken, c.taken);
    if (!taken) continue;
    std::optional<std::vector<DayRecord>> general;
    ASSERT_NO_THROW(general = generalRead(c.text));
    ASSERT_TRUE(general.has_value());
    EXPECT_EQ(direct, *general);
  }
  std::vector<DayRecord> direct;
  ASSERT_TRUE(readMonthDays(ours, direct));
  ASSERT_EQ(direct.size(), 2u);
  EXPECT_EQ(direct[0].keys.get("\\"), 2);
  EXPECT_EQ(direct[0].profileId, "p_默认");
}

}  // namespace
