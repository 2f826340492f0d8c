#include "stored_blob.h"

#include <cstring>

namespace odrix {

namespace {

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool isBase64Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t group = 0;
  int inGroup = 0;
  int padding = 0;
  for (const char c : text) {
    if (isBase64Space(c)) continue;
    if (c == '=') {
      // Padding only closes a group of two or three characters.
      if (inGroup + padding < 2 || inGroup + padding >= 4) return std::nullopt;
      ++padding;
      continue;
    }
    if (padding > 0) return std::nullopt;
    const int v = base64Value(c);
    if (v < 0) return std::nullopt;
    group = (group << 6) | static_cast<uint32_t>(v);
    if (++inGroup == 4) {
      out.push_back(static_cast<uint8_t>(group >> 16));
      out.push_back(static_cast<uint8_t>(group >> 8));
      out.push_back(static_cast<uint8_t>(group));
      group = 0;
      inGroup = 0;
    }
  }
  if (padding > 0 && inGroup + padding != 4) return std::nullopt;
  switch (inGroup) {
    case 0:
      break;
    case 1:
      return std::nullopt;  // six bits cannot make a byte
    case 2:
      out.push_back(static_cast<uint8_t>(group >> 4));
      break;
    case 3:
      out.push_back(static_cast<uint8_t>(group >> 10));
      out.push_back(static_cast<uint8_t>(group >> 2));
      break;
  }
  return out;
}

std::optional<std::string_view> tokenToProtect(const char* plainUtf8) {
  if (plainUtf8 == nullptr) return std::nullopt;
  const std::string_view bytes(plainUtf8, std::strlen(plainUtf8));
  if (bytes.empty() || bytes.size() > 64 * 1024 * 1024) return std::nullopt;
  return bytes;
}

std::optional<std::vector<uint8_t>> decodeStoredBlob(const char* base64) {
  if (base64 == nullptr) return std::nullopt;
  const std::string_view text(base64, std::strlen(base64));
  if (text.size() < 16) return std::nullopt;
  auto bytes = decodeBase64(text);
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

}  // namespace odrix
