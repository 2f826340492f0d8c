/*
 * Turns the cloud token into protected base64 text and back through two functions of the engine
 * library. Both directions first make sure the library is open and bound, then share one call path
 * that differs only in how the answer is read. The handle and the function pointers are static, so
 * they serve all callers until the folder is set again.
 */
#include "data/secure_store.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QStringDecoder>
#include <stdexcept>
#include <vector>

#include "core/errors.h"
#include "core/executable_folder.h"
#include "engine/engine_library.h"

void SecureStore::setLibraryFolder(const QString& folder) {
  _folder = folder;
  _library = nullptr;  // forgotten, not unloaded: a call in flight may still use it
  _protectFn = nullptr;
  _unprotectFn = nullptr;
}

QString SecureStore::libraryFolder() {
  if (_folder) return *_folder;
  return executableFolder();
}

bool SecureStore::_initWindows() {
  if (_protectFn && _unprotectFn) return true;
  if (!_library) {
    // By absolute path only: a bare name would let the loader search elsewhere.
    _library = engine_library::open(libraryFolder()).handle;
    // A failure is not remembered: the next call tries to open the library again.
    if (!_library) return false;
  }
  const auto bind = [](const char* name) {
    return reinterpret_cast<SecureFn>(engine_library::symbol(_library, name));
  };
  // Each pointer is looked up only while missing, so a half-bound library keeps what it found.
  if (!_protectFn) _protectFn = bind("odrix_secure_protect");
  if (!_unprotectFn) _unprotectFn = bind("odrix_secure_unprotect");
  return _protectFn && _unprotectFn;
}

std::optional<std::string> SecureStore::_callFfi(SecureFn fn, const std::string& input,
                                                 bool protecting) {
  const std::string in = input;  // c_str() gives the terminating zero
  const std::optional<QByteArray> answer =
      engine_library::readSized([&](uint8_t* out, int32_t cap) { return fn(in.c_str(), out, cap); },
                                engine_library::Sized::Bytes);
  if (!answer) return std::nullopt;
  const QByteArray& bytes = *answer;
  // Protected bytes need not be text, hence base64; unprotect passes that text to the library
  // undecoded.
  if (protecting) return bytes.toBase64().toStdString();
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError())
    throw InternalError(QStringLiteral("解出的登录凭据不是有效的 UTF-8 文本"));
  return text.toStdString();
}

QCoro::Task<std::optional<std::string>> SecureStore::protect(std::string token) {
  // Checked first, so an empty token never loads the library.
  if (token.empty()) co_return std::nullopt;
  if (!_initWindows()) co_return std::nullopt;
  co_return _callFfi(_protectFn, token, true);
}

QCoro::Task<std::optional<std::string>> SecureStore::unprotect(std::string protectedText) {
  if (protectedText.empty()) co_return std::nullopt;
  if (!_initWindows()) co_return std::nullopt;
  co_return _callFfi(_unprotectFn, protectedText, false);
}
