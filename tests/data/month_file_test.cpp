// The direct month-file reader against the general one (a parsed tree read by
// DayRecord::fromJson): where it takes a text, it must give exactly the same records;
// what it declines goes to the general reader, so declining is always safe.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/json.h"
#include "data/models.h"
#include "data/month_file.h"

namespace {

// The records the general reader files, or nothing when it rejects the whole file.
std::optional<std::vector<DayRecord>> generalRead(const std::string& text) {
  jsonio::Json json;
  try {
    // Only a text that isn't JSON is caught here. The conversion of the records further down is
    // outside the try, so a member of the wrong kind throws out of this function.
    json = jsonio::Json::parse(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!json.is_object()) return std::nullopt;
  std::vector<DayRecord> out;
  const auto it = json.find("days");
  // A file without days is valid and has no records, so the result is an empty list and not the
  // nothing of a rejected file.
  if (it == json.end() || it->is_null()) return out;
  for (const auto& [name, value] : it->items()) {
    if (!value.is_object()) continue;
    // The member name carries the owner and the date, separated by a bar, as in "acc1|2024-05-01".
    auto [owner, date] = splitRecordMemberName(name);
    DayRecord r = DayRecord::fromJson(date, value);
    // Set after the read, so the owner from the member name replaces any owner_id inside the
    // record.
    r.ownerId = owner;
    out.push_back(std::move(r));
  }
  return out;
}

// False for taken doesn't mean that the file is bad: a day that is no object is declined here,
// while the general reader just skips it.
struct Case {
  const char* what;
  std::string text;
  bool taken;  // whether the direct reader takes it
};

TEST(MonthFile, DirectReaderAgreesWithTheGeneralOne) {
  DayRecord written{.date = "2024-05-01",
                    .counts = 12345.0,
                    .cm = 81.25,
                    .wheel = -3.5,
                    .clicks = 17,
                    .screens = 2,
                    .videoCm = 1.25,
                    .videoDwellS = 30.5,
                    .profileId = "p_默认",
                    .ownerId = "acc1"};
  // The hours at both ends are filled. They add up to the record's cm: 1.5 + 79.75 = 81.25.
  written.byHour[0] = 1.5;
  written.byHour[23] = 79.75;
  written.keys.add("A", 5);
  // A backslash and a quote must be escaped in the file, so these labels make the direct reader
  // undo escapes in text that the program itself writes.
  written.keys.add("\\", 2);
  written.keys.add("\"", 1);
  jsonio::Json file = {{"schema", 1}, {"month", "2024-05"}};
  file["days"] = jsonio::Json::object();
  file["days"]["acc1|2024-05-01"] = written.toJson();
  // The name begins with the bar because this record has no owner, and its unset amounts leave
  // their keys out.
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
       R"({"days": {"|2024-05-04": {"cm": null, "by_hour": [null, 2, null], "keys": null}}})",
       true},
      {"hours past the 24th are never looked at",
       R"({"days": {"|2024-05-05": {"by_hour": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,)"
       R"(18,19,20,21,22,23,24,"x"]}}})",
       true},
      {"integers of 18 and 19 digits, names like the known ones",
       R"({"days": {"|2024-05-12": {"clicks": 999999999999999999, "taps": -9223372036854775808,)"
       R"( "counts": -0, "cn": "x", "tapz": [1], "by_hours": {}, "keys": {"A": -999999999999999999}}}})",
       true},
      {"whitespace of every kind, in runs longer than eight",
       "  \t\r\n           {\"days\":\t\r\n            {\"|2024-05-13\":          {\"cm\":"
       "               2,\n\n\n\t\t\t\t\t\t\t\t\t\"clicks\":  1}}}                   ",
       true},
      {"a byte that is not JSON's whitespace after a long run", "{           \f}", false},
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
      {"a clicks count past the range",
       R"({"days": {"|2024-05-11": {"clicks": 9223372036854775808}}})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DayRecord> direct;
    const bool taken = readMonthDays(c.text, direct);
    EXPECT_EQ(taken, c.taken);
    // A declined text is not compared any further. The general reader may throw on it, as it does
    // for a text where a number belongs.
    if (!taken) continue;
    std::optional<std::vector<DayRecord>> general;
    // The result is declared outside because the macro wraps its statement in a block of its own.
    ASSERT_NO_THROW(general = generalRead(c.text));
    ASSERT_TRUE(general.has_value());
    EXPECT_EQ(direct, *general);
  }
  std::vector<DayRecord> direct;
  ASSERT_TRUE(readMonthDays(ours, direct));
  // The steps above only show that the two readers agree. These plain values would also catch a
  // mistake that both of them share.
  ASSERT_EQ(direct.size(), 2u);
  EXPECT_EQ(direct[0].keys.get("\\"), 2);
  EXPECT_EQ(direct[0].profileId, "p_默认");
}

// The forms the direct reader reads in its own fast ways (plain decimals, strings without
// escapes, eight bytes at a time) next to the ones it hands to a full conversion: the values
// are the general reader's to the bit, and written again they give the general reader's text
// (the writer drops some tiny values, so not always the first text).
TEST(MonthFile, NumbersAndStringsRoundTrip) {
  // The amounts mix signs, exponents and lengths: 15 digits next to 16, 17 significant digits in
  // 0.30000000000000004, and 4503599627370497, which is 2^52 + 1. Both zeros are there because
  // they differ only in the sign bit.
  const std::vector<double> amounts = {-0.0,
                                       0.0,
                                       5.0,
                                       -5.0,
                                       0.1,
                                       81.25,
                                       1e-7,
                                       1.5e-300,
                                       123456789012345.0,
                                       1234567890123456.0,
                                       0.30000000000000004,
                                       1e21,
                                       6.02214076e23,
                                       -987654.321,
                                       4503599627370497.0};
  // Lengths around eight bytes matter here: "12345678\"" has its quote as the ninth byte and
  // "1234567\\" its backslash as the eighth. The literal after \x01 is split because the c of
  // "control" is a hex digit and would be drawn into the escape. The last label needs its length
  // of 10, or it would end at the zero byte.
  const std::vector<std::string> labels = {"A",
                                           "LongerThanEight",
                                           "seven\\7",
                                           "quote\"in the middle",
                                           "tab\tand newline\n",
                                           "\x01"
                                           "control",
                                           "Ctrl+Alt+Shift+F12",
                                           "é",
                                           "键盘上的一个键",
                                           "emoji 😀 after eight",
                                           "12345678\"",
                                           "1234567\\",
                                           std::string("nul\0inside", 10)};
  jsonio::Json file = {{"schema", 1}, {"month", "2024-05"}};
  file["days"] = jsonio::Json::object();
  for (size_t i = 0; i < amounts.size(); ++i) {
    // Each amount gets its own day. A zero is put in front up to i = 8, which gives 09, and i = 9
    // gives 10.
    const std::string date = "2024-05-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    DayRecord r{.date = date,
                .counts = amounts[i],
                .cm = amounts[i],
                .wheel = -amounts[i],
                .clicks = int64_t(i) * 1000 - 3,
                .videoCm = amounts[i],
                .profileId = labels[i % labels.size()],
                .ownerId = "owner with a long id"};
    r.byHour[i] = amounts[i];
    // The labels are turned by one place from record to record, so different ones come first and
    // last. The counts run from -4 to 8 and include a zero at k = 4.
    for (size_t k = 0; k < labels.size(); ++k)
      r.keys.add(labels[(k + i) % labels.size()], int64_t(k) - 4);
    file["days"][recordMemberName(r.ownerId, date)] = r.toJson();
  }
  const std::string text = file.dump(2);

  std::vector<DayRecord> direct;
  ASSERT_TRUE(readMonthDays(text, direct));
  const std::optional<std::vector<DayRecord>> general = generalRead(text);
  ASSERT_TRUE(general.has_value());
  ASSERT_EQ(direct, *general);
  jsonio::Json again = {{"schema", 1}, {"month", "2024-05"}};
  again["days"] = jsonio::Json::object();
  // Copied once the empty days object is in place, so both files start out the same and differ
  // only in which reader's records go in.
  jsonio::Json expected = again;
  for (size_t i = 0; i < direct.size(); ++i) {
    SCOPED_TRACE(i);
    const DayRecord& d = direct[i];
    const DayRecord& g = (*general)[i];
    // The comparison above can't see the sign of a zero, since -0.0 == 0.0 is true. The sign bits
    // are therefore compared one by one.
    for (const auto& [ours, theirs] : {std::pair{d.counts, g.counts},
                                       {d.cm, g.cm},
                                       {d.wheel, g.wheel},
                                       {d.videoCm, g.videoCm},
                                       {d.byHour[i], g.byHour[i]}}) {
      EXPECT_EQ(std::signbit(ours), std::signbit(theirs));  // -0.0 stays -0.0
    }
    // The label that was given a count of 0 is included, so zero counts must survive writing and
    // reading.
    EXPECT_EQ(d.keys.size(), labels.size());
    again["days"][recordMemberName(d.ownerId, d.date)] = d.toJson();
    expected["days"][recordMemberName(g.ownerId, g.date)] = g.toJson();
  }
  EXPECT_EQ(again.dump(2), expected.dump(2));

  // Numbers as other writers may give them: exponents, many digits, a minus zero.
  for (const char* number :
       {"-0", "-0.0", "5.0", "1E2", "1.5e-3", "-2.5E+2", "0.1000000000000000055511",
        "123456789012345.6", "999999999999999", "1000000000000000", "0.000000000000001", "00.5"}) {
    SCOPED_TRACE(number);
    // The same number stands in three places: as a real amount, as a count that is cut to an
    // integer, and as an hour. 1.5e-3, for example, is 0.0015 for cm but 0 for clicks.
    const std::string one = std::string(R"({"days": {"|2024-05-01": {"cm": )") + number +
                            R"(, "clicks": )" + number + R"(, "by_hour": [)" + number + "]}}}";
    std::vector<DayRecord> read;
    const bool taken = readMonthDays(one, read);
    const std::optional<std::vector<DayRecord>> expected = generalRead(one);
    // This is stricter than the table of cases above: a number that the general reader accepts may
    // not be declined. "00.5" isn't valid JSON, so both have to refuse it.
    EXPECT_EQ(taken, expected.has_value());
    if (!taken || !expected) continue;
    ASSERT_EQ(read, *expected);
    // "-0" and "-0.0" are equal to 0 for the comparison above, so only the sign bit shows whether
    // the minus was kept.
    EXPECT_EQ(std::signbit(read[0].cm), std::signbit((*expected)[0].cm));
    EXPECT_EQ(std::signbit(read[0].byHour[0]), std::signbit((*expected)[0].byHour[0]));
  }
}

}  // namespace
