// Token protection with the Data Protection API, bound to the current Windows user.
#include <windows.h>
#include <dpapi.h>
#include <wincrypt.h>

#include <cstring>
#include <vector>

#include "odrix_engine.h"
#include "stored_blob.h"
#include "text.h"

namespace {

// Copies what the system returned, then wipes and frees its buffer.
std::vector<uint8_t> takeBlob(DATA_BLOB& blob) {
  std::vector<uint8_t> out(blob.pbData, blob.pbData + blob.cbData);
  SecureZeroMemory(blob.pbData, blob.cbData);
  LocalFree(blob.pbData);
  return out;
}

}  // namespace

extern "C" {

ODRIX_API int32_t odrix_secure_protect(const char* plainUtf8, uint8_t* out, int32_t cap) {
  const auto token = odrix::tokenToProtect(plainUtf8);
  if (!token) return -1;
  DATA_BLOB in{static_cast<DWORD>(token->size()), reinterpret_cast<BYTE*>(const_cast<char*>(token->data()))};
  DATA_BLOB sealed{};
  if (!CryptProtectData(&in, L"nimbrel cloud token", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &sealed))
    return -1;
  return odrix::writeData(takeBlob(sealed), out, cap);
}

ODRIX_API int32_t odrix_secure_unprotect(const char* base64, uint8_t* out, int32_t cap) {
  auto blob = odrix::decodeStoredBlob(base64);
  if (!blob || blob->size() > 0x7FFFFFFF) return -1;
  DATA_BLOB in{static_cast<DWORD>(blob->size()), blob->data()};
  DATA_BLOB plain{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain)) return -1;
  std::vector<uint8_t> bytes = takeBlob(plain);
  const int32_t result = odrix::writeData(bytes, out, cap);
  SecureZeroMemory(bytes.data(), bytes.size());
  return result;
}

}
