// Presses per key label (KeyCounts), held as one run of bytes.
#include <cstring>

#include "data/models.h"
#include "data/saturating.h"

// Each entry: the label's length in one byte (255: four more bytes give it), the label's
// bytes, then its count zigzagged into seven-bit groups, low first, the high bit saying
// another follows: most counts take two bytes.

namespace {

constexpr unsigned char kLongLabel = 255;

size_t labelLength(const char*& p) {
  const unsigned char first = static_cast<unsigned char>(*p++);
  if (first != kLongLabel) return first;
  uint32_t n = 0;
  std::memcpy(&n, p, sizeof n);
  p += sizeof n;
  return n;
}

size_t headerSize(std::string_view label) {
  return label.size() < kLongLabel ? 1 : 1 + sizeof(uint32_t);
}

uint64_t zigzag(int64_t n) { return (uint64_t(n) << 1) ^ uint64_t(n >> 63); }
int64_t unzigzag(uint64_t u) { return int64_t(u >> 1) ^ -int64_t(u & 1); }

size_t countSize(int64_t n) {
  size_t bytes = 1;
  for (uint64_t u = zigzag(n); u >= 0x80; u >>= 7) ++bytes;
  return bytes;
}

// Writes n at out (countSize(n) bytes).
void putCount(char* out, int64_t n) {
  uint64_t u = zigzag(n);
  for (; u >= 0x80; u >>= 7) *out++ = static_cast<char>((u & 0x7F) | 0x80);
  *out = static_cast<char>(u);
}

int64_t readCount(const char*& p) {
  uint64_t u = 0;
  for (int shift = 0;; shift += 7) {
    const unsigned char b = static_cast<unsigned char>(*p++);
    u |= uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  return unzigzag(u);
}

}  // namespace

size_t KeyCounts::entrySize(std::string_view label, int64_t n) {
  return headerSize(label) + label.size() + countSize(n);
}

KeyCounts::Entry KeyCounts::Iterator::operator*() const {
  const char* p = _p;
  const size_t n = labelLength(p);
  const char* countAt = p + n;
  return {std::string_view(p, n), readCount(countAt)};
}

KeyCounts::Iterator& KeyCounts::Iterator::operator++() {
  const size_t n = labelLength(_p);
  _p += n;
  readCount(_p);
  return *this;
}

KeyCounts::KeyCounts(std::initializer_list<Entry> entries) {
  for (const auto& [label, n] : entries) add(label, n);
}

size_t KeyCounts::_countAt(std::string_view label) const {
  const char* const begin = _bytes.data();
  const char* const end = begin + _bytes.size();
  for (const char* p = begin; p < end;) {
    const size_t n = labelLength(p);
    if (n == label.size() && std::memcmp(p, label.data(), n) == 0) return size_t(p + n - begin);
    p += n;
    readCount(p);
  }
  return std::string::npos;
}

namespace {

// Writes one entry at out; returns where the next begins.
char* putEntry(char* out, std::string_view label, int64_t n) {
  if (label.size() < kLongLabel) {
    *out++ = static_cast<char>(label.size());
  } else {
    *out++ = static_cast<char>(kLongLabel);
    const uint32_t size = uint32_t(label.size());
    std::memcpy(out, &size, sizeof size);
    out += sizeof size;
  }
  std::memcpy(out, label.data(), label.size());
  out += label.size();
  uint64_t u = zigzag(n);
  for (; u >= 0x80; u >>= 7) *out++ = static_cast<char>((u & 0x7F) | 0x80);
  *out++ = static_cast<char>(u);
  return out;
}

}  // namespace

void KeyCounts::appendNew(std::string_view label, int64_t n) {
  const size_t at = _bytes.size();
  _bytes.resize(at + entrySize(label, n));
  putEntry(_bytes.data() + at, label, n);
  ++_count;
}

void KeyCounts::appendNew(const Entry* entries, size_t n) {
  size_t bytes = 0;
  for (size_t i = 0; i < n; ++i) bytes += entrySize(entries[i].first, entries[i].second);
  const size_t at = _bytes.size();
  _bytes.resize(at + bytes);
  char* out = _bytes.data() + at;
  for (size_t i = 0; i < n; ++i) out = putEntry(out, entries[i].first, entries[i].second);
  _count += uint32_t(n);
}

void KeyCounts::add(std::string_view label, int64_t n) {
  const size_t at = _countAt(label);
  if (at == std::string::npos) {
    appendNew(label, n);
    return;
  }
  const char* p = _bytes.data() + at;
  const int64_t count = saturatingAdd(readCount(p), n);
  const size_t oldSize = size_t(p - (_bytes.data() + at)), newSize = countSize(count);
  if (newSize != oldSize) _bytes.replace(at, oldSize, newSize, '\0');
  putCount(_bytes.data() + at, count);
}

int64_t KeyCounts::get(std::string_view label) const {
  const size_t at = _countAt(label);
  if (at == std::string::npos) return 0;
  const char* p = _bytes.data() + at;
  return readCount(p);
}

bool KeyCounts::contains(std::string_view label) const {
  return _countAt(label) != std::string::npos;
}
