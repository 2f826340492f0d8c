/*
 * Checks how numbers are rounded to text, how JSON is read, and the exact bytes in which it is
 * written. Parsing refuses text that nests too deeply; readers then fetch single keys, giving a
 * default for an absent or null value and throwing JsonReadError for one of the wrong kind.
 * Written text is compared byte for byte, partly against nlohmann's insertion-ordered type, so a
 * change in order, indentation or number form shows. The last test looks up, erases and copies
 * members in a very large object. The tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/format.h"
#include "data/json.h"
#include "data/json_util.h"

namespace {

using jsonio::Json;
using jsonio::JsonReadError;

// A tie is a value whose binary form lies exactly halfway. 0.125 is 1/8, halfway between 0.12 and
// 0.13, and goes to 0.13; rounding half to even would give 0.12. Negative values mirror this, and
// a carry may add a digit, as in 99.96 to 100.0.
TEST(FixedText, RoundsExactTiesAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Near 321162888342064 neighbouring doubles are 0.0625 apart, so adding a tiny amount before
  // rounding would be lost. The tie at .1875 has to be settled on the exact decimal digits, giving
  // .188.
  const Case cases[] = {
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {3.5, 0, "4"},
      {0.125, 2, "0.13"},
      {-0.125, 2, "-0.13"},
      {0.375, 2, "0.38"},
      {1.5, 0, "2"},
      {12.3456, 2, "12.35"},
      {0.04, 1, "0.0"},
      {42.5, 1, "42.5"},
      {99.96, 1, "100.0"},
      {0.0, 1, "0.0"},
      // Not exact ties: the binary value decides (2.675 is stored just below).
      {2.675, 2, "2.67"},
      {1.005, 2, "1.00"},
      {0.1, 3, "0.100"},
      {1e21, 1, "1000000000000000000000.0"},
      // Ties where one step of the float is coarser than the last kept digit, and carries.
      {321162888342064.1875, 3, "321162888342064.188"},
      {4503599627370495.5, 0, "4503599627370496"},
      {-9.995, 2, "-9.99"},
      {9.5, 0, "10"},
      {-99.5, 0, "-100"},
      {0.5, 0, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fixedText(c.value, c.decimals), c.text);
  }
  // Values that are not finite become words, whatever the number of decimals.
  EXPECT_EQ(fixedText(std::nan(""), 2), "NaN");
  EXPECT_EQ(fixedText(HUGE_VAL, 2), "Infinity");
  EXPECT_EQ(fixedText(-HUGE_VAL, 0), "-Infinity");
}

TEST(FixedText, RoundDecimalsReadsTheTextBack) {
  // Exact comparison is right here: the result is the double read from the text "0.13", the same
  // one the literal gives.
  EXPECT_EQ(roundDecimals(0.125, 2), 0.13);
  EXPECT_EQ(roundDecimals(12.3456, 2), 12.35);
  EXPECT_EQ(roundDecimals(0.04, 1), 0.0);
  EXPECT_TRUE(std::isnan(roundDecimals(std::nan(""), 2)));
}

TEST(JsonRead, AbsentAndNullGiveTheDefault) {
  // "n" is present but null and "missing" is absent; both must end in the default.
  const Json obj = Json::parse(R"({"n": null})");
  EXPECT_EQ(jsonio::readText(obj, "n", "d"), "d");
  EXPECT_EQ(jsonio::readText(obj, "missing", "d"), "d");
  EXPECT_EQ(jsonio::readBool(obj, "n", true), true);
  EXPECT_EQ(jsonio::readDouble(obj, "n", 1.5), 1.5);
  EXPECT_EQ(jsonio::readInt64(obj, "n", 7), 7);
  EXPECT_FALSE(jsonio::readOptionalDouble(obj, "n").has_value());
  // Containers take no default: absence is a null pointer, which a caller has to test before use.
  EXPECT_EQ(jsonio::readArray(obj, "n"), nullptr);
  EXPECT_EQ(jsonio::readObject(obj, "n"), nullptr);
  EXPECT_FALSE(jsonio::readDateTime(obj, "n").has_value());
}

TEST(JsonRead, WrongKindFails) {
  // Nothing is converted between kinds: 1 is not a bool, true is not a number, and an array does
  // not pass for an object.
  const Json obj = Json::parse(R"({"t": "x", "n": 1, "b": true, "a": [], "o": {}})");
  EXPECT_THROW(jsonio::readBool(obj, "t", false), JsonReadError);
  EXPECT_THROW(jsonio::readBool(obj, "n", false), JsonReadError);
  EXPECT_THROW(jsonio::readText(obj, "n", ""), JsonReadError);
  EXPECT_THROW(jsonio::readDouble(obj, "t", 0), JsonReadError);
  EXPECT_THROW(jsonio::readDouble(obj, "b", 0), JsonReadError);
  EXPECT_THROW(jsonio::readInt64(obj, "a", 0), JsonReadError);
  EXPECT_THROW(jsonio::readArray(obj, "o"), JsonReadError);
  EXPECT_THROW(jsonio::readObject(obj, "a"), JsonReadError);
  EXPECT_THROW(jsonio::readDateTime(obj, "n"), JsonReadError);
  EXPECT_THROW(jsonio::requireObject(Json::array(), "x"), JsonReadError);
}

TEST(JsonRead, IntegersDropTheFractionAndClamp) {
  // "big" is 2^64 - 1, which the parser keeps as an unsigned number; a plain cast to int64_t would
  // turn it into -1 instead of the maximum. Fractions are cut toward zero, so -3.7 gives -3.
  const Json obj = Json::parse(
      R"({"f": 3.7, "neg": -3.7, "huge": 1e300, "tiny": -1e300, "big": 18446744073709551615,
          "edge": 9223372036854775807, "i": 42})");
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(jsonio::readInt64(obj, "f", 0), 3);
  EXPECT_EQ(jsonio::readInt64(obj, "neg", 0), -3);
  EXPECT_EQ(jsonio::readInt64(obj, "huge", 0), kMax);
  EXPECT_EQ(jsonio::readInt64(obj, "tiny", 0), kMin);
  EXPECT_EQ(jsonio::readInt64(obj, "big", 0), kMax);
  EXPECT_EQ(jsonio::readInt64(obj, "edge", 0), kMax);
  // Clamped to the range of int itself. Cutting the int64_t maximum down to its low 32 bits would
  // give -1.
  EXPECT_EQ(jsonio::readInt(obj, "huge", 0), std::numeric_limits<int>::max());
  EXPECT_EQ(jsonio::readInt(obj, "tiny", 0), std::numeric_limits<int>::min());
  EXPECT_EQ(jsonio::readInt(obj, "i", 0), 42);
  EXPECT_EQ(jsonio::readDouble(obj, "i", 0), 42.0);
  EXPECT_EQ(jsonio::clampToInt64(std::nan("")), 0);
  // This is 2^63, one more than kMax, and kMax itself rounds up to it as a double. The bound must
  // therefore catch equality, because casting 2^63 to int64_t is undefined. -2^63 is exactly kMin
  // and fits.
  EXPECT_EQ(jsonio::clampToInt64(9223372036854775808.0), kMax);
  EXPECT_EQ(jsonio::clampToInt64(-9223372036854775808.0), kMin);
}

TEST(JsonWrite, FileTextForm) {
  Json obj = Json::object();
  obj["schema"] = 1;
  obj["whole"] = jsonio::jsonNumber(5.0);
  obj["name"] = "默认（未测量）";
  // JSON has no form for NaN or infinity, so jsonNumber() turns them into null, which the readers
  // treat as absent.
  obj["nan"] = jsonio::jsonNumber(std::nan(""));
  obj["inf"] = jsonio::jsonNumber(-HUGE_VAL);
  obj["hours"] = Json::array({jsonio::jsonRounded(0.125, 2), 1});
  // Fixes the whole layout: keys in the order they were set, two blanks per level, non-ASCII text
  // left unescaped, 5.0 keeping its fraction while the integer 1 has none, and no line break at
  // the end.
  EXPECT_EQ(jsonio::dumpJson(obj),
            "{\n"
            "  \"schema\": 1,\n"
            "  \"whole\": 5.0,\n"
            "  \"name\": \"默认（未测量）\",\n"
            "  \"nan\": null,\n"
            "  \"inf\": null,\n"
            "  \"hours\": [\n"
            "    0.13,\n"
            "    1\n"
            "  ]\n"
            "}");
}

TEST(JsonWrite, EmptyContainersStayOnTheirLine) {
  const Json obj = {{"days", Json::object()}, {"samples", Json::array()}};
  EXPECT_EQ(jsonio::dumpJson(obj), "{\n  \"days\": {},\n  \"samples\": []\n}");
}

TEST(JsonWrite, InvalidUtf8IsReplacedNotFatal) {
  // The byte FF cannot occur in UTF-8, and nlohmann's default is to throw on it when writing. Here
  // it becomes U+FFFD, the bytes EF BF BD, and the rest of the text is kept.
  const Json obj = {{"device", std::string("mouse\xff")}};
  EXPECT_EQ(jsonio::dumpJson(obj), "{\n  \"device\": \"mouse\xef\xbf\xbd\"\n}");
}

TEST(JsonParse, BadTextFails) {
  EXPECT_THROW(jsonio::parseJson("{"), JsonReadError);
  EXPECT_THROW(jsonio::parseJson("NaN"), JsonReadError);
  EXPECT_EQ(jsonio::parseJson(R"({"a": 1})")["a"], 1);
}

TEST(JsonParse, NestingDeeperThanTheBoundIsRefusedBeforeParsing) {
  // nested(3) gives "[[[]]]": valid JSON of exactly that depth.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string text;
    bool within;
  };
  // The bound is inclusive, and objects count like arrays, so one object around kMaxJsonDepth
  // arrays is too deep. In the last text case the string holds an escaped backslash, so the next
  // quote does close it and the brackets after it count.
  const Case cases[] = {
      {nested(jsonio::kMaxJsonDepth), true},
      {nested(jsonio::kMaxJsonDepth + 1), false},
      {nested(150'000), false},
      {"{\"a\":" + nested(jsonio::kMaxJsonDepth) + "}", false},
      // Brackets inside texts, also after an escaped quote, are not nesting.
      {"[\"" + std::string(200, '[') + "\"]", true},
      {"[\"\\\"" + std::string(200, '{') + "\"]", true},
      {"[\"\\\\\"," + nested(jsonio::kMaxJsonDepth) + "]", false},
      // Deep nesting that is not JSON is refused too, not half parsed.
      {std::string(100'000, '['), false},
  };
  for (const Case& c : cases) {
    // Shortened because some of these texts run to 300,000 characters.
    SCOPED_TRACE(c.text.substr(0, 80));
    // The check, the optional parse and the throwing parse must agree. One flag serves for the
    // three because each text within the bound is also valid JSON.
    EXPECT_EQ(jsonio::nestsWithin(c.text), c.within);
    EXPECT_EQ(jsonio::tryParseJson(c.text).has_value(), c.within);
    if (c.within) {
      EXPECT_NO_THROW(jsonio::parseJson(c.text));
    } else {
      EXPECT_THROW(jsonio::parseJson(c.text), JsonReadError);
    }
  }
}

TEST(JsonRead, ScalarTextNeverWritesOutAContainer) {
  // A text comes back without JSON quotes. Null gives no value at all rather than the word "null".
  EXPECT_EQ(jsonio::scalarText(Json("安")), "安");
  EXPECT_EQ(jsonio::scalarText(Json(7)), "7");
  EXPECT_EQ(jsonio::scalarText(Json(true)), "true");
  EXPECT_FALSE(jsonio::scalarText(Json(nullptr)));
  EXPECT_FALSE(jsonio::scalarText(Json::array({1})));
  EXPECT_FALSE(jsonio::scalarText(Json::object({{"a", 1}})));
}

}  // namespace

namespace {

// The same text through nlohmann's own insertion-ordered value: what the files were
// written with before, the yardstick for order and bytes.
std::string asOrderedJson(const std::string& text) {
  // Two blanks of indentation, no ASCII escaping and replacement of bad UTF-8: the form that
  // dumpJson() has to match.
  return nlohmann::ordered_json::parse(text).dump(2, ' ', false,
                                                  nlohmann::ordered_json::error_handler_t::replace);
}

TEST(JsonObject, KeepsTheOrderAndBytesOfInsertionOrderedJson) {
  // 17 and 40 share no factor, so (i * 17) % 40 gives each key once and out of order: k0, k17,
  // k34, k11 and so on. Sorting by name or number would show.
  std::string wide = "{";
  for (int i = 0; i < 40; ++i)
    wide += (i ? ",\"k" : "\"k") + std::to_string((i * 17) % 40) + "\":" + std::to_string(i);
  wide += "}";
  const std::vector<std::string> texts = {
      R"({"schema": 1, "month": "2026-12", "days": {"|2026-12-02": {"cm": 2.0}, "|2026-12-01": {}}})",
      // A repeated key keeps its first place and its last value.
      R"({"b": 1, "a": 2, "b": 3, "c": {"z": 1, "y": [1, {"x": null}]}})",
      wide,
      R"({"k1": 1, "k2": 2, "k3": 3, "k4": 4, "k5": 5, "k6": 6, "k7": 7, "k8": 8, "k9": 9, "k1": 0})",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(jsonio::dumpJson(jsonio::parseJson(text)), asOrderedJson(text)) << text;
  }
}

// 100,000 members, as a hostile service may answer (under the 1 MB cap): read, then every
// member found, then some taken out and the rest still found where they were.
TEST(JsonObject, AHundredThousandMembersAreReadAndFoundByHash) {
  constexpr int n = 100000;
  std::string text = "{";
  for (int i = 0; i < n; ++i)
    text += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i);
  text += "}";
  Json answer = jsonio::parseJson(text);
  ASSERT_EQ(answer.size(), size_t(n));
  // Scanning from the front for each key would take about 5,000,000,000 comparisons in total, so
  // this loop is practical only with an index. The checks are fatal, to stop at the first miss and
  // never read through a null pointer.
  for (int i = 0; i < n; ++i) {
    const Json* v = jsonio::member(answer, std::to_string(i));
    ASSERT_NE(v, nullptr) << i;
    ASSERT_EQ(v->get<int>(), i);
  }
  // Takes out 0, 1000, up to 99000, which is 100 members and leaves 99,900. Six of them stood at
  // or before "5000", so "5001" is found only if the index follows the shift. "0" is gone too,
  // which makes "1" the first key.
  for (int i = 0; i < n; i += 1000) answer.erase(std::to_string(i));
  EXPECT_EQ(answer.size(), size_t(n - n / 1000));
  EXPECT_EQ(jsonio::member(answer, "5000"), nullptr);
  EXPECT_EQ(answer.at("5001").get<int>(), 5001);
  EXPECT_EQ(answer.begin().key(), "1");
  // A copy finds its members by its own index.
  const Json copy = answer;
  EXPECT_EQ(copy.find("77777")->get<int>(), 77777);
  // The erased member stays absent in the copy as well.
  EXPECT_EQ(copy.count("5000"), 0u);
}

}  // namespace
