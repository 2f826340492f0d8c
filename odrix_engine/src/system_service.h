// The window, autostart and token-protection exports over what each platform layer
// implements. The exports hold the argument rules (booleans are any non-zero int, the
// token and blob checks, the buffer protocol); a layer only does the system's part.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "backend_slot.h"

namespace odrix {

// The runner's main window and the process-wide display services.
struct WindowBackend {
  void (*show)();
  void (*hide)();
  bool (*isVisible)();
  void (*setImeEnabled)(bool on);
  void (*setMica)(bool enable, bool dark);
  bool (*makeDpiAware)();
};

struct AutostartBackend {
  bool (*setEnabled)(bool on);
  bool (*isEnabled)();
};

// Sealing a token for the current user. Both answer nothing on failure.
struct SecureBackend {
  // `token` is never empty.
  std::optional<std::vector<uint8_t>> (*protect)(std::string_view token);
  // `blob` is the decoded stored text, never empty. The plain bytes are wiped by the
  // caller once copied out.
  std::optional<std::vector<uint8_t>> (*unprotect)(std::vector<uint8_t>& blob);
};

extern BackendSlot<WindowBackend> windowBackendSlot;
extern BackendSlot<AutostartBackend> autostartBackendSlot;
extern BackendSlot<SecureBackend> secureBackendSlot;

}  // namespace odrix
