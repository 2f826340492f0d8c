// Token protection with the Data Protection API, bound to the current Windows user.
#include <windows.h>
#include <dpapi.h>
#include <wincrypt.h>

#include <cstring>
#include <vector>

#include "system_service.h"

namespace {

// Copies what the system returned, then wipes and frees its buffer.
std::vector<uint8_t> takeBlob(DATA_BLOB& blob) {
  std::vector<uint8_t> out(blob.pbData, blob.pbData + blob.cbData);
  // Wiped before LocalFree, since after unprotect this buffer holds the token in the clear;
  // SecureZeroMemory is not optimised away as a plain memset could be.
  SecureZeroMemory(blob.pbData, blob.cbData);
  LocalFree(blob.pbData);
  return out;
}

std::optional<std::vector<uint8_t>> protect(std::string_view token) {
  // DATA_BLOB has no const pointer, hence the cast; the input is only read.
  DATA_BLOB in{static_cast<DWORD>(token.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(token.data()))};
  DATA_BLOB sealed{};
  // With UI forbidden, a call that would need a prompt fails instead, and the caller gets nullopt.
  if (!CryptProtectData(&in, L"nimbrel cloud token", nullptr, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN, &sealed))
    return std::nullopt;
  return takeBlob(sealed);
}

std::optional<std::vector<uint8_t>> unprotect(std::vector<uint8_t>& blob) {
  // cbData is a 32-bit DWORD, so a larger size would be cut by the cast below.
  if (blob.size() > 0x7FFFFFFF) return std::nullopt;
  DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
  DATA_BLOB plain{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &plain))
    return std::nullopt;
  return takeBlob(plain);
}

constexpr odrix::SecureBackend kBackend{&protect, &unprotect};

[[maybe_unused]] const bool kInstalled = odrix::secureBackendSlot.install(&kBackend);

}  // namespace
