#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/format.h"
#include "data/json_util.h"

namespace {

using jsonio::Json;
using jsonio::JsonReadError;

TEST(FixedText, RoundsExactTiesAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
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
  EXPECT_EQ(fixedText(std::nan(""), 2), "NaN");
  EXPECT_EQ(fixedText(HUGE_VAL, 2), "Infinity");
  EXPECT_EQ(fixedText(-HUGE_VAL, 0), "-Infinity");
}

TEST(FixedText, RoundDecimalsReadsTheTextBack) {
  EXPECT_EQ(roundDecimals(0.125, 2), 0.13);
  EXPECT_EQ(roundDecimals(12.3456, 2), 12.35);
  EXPECT_EQ(roundDecimals(0.04, 1), 0.0);
  EXPECT_TRUE(std::isnan(roundDecimals(std::nan(""), 2)));
}

TEST(JsonRead, AbsentAndNullGiveTheDefault) {
  const Json obj = Json::parse(R"({"n": null})");
  EXPECT_EQ(jsonio::readText(obj, "n", "d"), "d");
  EXPECT_EQ(jsonio::readText(obj, "missing", "d"), "d");
  EXPECT_EQ(jsonio::readBool(obj, "n", true), true);
  EXPECT_EQ(jsonio::readDouble(obj, "n", 1.5), 1.5);
  EXPECT_EQ(jsonio::readInt64(obj, "n", 7), 7);
  EXPECT_FALSE(jsonio::readOptionalDouble(obj, "n").has_value());
  EXPECT_EQ(jsonio::readArray(obj, "n"), nullptr);
  EXPECT_EQ(jsonio::readObject(obj, "n"), nullptr);
  EXPECT_FALSE(jsonio::readDateTime(obj, "n").has_value());
}

TEST(JsonRead, WrongKindFails) {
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
  EXPECT_EQ(jsonio::readInt(obj, "huge", 0), std::numeric_limits<int>::max());
  EXPECT_EQ(jsonio::readInt(obj, "tiny", 0), std::numeric_limits<int>::min());
  EXPECT_EQ(jsonio::readInt(obj, "i", 0), 42);
  EXPECT_EQ(jsonio::readDouble(obj, "i", 0), 42.0);
  EXPECT_EQ(jsonio::clampToInt64(std::nan("")), 0);
  EXPECT_EQ(jsonio::clampToInt64(9223372036854775808.0), kMax);
  EXPECT_EQ(jsonio::clampToInt64(-9223372036854775808.0), kMin);
}

TEST(JsonWrite, FileTextForm) {
  Json obj = Json::object();
  obj["schema"] = 1;
  obj["whole"] = jsonio::jsonNumber(5.0);
  obj["name"] = "默认（未测量）";
  obj["nan"] = jsonio::jsonNumber(std::nan(""));
  obj["inf"] = jsonio::jsonNumber(-HUGE_VAL);
  obj["hours"] = Json::array({jsonio::jsonRounded(0.125, 2), 1});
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
  const Json obj = {{"device", std::string("mouse\xff")}};
  EXPECT_EQ(jsonio::dumpJson(obj), "{\n  \"device\": \"mouse\xef\xbf\xbd\"\n}");
}

TEST(JsonParse, BadTextFails) {
  EXPECT_THROW(jsonio::parseJson("{"), JsonReadError);
  EXPECT_THROW(jsonio::parseJson("NaN"), JsonReadError);
  EXPECT_EQ(jsonio::parseJson(R"({"a": 1})")["a"], 1);
}

TEST(JsonParse, NestingDeeperThanTheBoundIsRefusedBeforeParsing) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string text;
    bool within;
  };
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
    SCOPED_TRACE(c.text.substr(0, 80));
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
  EXPECT_EQ(jsonio::scalarText(Json("安")), "安");
  EXPECT_EQ(jsonio::scalarText(Json(7)), "7");
  EXPECT_EQ(jsonio::scalarText(Json(true)), "true");
  EXPECT_FALSE(jsonio::scalarText(Json(nullptr)));
  EXPECT_FALSE(jsonio::scalarText(Json::array({1})));
  EXPECT_FALSE(jsonio::scalarText(Json::object({{"a", 1}})));
}

}  // namespace
