// Opening the engine library and reading its sized answers: shared by the binding and by
// the token protection, which opens the library before the binding exists.
#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace engine_library {

// The engine library's file name on this system.
QString fileName();

// The library opened from folder by absolute path only (a relative or empty folder is
// refused, so the system never searches for it). handle is null and error says why
// when it cannot be opened.
struct Opened {
  void* handle = nullptr;
  std::string error;
};
Opened open(const QString& folder);

void* symbol(void* handle, const char* name);

// Answers of the library are short (an error line, a device name, a protected token); a
// size beyond this is treated as no answer rather than trusted with an allocation.
constexpr int32_t kMaxAnswerBytes = 1 << 20;

// How the library sizes an answer.
enum class Sized {
  // A zero-terminated text: the size leaves out the zero, the buffer gets one more byte,
  // and the text ends at the first zero.
  Text,
  // Bytes: the second call answers how many it wrote, at most the buffer's size.
  Bytes,
};

// The size-query protocol: call(nullptr, 0) answers the size, then call(buffer, capacity)
// fills a zero-filled buffer owned here. None for a size below 1 or beyond the limit, or a
// second answer that does not fit. The buffer is wiped before it is freed (it may hold a
// secret).
template <typename Call>
std::optional<QByteArray> readSized(Call call, Sized kind) {
  const int32_t n = call(nullptr, 0);
  if (n < 1 || n > kMaxAnswerBytes) return std::nullopt;
  const size_t capacity = static_cast<size_t>(n) + (kind == Sized::Text ? 1 : 0);
  std::vector<uint8_t> buffer(capacity, 0);
  const int32_t m = call(buffer.data(), static_cast<int32_t>(capacity));
  std::optional<QByteArray> out;
  if (kind == Sized::Text) {
    const auto end = std::find(buffer.begin(), buffer.end(), uint8_t{0});
    out = QByteArray(reinterpret_cast<const char*>(buffer.data()), end - buffer.begin());
  } else if (m >= 1 && m <= n) {
    out = QByteArray(reinterpret_cast<const char*>(buffer.data()), m);
  }
  std::fill(buffer.begin(), buffer.end(), uint8_t{0});
  return out;
}

}  // namespace engine_library
