/*
 * Reads members out of parsed JSON, brings numbers into range, and parses and writes JSON text.
 * The read functions go through member(), which treats null like an absent member: both give the
 * fallback or an empty result, while a value of the wrong kind throws JsonReadError. Text is
 * checked for depth before it is parsed.
 */
#include "data/json_util.h"

#include <cmath>
#include <limits>

#include "core/date_time.h"
#include "core/format.h"
#include "data/json.h"

namespace jsonio {

namespace {

[[noreturn]] void wrongKind(std::string_view key, const char* expected) {
  throw JsonReadError("\"" + std::string(key) + "\" is not " + expected);
}

}  // namespace

// The pointer leads into obj and holds only while obj lives unchanged. A value that is no object
// counts as having no members, so it gives fallbacks and does not throw; requireObject is the
// check for that.
const Json* member(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

void requireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) throw JsonReadError(std::string(what) + " is not a JSON object");
}

bool readBool(const Json& obj, std::string_view key, bool fallback) {
  const Json* v = member(obj, key);
  if (!v) return fallback;
  if (!v->is_boolean()) wrongKind(key, "a boolean");
  return v->get<bool>();
}

std::string readText(const Json& obj, std::string_view key, std::string fallback) {
  const Json* v = member(obj, key);
  if (!v) return fallback;
  if (!v->is_string()) wrongKind(key, "a text");
  return v->get<std::string>();
}

double readDouble(const Json& obj, std::string_view key, double fallback) {
  const Json* v = member(obj, key);
  if (!v) return fallback;
  if (!v->is_number()) wrongKind(key, "a number");
  return v->get<double>();
}

std::optional<double> readOptionalDouble(const Json& obj, std::string_view key) {
  const Json* v = member(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) wrongKind(key, "a number");
  return v->get<double>();
}

int64_t readInt64(const Json& obj, std::string_view key, int64_t fallback) {
  const Json* v = member(obj, key);
  if (!v) return fallback;
  if (!v->is_number()) wrongKind(key, "a number");
  // Fractions are accepted and cut toward zero: 2.9 reads as 2.
  return toInt64(*v);
}

int readInt(const Json& obj, std::string_view key, int fallback) {
  // Goes by way of 64 bits, so 3000000000 becomes the largest int instead of wrapping.
  return clampToInt(readInt64(obj, key, fallback));
}

const Json* readArray(const Json& obj, std::string_view key) {
  const Json* v = member(obj, key);
  if (v && !v->is_array()) wrongKind(key, "an array");
  return v;
}

const Json* readObject(const Json& obj, std::string_view key) {
  const Json* v = member(obj, key);
  if (v && !v->is_object()) wrongKind(key, "an object");
  return v;
}

std::optional<DateTime> readDateTime(const Json& obj, std::string_view key) {
  const Json* v = member(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongKind(key, "a text");
  return DateTime::parseIso8601(v->get_ref<const std::string&>());
}

double toDouble(const Json& number) {
  if (!number.is_number()) throw JsonReadError("value is not a number");
  return number.get<double>();
}

int64_t toInt64(const Json& number) {
  // Must come before the integer test, which is also true for unsigned values: 2^64 - 1 would
  // otherwise turn into -1.
  if (number.is_number_unsigned()) {
    const uint64_t u = number.get<uint64_t>();
    return u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                             : int64_t(u);
  }
  if (number.is_number_integer()) return number.get<int64_t>();
  if (number.is_number_float()) return clampToInt64(number.get<double>());
  throw JsonReadError("value is not a number");
}

int64_t clampToInt64(double x) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(x)) return 0;
  // 2^63 is the first double beyond the range; everything below it converts exactly.
  constexpr double limit = 9223372036854775808.0;
  if (x >= limit) return std::numeric_limits<int64_t>::max();
  if (x <= -limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

int clampToInt(int64_t x) {
  if (x > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (x < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(x);
}

Json jsonNumber(double x) {
  // JSON has no NaN or infinity; the null written instead reads back as a missing member.
  if (!std::isfinite(x)) return Json(nullptr);
  return Json(x);
}

Json jsonRounded(double x, int decimals) { return jsonNumber(roundDecimals(x, decimals)); }

std::string dumpJson(const Json& value) {
  // Non-ASCII text is kept as it is, and bytes that are not UTF-8 become U+FFFD where dump would
  // otherwise throw.
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

// Counts open brackets without recursion and stops at the first one too deep: with a limit of 2,
// [[1]] passes and [[[ does not. Whether brackets match is left to the parser.
bool nestsWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      // Tested first, so that a quote after a backslash does not end the string and expose its
      // brackets to the count.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > maxDepth) return false;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

Json parseJson(std::string_view text) {
  if (!nestsWithin(text)) throw JsonReadError("not valid JSON: nested too deep");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    throw JsonReadError(std::string("not valid JSON: ") + e.what());
  }
}

std::optional<Json> tryParseJson(std::string_view text) {
  if (!nestsWithin(text)) return std::nullopt;
  // Without exceptions a syntax error comes back as a discarded value, which must not be handed on
  // as JSON.
  Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::optional<std::string> scalarText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // The number 12 gives the text 12 and true gives true; null, arrays and objects give nothing.
  if (value.is_number() || value.is_boolean()) return value.dump();
  return std::nullopt;
}

}  // namespace jsonio
