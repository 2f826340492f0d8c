// The exports of the capture, measurement-window, keys and devices families.
#include "capture_engine.h"
#include "odrix_engine.h"
#include "text.h"

using odrix::CaptureEngine;
using odrix::engineInstance;

extern "C" {

// Returns 0 both when the engine no longer exists and when its start fails; the reason for a
// failed start, if one was stored, is read through odrix_last_error.
ODRIX_API int32_t odrix_start(void) {
  CaptureEngine* e = engineInstance();
  return e != nullptr && e->start() ? 1 : 0;
}

ODRIX_API void odrix_stop(void) {
  if (CaptureEngine* e = engineInstance()) e->stop();
}

ODRIX_API int32_t odrix_is_running(void) {
  CaptureEngine* e = engineInstance();
  return e != nullptr && e->isRunning() ? 1 : 0;
}

ODRIX_API void odrix_set_sensitivity(double cpiX, double cpiY) {
  if (CaptureEngine* e = engineInstance()) e->setSensitivity(cpiX, cpiY);
}

// Without an engine the caller's struct keeps whatever it held, so it should be initialised before
// the call.
ODRIX_API void odrix_snapshot(OdrixCounters* out) {
  CaptureEngine* e = engineInstance();
  if (e != nullptr && out != nullptr) *out = e->snapshot();
}

ODRIX_API int32_t odrix_last_error(char* buf, int32_t cap) {
  CaptureEngine* e = engineInstance();
  // With no engine an empty text still goes through writeText, so the buffer and the return value
  // follow the same path as for a real text.
  return odrix::writeText(e != nullptr ? e->lastError() : std::u16string(), buf, cap);
}

ODRIX_API void odrix_measure_start(void) {
  if (CaptureEngine* e = engineInstance()) e->measureStart();
}

ODRIX_API void odrix_measure_peek(OdrixCounters* out) {
  CaptureEngine* e = engineInstance();
  if (e != nullptr && out != nullptr) *out = e->measurePeek();
}

ODRIX_API void odrix_measure_stop(OdrixCounters* out) {
  CaptureEngine* e = engineInstance();
  if (e == nullptr) return;
  // The window is stopped before out is looked at, so a null out still ends the measurement and
  // only drops its result.
  const OdrixCounters window = e->measureStop();
  if (out != nullptr) *out = window;
}

ODRIX_API void odrix_set_key_capture(int32_t on) {
  if (CaptureEngine* e = engineInstance()) e->setKeyCapture(on != 0);
}

ODRIX_API int32_t odrix_key_capture_enabled(void) {
  CaptureEngine* e = engineInstance();
  // Reports what was asked for, not whether the keyboard is registered; keyboardRegistered holds
  // that separately.
  return e != nullptr && e->keyCaptureRequested.load() ? 1 : 0;
}

ODRIX_API int32_t odrix_key_count_entries(void) {
  CaptureEngine* e = engineInstance();
  return e != nullptr ? static_cast<int32_t>(e->keyTableSorted().size()) : 0;
}

ODRIX_API void odrix_key_count_at(int32_t index, int32_t* vkey, uint64_t* count) {
  // Both pointers are needed, and nothing is written if either is null. After this check the
  // outputs are zeroed first, so a negative index, one past the end or a missing engine reads as
  // code 0 with count 0, which no counted key can have.
  if (vkey == nullptr || count == nullptr) return;
  *vkey = 0;
  *count = 0;
  CaptureEngine* e = engineInstance();
  if (e == nullptr || index < 0) return;
  // Each call takes its own copy of the table, so the bounds check and the two reads below agree
  // even while keys are being counted. An index may name another key on the next call.
  const auto table = e->keyTableSorted();
  if (static_cast<size_t>(index) >= table.size()) return;
  *vkey = table[static_cast<size_t>(index)].vkey;
  *count = table[static_cast<size_t>(index)].count;
}

ODRIX_API int32_t odrix_device_count(void) {
  CaptureEngine* e = engineInstance();
  return e != nullptr ? e->deviceCount() : 0;
}

ODRIX_API int32_t odrix_device_name(int32_t index, char* buf, int32_t cap) {
  CaptureEngine* e = engineInstance();
  return odrix::writeText(e != nullptr ? e->deviceName(index) : std::u16string(), buf, cap);
}

}  // extern "C"
