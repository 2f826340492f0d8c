// A stand-in for the engine library's token protection: the blob is a fixed marker and
// the bytes XOR 0x5A, so a round trip is easy to check and a changed character fails.
//
// FAKE_SECURE_MODE picks a misbehaviour: "refuse" (both fail), "refuse-protect",
// "bad-utf8" (unprotect answers bytes that are not UTF-8), "grow" (the second call reports
// one byte more than the first). FAKE_SECURE_CALLS names a file that gets one line per call.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "odrix_engine.h"

namespace {

const char kMarker[] = "NIMBRELFAKE1";  // 12 bytes, so every blob is longer than 12
constexpr size_t kMarkerLen = sizeof kMarker - 1;

std::string mode() {
  const char* m = std::getenv("FAKE_SECURE_MODE");
  return m ? m : "";
}

void logCall(const char* what) {
  if (const char* file = std::getenv("FAKE_SECURE_CALLS")) {
    // Binary, so the log reads the same on every system.
    if (FILE* f = std::fopen(file, "ab")) {
      std::fprintf(f, "%s\n", what);
      std::fclose(f);
    }
  }
}

int32_t answer(const std::string& result, uint8_t* out, int32_t cap) {
  int32_t n = int32_t(result.size());
  if (out && cap >= n) std::memcpy(out, result.data(), result.size());
  if (out && mode() == "grow") ++n;
  return n;
}

int b64value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool decodeBase64(const char* text, std::string& out) {
  const size_t len = std::strlen(text);
  if (len % 4 != 0) return false;
  for (size_t i = 0; i < len; i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + size_t(k)];
      if (c == '=' && i + 4 == len && k >= 2) {
        v[k] = 0;
        ++pad;
      } else if (pad > 0 || (v[k] = b64value(c)) < 0) {
        return false;
      }
    }
    const uint32_t bits = uint32_t(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
    out.push_back(char(bits >> 16));
    if (pad < 2) out.push_back(char(bits >> 8 & 0xFF));
    if (pad < 1) out.push_back(char(bits & 0xFF));
  }
  return true;
}

}  // namespace

extern "C" {

ODRIX_API int32_t odrix_secure_protect(const char* plainUtf8, uint8_t* out, int32_t cap) {
  logCall("protect");
  if (!plainUtf8 || !*plainUtf8) return -1;
  const std::string m = mode();
  if (m == "refuse" || m == "refuse-protect") return -1;
  std::string blob(kMarker, kMarkerLen);
  for (const char* p = plainUtf8; *p; ++p) blob.push_back(char(*p ^ 0x5A));
  return answer(blob, out, cap);
}

ODRIX_API int32_t odrix_secure_unprotect(const char* base64, uint8_t* out, int32_t cap) {
  logCall("unprotect");
  if (!base64 || std::strlen(base64) < 16) return -1;
  if (mode() == "refuse") return -1;
  std::string blob;
  if (!decodeBase64(base64, blob) || blob.size() <= kMarkerLen ||
      blob.compare(0, kMarkerLen, kMarker) != 0) {
    return -1;
  }
  std::string plain;
  for (size_t i = kMarkerLen; i < blob.size(); ++i) plain.push_back(char(blob[i] ^ 0x5A));
  if (mode() == "bad-utf8") plain = "\xff\xfe";
  return answer(plain, out, cap);
}

}  // extern "C"
