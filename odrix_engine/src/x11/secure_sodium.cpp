// Token protection on Linux, where there is no Data Protection API: an AEAD seal with a
// random key of the current user, kept in a 0600 file in the user's config home, away
// from the data folder (so a copied data folder carries no key for its token).
//
// Blob: version byte 1, 24-byte nonce, ciphertext with its 16-byte tag. The version
// byte and the token description are bound in as additional data.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "stored_blob.h"
#include "system_service.h"
#include "xdg_config.h"

namespace {

constexpr uint8_t kBlobVersion = 1;
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

using Key = std::array<uint8_t, kKeyBytes>;

struct KeyWiper {
  Key& key;
  ~KeyWiper() { sodium_memzero(key.data(), key.size()); }
};

std::optional<std::string> keyFolder() {
  const auto home = odrix::x11::configHome();
  if (!home) return std::nullopt;
  return *home + "/nimbrel";
}

bool readKey(const std::string& path, Key& key) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  bool ok =
      fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(key.size());
  ok = ok && odrix::x11::readAll(fd, key.data(), key.size());
  close(fd);
  return ok;
}

// Makes the key once: written whole to a private temporary, then linked into place, so
// a second process racing us either wins (and we read its key) or loses.
bool createKey(const std::string& folder, const std::string& path) {
  if (!odrix::x11::makeFolders(folder, 0700)) return false;
  Key key;
  KeyWiper wipe{key};
  randombytes_buf(key.data(), key.size());
  const std::string temp = path + ".new" + std::to_string(getpid());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = odrix::x11::writeAll(fd, key.data(), key.size());
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
  unlink(temp.c_str());
  return ok;
}

bool loadKey(Key& key, bool create) {
  const auto folder = keyFolder();
  if (!folder) return false;
  const std::string path = *folder + "/token.key";
  if (readKey(path, key)) return true;
  if (!create || errno != ENOENT) return false;
  return createKey(*folder, path) && readKey(path, key);
}

std::vector<uint8_t> additionalData() {
  const auto& desc = odrix::kTokenDescription;
  std::vector<uint8_t> ad(1 + desc.size());
  ad[0] = kBlobVersion;
  std::memcpy(ad.data() + 1, desc.data(), desc.size());
  return ad;
}

std::optional<std::vector<uint8_t>> protect(std::string_view token) {
  const size_t len = token.size();
  if (sodium_init() < 0) return std::nullopt;
  Key key;
  KeyWiper wipe{key};
  if (!loadKey(key, true)) return std::nullopt;
  std::vector<uint8_t> blob(1 + kNonceBytes + len + kTagBytes);
  blob[0] = kBlobVersion;
  uint8_t* nonce = blob.data() + 1;
  randombytes_buf(nonce, kNonceBytes);
  const auto ad = additionalData();
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(
          nonce + kNonceBytes, &written, reinterpret_cast<const uint8_t*>(token.data()), len,
          ad.data(), ad.size(), nullptr, nonce, key.data()) != 0)
    return std::nullopt;
  blob.resize(1 + kNonceBytes + written);
  return blob;
}

std::optional<std::vector<uint8_t>> unprotect(std::vector<uint8_t>& blob) {
  if (blob.size() <= 1 + kNonceBytes + kTagBytes || blob[0] != kBlobVersion) return std::nullopt;
  if (sodium_init() < 0) return std::nullopt;
  Key key;
  KeyWiper wipe{key};
  if (!loadKey(key, false)) return std::nullopt;
  const uint8_t* nonce = blob.data() + 1;
  const uint8_t* sealed = nonce + kNonceBytes;
  const size_t sealedLen = blob.size() - 1 - kNonceBytes;
  std::vector<uint8_t> plain(sealedLen - kTagBytes);
  const auto ad = additionalData();
  unsigned long long plainLen = 0;
  const bool ok = crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainLen, nullptr,
                                                             sealed, sealedLen, ad.data(),
                                                             ad.size(), nonce, key.data()) == 0;
  if (!ok || plainLen == 0) {
    sodium_memzero(plain.data(), plain.size());
    return std::nullopt;
  }
  plain.resize(plainLen);
  return plain;
}

constexpr odrix::SecureBackend kBackend{&protect, &unprotect};

[[maybe_unused]] const bool kInstalled = odrix::secureBackendSlot.install(&kBackend);

}  // namespace
