// A stand-in for the engine library, loaded through the real binding by absolute path. It
// keeps the state the real library keeps (capture running, tray, capsule, key capture,
// autostart, the two command queues), answers as scripted here, and records what it was
// passed, so a test sees both sides of the border. Reached through the library's extra
// export fake_engine_state; support/fake_engine_binding.h finds it.
#pragma once

#include <cstdint>

#include "odrix_engine.h"

struct FakeEngineState {
  // Answers.
  int32_t startResult = 1;          // capture runs afterwards only when this is 1
  int32_t trayEnableResult = 1;     // 0: no tray host
  int32_t overlaySetResult = 1;     // what switching the capsule on answers
  int32_t autostartSetResult = -1;  // -1: whether the entry exists afterwards
  int32_t autostartWrites = 1;      // 0: the entry stays as it was, whatever is answered
  int32_t deviceCount = 0;
  char deviceName[256] = {};
  char lastError[256] = {};
  OdrixCounters counters = {};  // what a snapshot reads
  OdrixCounters measure = {};   // what the measurement window's peek and stop read
  int32_t keyEntries = 0;
  int32_t keyCodes[64] = {};
  uint64_t keyValues[64] = {};
  int32_t trayQueue[9] = {};
  int32_t trayQueued = 0;
  int32_t overlayQueue[9] = {};
  int32_t overlayQueued = 0;

  // The library's own state, which its query exports answer.
  int32_t running = 0;
  int32_t trayEnabled = 0;
  int32_t overlayEnabled = 0;
  int32_t overlayClickThrough = 0;
  int32_t keyCapture = 0;
  int32_t closeToTray = 1;
  int32_t imeEnabled = 1;
  int32_t micaBackdrop = -1, micaDark = -1;
  int32_t autostart = 0;
  double cpiX = 0, cpiY = 0;
  char tooltip[256] = {};
  char trayEnableTip[256] = {};

  // What was asked.
  int32_t calls = 0;  // every export counts
  const char* lastCallName = "";
  int32_t startCalls = 0, stopCalls = 0, snapshotCalls = 0, windowShowCalls = 0;
  int32_t trayEnableCalls = 0, trayDisableCalls = 0, overlaySetCalls = 0, overlayUpdateCalls = 0;
  int32_t autostartCalls = 0, keyCaptureCalls = 0, keyCountCalls = 0, micaCalls = 0, imeCalls = 0;
  int32_t deviceNameCalls = 0, lastErrorCalls = 0, keyAtCalls = 0;
  int32_t lastIndex = -1;
  int32_t lastCaps[4] = {};  // the capacities of the last text calls, newest first
  int32_t nullBufferCalls = 0;
  int32_t bufferWasZeroed = 1;  // every non-null text buffer arrived zero-filled
  int32_t countersWereZeroed = 1;
  int32_t lastBool[2] = {-1, -1};  // the flags of the last call that took any
  double overlayToday = -1, overlayGoal = -1;
  int32_t overlayDark = -1;
};

extern "C" ODRIX_API FakeEngineState* fake_engine_state(void);
