// Rules shared by both platform layers for the token exports: the stored form of a
// protected token is base64 text, and the checks made before anything is decrypted.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace odrix {

// Standard base64 (A-Z a-z 0-9 + /). Spaces, tabs, CR and LF are skipped, as stored
// files may wrap lines. Padding is optional but, when present, must close the last
// group and only whitespace may follow it. Anything else makes the text undecodable.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);

// The stored text of a protected token decoded for unprotection: none for a null text,
// fewer than 16 characters, undecodable base64 or an empty result.
std::optional<std::vector<uint8_t>> decodeStoredBlob(const char* base64);

// The bytes of a token to protect, up to its NUL; none for a null or empty text.
std::optional<std::string_view> tokenToProtect(const char* plainUtf8);

// The data description bound into every protected blob.
inline constexpr std::string_view kTokenDescription = "nimbrel cloud token";

}  // namespace odrix
