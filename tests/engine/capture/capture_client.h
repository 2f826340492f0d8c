// The capture exports of one loaded copy of the engine library, bound by name the way the
// application binds them, and small helpers for the platform tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "odrix_engine.h"
#include "support/wait_for.h"

// Holds one function pointer per export, typed from the engine header so that the signatures
// follow it. The pointers are null until bindAll has run, and the helpers call through them
// without a check, so bindAll must come first and succeed.
struct CaptureClient {
  decltype(&odrix_start) start = nullptr;
  decltype(&odrix_stop) stop = nullptr;
  decltype(&odrix_is_running) isRunning = nullptr;
  decltype(&odrix_set_sensitivity) setSensitivity = nullptr;
  decltype(&odrix_snapshot) snapshot = nullptr;
  decltype(&odrix_last_error) lastError = nullptr;
  decltype(&odrix_measure_start) measureStart = nullptr;
  decltype(&odrix_measure_peek) measurePeek = nullptr;
  decltype(&odrix_measure_stop) measureStop = nullptr;
  decltype(&odrix_set_key_capture) setKeyCapture = nullptr;
  decltype(&odrix_key_capture_enabled) keyCaptureEnabled = nullptr;
  decltype(&odrix_key_count_entries) keyCountEntries = nullptr;
  decltype(&odrix_key_count_at) keyCountAt = nullptr;
  decltype(&odrix_device_count) deviceCount = nullptr;
  decltype(&odrix_device_name) deviceName = nullptr;

  // resolve(name) → the export's address, or null.
  void bindAll(const std::function<void*(const char*)>& resolve) {
    bind(resolve, start, "odrix_start");
    bind(resolve, stop, "odrix_stop");
    bind(resolve, isRunning, "odrix_is_running");
    bind(resolve, setSensitivity, "odrix_set_sensitivity");
    bind(resolve, snapshot, "odrix_snapshot");
    bind(resolve, lastError, "odrix_last_error");
    bind(resolve, measureStart, "odrix_measure_start");
    bind(resolve, measurePeek, "odrix_measure_peek");
    bind(resolve, measureStop, "odrix_measure_stop");
    bind(resolve, setKeyCapture, "odrix_set_key_capture");
    bind(resolve, keyCaptureEnabled, "odrix_key_capture_enabled");
    bind(resolve, keyCountEntries, "odrix_key_count_entries");
    bind(resolve, keyCountAt, "odrix_key_count_at");
    bind(resolve, deviceCount, "odrix_device_count");
    bind(resolve, deviceName, "odrix_device_name");
  }

  OdrixCounters counters() const {
    // Zeroed first, so a field that the engine does not fill reads as 0.
    OdrixCounters c{};
    snapshot(&c);
    return c;
  }

  std::string error() const {
    // The first call, with no buffer, only asks for the length. One byte is added for the
    // terminator and cut off again at the end: a five-character message needs a buffer of 6 and
    // comes back as 5.
    std::string text(static_cast<size_t>(lastError(nullptr, 0)) + 1, '\0');
    lastError(text.data(), static_cast<int32_t>(text.size()));
    text.resize(text.size() - 1);
    return text;
  }

  std::string device(int32_t index) const {
    // The same two calls as in error(), with the device index passed to both.
    std::string text(static_cast<size_t>(deviceName(index, nullptr, 0)) + 1, '\0');
    deviceName(index, text.data(), static_cast<int32_t>(text.size()));
    text.resize(text.size() - 1);
    return text;
  }

  // The key table as code → count.
  std::map<int32_t, uint64_t> keys() const {
    std::map<int32_t, uint64_t> table;
    // Read once, so the loop keeps to the number of entries present at the start. Should a code
    // appear twice, the later entry would win.
    const int32_t n = keyCountEntries();
    for (int32_t i = 0; i < n; ++i) {
      int32_t vk = 0;
      uint64_t count = 0;
      keyCountAt(i, &vk, &count);
      table[vk] = count;
    }
    return table;
  }

 private:
  template <class F>
  static void bind(const std::function<void*(const char*)>& resolve, F& f, const char* name) {
    // The target type comes from the field itself, so the cast cannot drift from the declaration.
    f = reinterpret_cast<F>(resolve(name));
    // Records the failure without stopping, so one run names all missing exports; the field stays
    // null.
    if (f == nullptr) ADD_FAILURE() << "missing export " << name;
  }
};

using nimbrel::test::waitFor;
