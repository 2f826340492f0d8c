/*
 * Answers the engine's C interface from one global struct that the test reaches through
 * scripted_engine_state(). Answers and queues are written there by the test, and the calls below
 * read them, keep the switches up to date and count what was asked. Nothing here locks the struct.
 * The measuring, device and secure-storage calls give fixed answers that do not depend on it.
 */
#include "support/ui_scripted_engine.h"

#include <cstring>

namespace {
ScriptedEngineState state;

// Returns the length without the terminator even when nothing is copied. For "abc", cap 4 copies
// four bytes, while cap 3 or a null buf leaves the buffer alone and still returns 3.
int32_t text(const char* value, char* buf, int32_t cap) {
  const int32_t n = static_cast<int32_t>(std::strlen(value));
  if (buf && cap >= n + 1) std::memcpy(buf, value, static_cast<size_t>(n) + 1);
  return n;
}

// dst must hold 256 bytes. Longer text is cut to 255, and a null src gives an empty string.
void copyText(char* dst, const char* src) {
  std::strncpy(dst, src ? src : "", 255);
  dst[255] = 0;
}

// Takes the oldest command; 0 means an empty queue, so 0 cannot serve as a command. With {3, 7}
// and count 2 it returns 3, shifts 7 to the front and leaves count 1.
int32_t take(int32_t* queue, int32_t& count) {
  if (count == 0) return 0;
  const int32_t code = queue[0];
  std::memmove(queue, queue + 1, sizeof(int32_t) * static_cast<size_t>(count - 1));
  --count;
  return code;
}
}  // namespace

extern "C" {
ODRIX_API ScriptedEngineState* scripted_engine_state(void) { return &state; }

ODRIX_API int32_t odrix_start(void) {
  ++state.startCalls;
  // A result other than 1 leaves running as it was.
  if (state.startResult == 1) state.running = 1;
  return state.startResult;
}
ODRIX_API void odrix_stop(void) {
  ++state.stopCalls;
  state.running = 0;
}
ODRIX_API int32_t odrix_is_running(void) { return state.running; }
ODRIX_API void odrix_set_sensitivity(double x, double y) {
  state.cpiX = x;
  state.cpiY = y;
}
ODRIX_API void odrix_snapshot(OdrixCounters* out) {
  ++state.snapshotCalls;
  *out = state.counters;
}
ODRIX_API int32_t odrix_last_error(char* buf, int32_t cap) {
  return text(state.lastError, buf, cap);
}
ODRIX_API void odrix_measure_start(void) {}
ODRIX_API void odrix_measure_peek(OdrixCounters* out) { *out = OdrixCounters{}; }
ODRIX_API void odrix_measure_stop(OdrixCounters* out) { *out = OdrixCounters{}; }
ODRIX_API void odrix_set_key_capture(int32_t on) {
  ++state.keyCaptureCalls;
  state.keyCapture = on != 0;
  // The library forgets its key table when key capture is switched off.
  if (!on) state.keyEntries = 0;
}
ODRIX_API int32_t odrix_key_capture_enabled(void) { return state.keyCapture; }
ODRIX_API int32_t odrix_key_count_entries(void) {
  ++state.keyCountCalls;
  return state.keyEntries;
}
ODRIX_API void odrix_key_count_at(int32_t index, int32_t* vkey, uint64_t* count) {
  // A bad index leaves both outputs untouched. The 64 is the array size and holds even if
  // keyEntries is set higher.
  if (index < 0 || index >= state.keyEntries || index >= 64) return;
  *vkey = state.keyCodes[index];
  *count = state.keyValues[index];
}
ODRIX_API int32_t odrix_device_count(void) { return 0; }
ODRIX_API int32_t odrix_device_name(int32_t, char* buf, int32_t cap) { return text("", buf, cap); }
ODRIX_API int32_t odrix_tray_enable(const char* tip) {
  ++state.trayEnableCalls;
  // The attempt is already counted here, so refused ones show in trayEnableCalls, but the tooltip
  // stays as it was.
  if (state.trayEnableResult != 1) return 0;
  state.trayEnabled = 1;
  copyText(state.tooltip, tip);
  return 1;
}
ODRIX_API void odrix_tray_disable(void) {
  ++state.trayDisableCalls;
  state.trayEnabled = 0;
}
ODRIX_API void odrix_tray_set_tooltip(const char* tip) {
  if (state.trayEnabled) copyText(state.tooltip, tip);
}
ODRIX_API int32_t odrix_tray_is_enabled(void) { return state.trayEnabled; }
ODRIX_API int32_t odrix_tray_take_command(void) { return take(state.trayQueue, state.trayQueued); }
ODRIX_API int32_t odrix_overlay_set_enabled(int32_t on) {
  ++state.overlaySetCalls;
  // Only switching on can be refused; switching off succeeds whatever overlaySetResult says.
  if (on && state.overlaySetResult != 1) return 0;
  state.overlayEnabled = on != 0;
  return 1;
}
ODRIX_API int32_t odrix_overlay_is_enabled(void) { return state.overlayEnabled; }
// Recorded whether or not the overlay is on, with dark kept exactly as passed.
ODRIX_API void odrix_overlay_update(double todayCm, double goalCm, int32_t dark) {
  ++state.overlayUpdateCalls;
  state.overlayToday = todayCm;
  state.overlayGoal = goalCm;
  state.overlayDark = dark;
}
ODRIX_API void odrix_overlay_set_click_through(int32_t on) { state.overlayClickThrough = on != 0; }
ODRIX_API int32_t odrix_overlay_take_command(void) {
  return take(state.overlayQueue, state.overlayQueued);
}
ODRIX_API void odrix_window_show(void) { ++state.windowShowCalls; }
ODRIX_API void odrix_window_hide(void) {}
ODRIX_API int32_t odrix_window_is_visible(void) { return 0; }
ODRIX_API void odrix_set_close_to_tray(int32_t on) { state.closeToTray = on != 0; }
ODRIX_API int32_t odrix_should_close_to_tray(void) { return state.closeToTray; }
ODRIX_API void odrix_ime_set_enabled(int32_t on) {
  ++state.imeCalls;
  state.imeEnabled = on != 0;
}
ODRIX_API void odrix_mica_set_enabled(int32_t enable, int32_t dark) {
  ++state.micaCalls;
  // Both fields start at -1, so a test can tell "never asked" from "switched off", which is 0.
  state.micaBackdrop = enable != 0;
  state.micaDark = dark != 0;
}
ODRIX_API int32_t odrix_make_dpi_aware(void) { return 1; }
ODRIX_API int32_t odrix_autostart_set_enabled(int32_t on) {
  ++state.autostartCalls;
  state.autostart = on != 0;
  // Returns the new setting, so a successful switch-off returns 0.
  return state.autostart;
}
ODRIX_API int32_t odrix_autostart_is_enabled(void) { return state.autostart; }
ODRIX_API int32_t odrix_secure_protect(const char*, uint8_t*, int32_t) { return -1; }
ODRIX_API int32_t odrix_secure_unprotect(const char*, uint8_t*, int32_t) { return -1; }
}
