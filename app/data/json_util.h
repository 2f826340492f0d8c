// Reading and writing the JSON of the data folder, the backups and the cloud bodies.
//
// Reading is strict about kinds and lenient about presence: a key that is absent or null
// takes the caller's default, a value of the wrong kind throws JsonReadError (the caller
// decides what that costs: a whole file, the rest of a month, a backup). Numbers meant as
// integers drop their fraction and are clamped to the target's range first, so no value
// in a file can overflow a conversion.
//
// Writing: two-space indentation, non-ASCII unescaped, no final newline, floats in
// shortest form with ".0" when whole; `jsonNumber` writes null for NaN and infinities
// (JSON cannot hold them; every reader here takes null as the default).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/errors.h"
#include "data/json_fwd.h"

namespace jsonio {

// A value of the wrong kind, or text that is not JSON.
using JsonReadError = InternalError;

// The member under key, or nullptr when it is absent or null. obj must be an object.
const Json* member(const Json& obj, std::string_view key);

// Throws unless value is a JSON object; `what` names it in the message.
void requireObject(const Json& value, std::string_view what);

bool readBool(const Json& obj, std::string_view key, bool fallback);
std::string readText(const Json& obj, std::string_view key, std::string fallback);
// Any number, integer or not, as a float.
double readDouble(const Json& obj, std::string_view key, double fallback);
std::optional<double> readOptionalDouble(const Json& obj, std::string_view key);
// Any number, the fraction dropped, clamped to the range of the result type.
int64_t readInt64(const Json& obj, std::string_view key, int64_t fallback);
int readInt(const Json& obj, std::string_view key, int fallback);
// The array or object under key, nullptr when absent or null; throws for another kind.
const Json* readArray(const Json& obj, std::string_view key);
const Json* readObject(const Json& obj, std::string_view key);
// A text parsed as ISO-8601 date-time: none when absent, null or not a date-time.
std::optional<DateTime> readDateTime(const Json& obj, std::string_view key);

// Conversions of one value; they throw JsonReadError when the value is not a number.
double toDouble(const Json& number);
int64_t toInt64(const Json& number);

// x with its fraction dropped, clamped to the int64 range; NaN gives 0.
int64_t clampToInt64(double x);
int clampToInt(int64_t x);

// A float for writing: null for NaN and infinities.
Json jsonNumber(double x);
// The float rounded to `decimals` digits, ties away from zero (see roundDecimals).
Json jsonRounded(double x, int decimals);

// The file text of a value: two-space indentation, non-ASCII characters as they are
// (invalid UTF-8 replaced, never a failed write), no final newline.
std::string dumpJson(const Json& value);

// How deep arrays and objects may nest in anything the program reads. Our own files and
// the service's answers hold a few levels; the bound keeps every recursive walk of a value
// (writing, copying, comparing, freeing) far from the end of the stack.
inline constexpr int kMaxJsonDepth = 64;

// Whether the arrays and objects of text nest no deeper than maxDepth. Brackets inside
// strings do not count; text that is not JSON is judged up to where it stops being JSON.
bool nestsWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// Parses JSON text; throws JsonReadError when it is not JSON or nests deeper than
// kMaxJsonDepth (checked before anything is built).
Json parseJson(std::string_view text);
// The same without throwing: none when the text is not JSON or nests too deep.
std::optional<Json> tryParseJson(std::string_view text);

// A scalar as text: a text as it is, a number or a boolean as its JSON form. Arrays,
// objects and null give none; they are never written out to be shown.
std::optional<std::string> scalarText(const Json& value);

}  // namespace jsonio
