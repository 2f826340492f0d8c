// The cloud token in a form only the same user on the same machine can turn back: the
// engine library's odrix_secure_protect / odrix_secure_unprotect, opened on their own
// (the store reads the token before the engine binding exists).
#pragma once

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

class SecureStore {
 public:
  using SecureFn = int32_t (*)(const char* in, uint8_t* out, int32_t cap);

  SecureStore() = delete;

  // The base64 text of the protected token; none for an empty token, a missing library
  // or a refusal.
  static QCoro::Task<std::optional<std::string>> protect(std::string token);
  // The token a protected form holds; none for an empty text, a missing library or a
  // refusal (another user's blob, damaged text). Throws when the library hands back
  // bytes that are not UTF-8.
  static QCoro::Task<std::optional<std::string>> unprotect(std::string protectedText);

  // The folder the engine library is opened from: the executable's folder unless set.
  // Setting it forgets what was bound (the library itself stays loaded).
  static void setLibraryFolder(const QString& folder);
  static QString libraryFolder();

 private:
  // Tests bind the library through it.
  friend struct SecureStoreProbe;

  static bool _initWindows();
  static std::optional<std::string> _callFfi(SecureFn fn, const std::string& input,
                                             bool protecting);
  static inline void* _library = nullptr;
  static inline SecureFn _protectFn = nullptr;
  static inline SecureFn _unprotectFn = nullptr;
  static inline std::optional<QString> _folder{};
};
