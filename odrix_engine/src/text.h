// Text and buffer helpers shared by every export that moves text or bytes across the
// library border. Inside the library text is UTF-16; outside it is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odrix {

// Lenient UTF-8 decoding: malformed sequences become U+FFFD. A null pointer is "".
std::u16string utf8ToUtf16(const char* text);
std::u16string utf8ToUtf16(std::string_view text);

// Strict UTF-16 encoding: an unpaired surrogate makes the text unconvertible.
std::optional<std::string> utf16ToUtf8(std::u16string_view text);

// The size-query text protocol: returns the UTF-8 length without terminator and writes
// the bytes plus one NUL only when buf is non-null and cap >= length + 1. An empty text
// writes a single NUL when buf is non-null and cap > 0. An unconvertible text returns 0
// and writes nothing.
int32_t writeText(std::u16string_view text, char* buf, int32_t cap);

// The data protocol for a successful result: returns the length and copies the bytes
// (no terminator) only when out is non-null and cap >= length.
int32_t writeData(const std::vector<uint8_t>& bytes, uint8_t* out, int32_t cap);

// Cuts a text to at most maxUnits UTF-16 units without splitting a surrogate pair.
std::u16string cutUtf16(std::u16string_view text, size_t maxUnits);

}  // namespace odrix
