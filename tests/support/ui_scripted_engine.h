// A scripted stand-in for the engine library, loaded through the real binding by absolute
// path: it keeps the state the real library keeps (capture running, tray, overlay, key
// capture, the two command queues) and records what the application asked of it, so
// tests of the application state see both sides of the border.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "odrix_engine.h"

struct ScriptedEngineState {
  // Answers.
  int32_t startResult = 1;
  char lastError[256] = {};
  int32_t trayEnableResult = 1;  // 0: no tray host
  int32_t overlaySetResult = 1;
  OdrixCounters counters = {};
  int32_t keyEntries = 0;
  int32_t keyCodes[64] = {};
  uint64_t keyValues[64] = {};
  int32_t trayQueue[9] = {};
  int32_t trayQueued = 0;
  int32_t overlayQueue[9] = {};
  int32_t overlayQueued = 0;

  // The library's own state.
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

  // What was asked.
  int32_t startCalls = 0, stopCalls = 0, snapshotCalls = 0, windowShowCalls = 0;
  int32_t trayEnableCalls = 0, trayDisableCalls = 0, overlaySetCalls = 0, overlayUpdateCalls = 0;
  int32_t autostartCalls = 0, keyCaptureCalls = 0, keyCountCalls = 0, micaCalls = 0, imeCalls = 0;
  double overlayToday = -1, overlayGoal = -1;
  int32_t overlayDark = -1;
};

extern "C" ODRIX_API ScriptedEngineState* scripted_engine_state(void);
