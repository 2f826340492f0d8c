// Built twice: complete, and without odrix_window_hide (FAKE_ENGINE_PARTIAL) for the
// binding's all-or-nothing check.
#include "support/fake_engine.h"

#include <cstring>

namespace {
// The single state of the loaded library. fake_engine_state hands out its address, so a test
// scripts answers and reads records straight from these fields. Nothing here locks, so exports and
// test must take turns.
FakeEngineState state;

// Keeps the pointer, not a copy, so callers pass string literals. The name is stored without the
// odrix_ prefix.
void note(const char* name) {
  ++state.calls;
  state.lastCallName = name;
}

// The size-query protocol: the length without the NUL, the text only when it fits.
int32_t text(const char* value, char* buf, int32_t cap, int32_t* counter) {
  // The caller picks the counter, so device names and errors are tallied apart. A length query
  // followed by a fill counts as two.
  ++*counter;
  const int32_t n = static_cast<int32_t>(std::strlen(value));
  // Shifts from the oldest slot down, since the other direction would spread one value over all
  // slots. {16,0,0,0} followed by cap 6 becomes {6,16,0,0}.
  for (int i = 3; i > 0; --i) state.lastCaps[i] = state.lastCaps[i - 1];
  state.lastCaps[0] = cap;
  if (!buf) {
    ++state.nullBufferCalls;
    return n;
  }
  // Checked before the copy, which would itself leave non-zero bytes. The flag only drops here; it
  // stays 0 until the test resets it.
  for (int32_t i = 0; i < cap; ++i)
    if (buf[i] != 0) state.bufferWasZeroed = 0;
  // "abc" has n = 3: cap 4 takes the text with its NUL, while cap 3 writes nothing and still
  // returns 3, so the caller learns the size it needs.
  if (cap >= n + 1) std::memcpy(buf, value, static_cast<size_t>(n) + 1);
  return n;
}

// Looks at the caller's struct byte by byte before overwriting it, so padding has to be zero as
// well.
void counters(OdrixCounters* out, const OdrixCounters& value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(out);
  for (size_t i = 0; i < sizeof(OdrixCounters); ++i)
    if (bytes[i] != 0) state.countersWereZeroed = 0;
  *out = value;
}

// dst must hold 256 bytes. strncpy leaves no NUL when src has 255 characters or more, hence the
// explicit one. A null src is recorded as "(null)", distinct from an empty text.
void copyText(char* dst, const char* src) {
  std::strncpy(dst, src ? src : "(null)", 255);
  dst[255] = 0;
}

// Keeps the raw values as passed. With one flag, b resets the second slot to -1, so no flag of an
// earlier call lingers there.
void flag(int32_t a, int32_t b = -1) {
  state.lastBool[0] = a;
  state.lastBool[1] = b;
}

// Takes the oldest command; 0 means the queue is empty, so a queued 0 looks the same. With {5,7}
// and count 2 it returns 5 and leaves 7 in front with count 1. The test fills the queue and must
// keep count within its 9 slots.
int32_t take(int32_t* queue, int32_t& count) {
  if (count <= 0) return 0;
  const int32_t code = queue[0];
  std::memmove(queue, queue + 1, sizeof(int32_t) * static_cast<size_t>(count - 1));
  --count;
  return code;
}
}  // namespace

extern "C" {
ODRIX_API FakeEngineState* fake_engine_state(void) { return &state; }

ODRIX_API int32_t odrix_start(void) {
  note("start");
  ++state.startCalls;
  // A failed start leaves running as it was, so an earlier successful start still shows.
  if (state.startResult == 1) state.running = 1;
  return state.startResult;
}
ODRIX_API void odrix_stop(void) {
  note("stop");
  ++state.stopCalls;
  state.running = 0;
}
ODRIX_API int32_t odrix_is_running(void) {
  note("is_running");
  return state.running;
}
ODRIX_API void odrix_set_sensitivity(double x, double y) {
  note("set_sensitivity");
  state.cpiX = x;
  state.cpiY = y;
}
ODRIX_API void odrix_snapshot(OdrixCounters* out) {
  note("snapshot");
  ++state.snapshotCalls;
  counters(out, state.counters);
}
ODRIX_API int32_t odrix_last_error(char* buf, int32_t cap) {
  note("last_error");
  return text(state.lastError, buf, cap, &state.lastErrorCalls);
}
ODRIX_API void odrix_measure_start(void) { note("measure_start"); }
ODRIX_API void odrix_measure_peek(OdrixCounters* out) {
  note("measure_peek");
  counters(out, state.measure);
}
ODRIX_API void odrix_measure_stop(OdrixCounters* out) {
  note("measure_stop");
  counters(out, state.measure);
}
ODRIX_API void odrix_set_key_capture(int32_t on) {
  note("set_key_capture");
  ++state.keyCaptureCalls;
  flag(on);
  // Stored as 0 or 1, while flag keeps what was passed: on = 2 gives keyCapture 1 and lastBool[0]
  // 2.
  state.keyCapture = on != 0;
  // The library forgets its key table when key capture is switched off.
  if (!on) state.keyEntries = 0;
}
ODRIX_API int32_t odrix_key_capture_enabled(void) {
  note("key_capture_enabled");
  return state.keyCapture;
}
ODRIX_API int32_t odrix_key_count_entries(void) {
  note("key_count_entries");
  ++state.keyCountCalls;
  return state.keyEntries;
}
ODRIX_API void odrix_key_count_at(int32_t index, int32_t* vkey, uint64_t* count) {
  note("key_count_at");
  ++state.keyAtCalls;
  // Outside the table both outputs keep the caller's values, though the call is counted. The check
  // against 64 protects the arrays when a test sets keyEntries higher.
  if (index < 0 || index >= state.keyEntries || index >= 64) return;
  *vkey = state.keyCodes[index];
  *count = state.keyValues[index];
}
ODRIX_API int32_t odrix_device_count(void) {
  note("device_count");
  return state.deviceCount;
}
ODRIX_API int32_t odrix_device_name(int32_t index, char* buf, int32_t cap) {
  note("device_name");
  // The index is only recorded: whatever it is, the answer is the same deviceName.
  state.lastIndex = index;
  return text(state.deviceName, buf, cap, &state.deviceNameCalls);
}
ODRIX_API int32_t odrix_tray_enable(const char* tip) {
  note("tray_enable");
  ++state.trayEnableCalls;
  // Recorded before the result is looked at, so a refused call still shows its tip; tooltip
  // changes only on success.
  copyText(state.trayEnableTip, tip);
  if (state.trayEnableResult == 1) {
    state.trayEnabled = 1;
    copyText(state.tooltip, tip);
  }
  return state.trayEnableResult;
}
ODRIX_API void odrix_tray_disable(void) {
  note("tray_disable");
  ++state.trayDisableCalls;
  state.trayEnabled = 0;
}
ODRIX_API void odrix_tray_set_tooltip(const char* tip) {
  note("tray_set_tooltip");
  // Without an enabled tray the text is dropped, not kept for a later enable.
  if (state.trayEnabled) copyText(state.tooltip, tip);
}
ODRIX_API int32_t odrix_tray_is_enabled(void) {
  note("tray_is_enabled");
  return state.trayEnabled;
}
ODRIX_API int32_t odrix_tray_take_command(void) {
  note("tray_take_command");
  return take(state.trayQueue, state.trayQueued);
}
ODRIX_API int32_t odrix_overlay_set_enabled(int32_t on) {
  note("overlay_set_enabled");
  ++state.overlaySetCalls;
  flag(on);
  // A scripted refusal affects switching on only. With overlaySetResult 0, on answers 0 and
  // changes nothing, while off still clears the state and answers 1.
  if (on && state.overlaySetResult != 1) return state.overlaySetResult;
  state.overlayEnabled = on != 0;
  return 1;
}
ODRIX_API int32_t odrix_overlay_is_enabled(void) {
  note("overlay_is_enabled");
  return state.overlayEnabled;
}
ODRIX_API void odrix_overlay_update(double today, double goal, int32_t dark) {
  note("overlay_update");
  ++state.overlayUpdateCalls;
  state.overlayToday = today;
  state.overlayGoal = goal;
  state.overlayDark = dark;
}
ODRIX_API void odrix_overlay_set_click_through(int32_t on) {
  note("overlay_set_click_through");
  flag(on);
  state.overlayClickThrough = on != 0;
}
ODRIX_API int32_t odrix_overlay_take_command(void) {
  note("overlay_take_command");
  return take(state.overlayQueue, state.overlayQueued);
}
ODRIX_API void odrix_window_show(void) {
  note("window_show");
  ++state.windowShowCalls;
}
#ifndef FAKE_ENGINE_PARTIAL
ODRIX_API void odrix_window_hide(void) { note("window_hide"); }
#endif
ODRIX_API int32_t odrix_window_is_visible(void) {
  note("window_is_visible");
  return 0;
}
ODRIX_API void odrix_set_close_to_tray(int32_t on) {
  note("set_close_to_tray");
  flag(on);
  state.closeToTray = on != 0;
}
ODRIX_API int32_t odrix_should_close_to_tray(void) {
  note("should_close_to_tray");
  return state.closeToTray;
}
ODRIX_API void odrix_ime_set_enabled(int32_t on) {
  note("ime_set_enabled");
  ++state.imeCalls;
  flag(on);
  state.imeEnabled = on != 0;
}
ODRIX_API void odrix_mica_set_enabled(int32_t enable, int32_t dark) {
  note("mica_set_enabled");
  ++state.micaCalls;
  flag(enable, dark);
  state.micaBackdrop = enable != 0;
  state.micaDark = dark != 0;
}
ODRIX_API int32_t odrix_make_dpi_aware(void) {
  note("make_dpi_aware");
  return 1;
}
ODRIX_API int32_t odrix_autostart_set_enabled(int32_t on) {
  note("autostart_set_enabled");
  ++state.autostartCalls;
  flag(on);
  // The entry and the answer are scripted separately. From autostart 0 with autostartWrites 0,
  // switching on answers 0 under the default -1; with autostartSetResult 1 it answers 1 although
  // the entry is still off.
  if (state.autostartWrites) state.autostart = on != 0;
  return state.autostartSetResult == -1 ? state.autostart : state.autostartSetResult;
}
ODRIX_API int32_t odrix_autostart_is_enabled(void) {
  note("autostart_is_enabled");
  return state.autostart;
}
// Always fails and leaves the buffer untouched, as does its counterpart below.
ODRIX_API int32_t odrix_secure_protect(const char*, uint8_t*, int32_t) {
  note("secure_protect");
  return -1;
}
ODRIX_API int32_t odrix_secure_unprotect(const char*, uint8_t*, int32_t) {
  note("secure_unprotect");
  return -1;
}
}
