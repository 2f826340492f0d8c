#include "data/secure_store.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringDecoder>
#include <stdexcept>
#include <vector>

namespace {

// A protected token is a few hundred bytes; a size answer beyond this is not trusted
// with an allocation.
constexpr int32_t kMaxBlobBytes = 1 << 20;

}  // namespace

QString SecureStore::libraryFileName() {
#if defined(_WIN32)
  return QStringLiteral("odrix_engine.dll");
#else
  return QStringLiteral("libodrix_engine.so");
#endif
}

void SecureStore::setLibraryFolder(const QString& folder) {
  _folder = folder;
  delete _library;  // the object only: the library itself stays loaded
  _library = nullptr;
  _protectFn = nullptr;
  _unprotectFn = nullptr;
}

QString SecureStore::libraryFolder() {
  if (_folder) return *_folder;
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return {};
}

bool SecureStore::_initWindows() {
  if (_protectFn && _unprotectFn) return true;
  if (!_library) {
    const QString folder = libraryFolder();
    // Only an absolute path: a bare name would let the loader search elsewhere.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return false;
    auto* lib = new QLibrary(QDir(folder).absoluteFilePath(libraryFileName()));
    if (!lib->load()) {
      delete lib;
      return false;
    }
    _library = lib;
  }
  if (!_protectFn) {
    _protectFn = reinterpret_cast<SecureFn>(_library->resolve("odrix_secure_protect"));
  }
  if (!_unprotectFn) {
    _unprotectFn = reinterpret_cast<SecureFn>(_library->resolve("odrix_secure_unprotect"));
  }
  return _protectFn && _unprotectFn;
}

std::optional<std::string> SecureStore::_callFfi(SecureFn fn, const std::string& input,
                                                 bool protecting) {
  // Both buffers are owned here, so they are released on every path.
  const std::string in = input;  // c_str() gives the terminating zero
  const int32_t n = fn(in.c_str(), nullptr, 0);
  if (n <= 0 || n > kMaxBlobBytes) return std::nullopt;
  std::vector<uint8_t> out(static_cast<size_t>(n), 0);
  const int32_t m = fn(in.c_str(), out.data(), n);
  // A second answer larger than the buffer means nothing was written into it.
  if (m < 1 || m > n) return std::nullopt;
  const QByteArray bytes(reinterpret_cast<const char*>(out.data()), m);
  std::fill(out.begin(), out.end(), uint8_t{0});
  if (protecting) return bytes.toBase64().toStdString();
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw std::runtime_error("解出的登录凭据不是有效的 UTF-8 文本");
  return text.toStdString();
}

QCoro::Task<std::optional<std::string>> SecureStore::protect(std::string token) {
  if (token.empty()) co_return std::nullopt;
  if (!_initWindows()) co_return std::nullopt;
  co_return _callFfi(_protectFn, token, true);
}

QCoro::Task<std::optional<std::string>> SecureStore::unprotect(std::string protectedText) {
  if (protectedText.empty()) co_return std::nullopt;
  if (!_initWindows()) co_return std::nullopt;
  co_return _callFfi(_unprotectFn, protectedText, false);
}
