// The exports of the window, autostart and token-protection families.
#include "odrix_engine.h"
#include "stored_blob.h"
#include "system_service.h"
#include "text.h"

namespace odrix {

constinit BackendSlot<WindowBackend> windowBackendSlot;
constinit BackendSlot<AutostartBackend> autostartBackendSlot;
constinit BackendSlot<SecureBackend> secureBackendSlot;

namespace {

// Plain bytes are overwritten before their memory goes back.
void wipe(std::vector<uint8_t>& bytes) {
  volatile uint8_t* p = bytes.data();
  for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

}  // namespace

}  // namespace odrix

using odrix::autostartBackendSlot;
using odrix::secureBackendSlot;
using odrix::windowBackendSlot;

extern "C" {

ODRIX_API void odrix_window_show(void) {
  if (const auto* b = windowBackendSlot.get()) b->show();
}

ODRIX_API void odrix_window_hide(void) {
  if (const auto* b = windowBackendSlot.get()) b->hide();
}

ODRIX_API int32_t odrix_window_is_visible(void) {
  const auto* b = windowBackendSlot.get();
  return b != nullptr && b->isVisible() ? 1 : 0;
}

ODRIX_API void odrix_ime_set_enabled(int32_t on) {
  if (const auto* b = windowBackendSlot.get()) b->setImeEnabled(on != 0);
}

ODRIX_API void odrix_mica_set_enabled(int32_t enable, int32_t dark) {
  if (const auto* b = windowBackendSlot.get()) b->setMica(enable != 0, dark != 0);
}

ODRIX_API int32_t odrix_make_dpi_aware(void) {
  const auto* b = windowBackendSlot.get();
  return b != nullptr && b->makeDpiAware() ? 1 : 0;
}

ODRIX_API int32_t odrix_autostart_set_enabled(int32_t on) {
  const auto* b = autostartBackendSlot.get();
  return b != nullptr && b->setEnabled(on != 0) ? 1 : 0;
}

ODRIX_API int32_t odrix_autostart_is_enabled(void) {
  const auto* b = autostartBackendSlot.get();
  return b != nullptr && b->isEnabled() ? 1 : 0;
}

ODRIX_API int32_t odrix_secure_protect(const char* plainUtf8, uint8_t* out, int32_t cap) {
  const auto token = odrix::tokenToProtect(plainUtf8);
  const auto* b = secureBackendSlot.get();
  if (!token || b == nullptr) return -1;
  const auto sealed = b->protect(*token);
  return sealed ? odrix::writeData(*sealed, out, cap) : -1;
}

ODRIX_API int32_t odrix_secure_unprotect(const char* base64, uint8_t* out, int32_t cap) {
  auto blob = odrix::decodeStoredBlob(base64);
  const auto* b = secureBackendSlot.get();
  if (!blob || b == nullptr) return -1;
  auto plain = b->unprotect(*blob);
  if (!plain) return -1;
  const int32_t result = odrix::writeData(*plain, out, cap);
  odrix::wipe(*plain);
  return result;
}

}  // extern "C"
