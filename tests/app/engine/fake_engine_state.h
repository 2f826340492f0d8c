// The scripted state of the fake engine library: a test sets the answers and reads back
// what the binding passed. Reached through the library's extra export fake_engine_state.
#pragma once

#include <cstdint>

#include "odrix_engine.h"

struct FakeEngineState {
  // Answers.
  int32_t startResult = 1;
  int32_t isRunning = 0;
  int32_t deviceCount = 0;
  char deviceName[256] = {};  // "" = none
  char lastError[256] = {};
  int32_t trayEnableResult = 1;
  int32_t trayIsEnabled = 0;
  int32_t trayCommand = 0;
  int32_t overlaySetResult = 1;
  int32_t overlayIsEnabled = 0;
  int32_t overlayCommand = 0;
  int32_t autostartSetResult = 1;
  int32_t autostartIsEnabled = 0;
  int32_t keyCaptureEnabled = 0;
  OdrixCounters snapshot = {};
  OdrixCounters measure = {};
  int32_t keyEntries = 0;
  int32_t keyCodes[64] = {};
  uint64_t keyValues[64] = {};

  // What the binding passed.
  int32_t calls = 0;  // every export counts
  int32_t deviceNameCalls = 0;
  int32_t lastErrorCalls = 0;
  int32_t keyAtCalls = 0;
  int32_t lastIndex = -1;
  int32_t lastCaps[4] = {};  // the capacities of the last text calls, in order
  int32_t nullBufferCalls = 0;
  int32_t bufferWasZeroed = 1;  // every non-null text buffer arrived zero-filled
  int32_t countersWereZeroed = 1;
  double cpiX = 0, cpiY = 0;
  char tooltip[256] = {};
  char trayEnableTip[256] = {};
  int32_t lastBool[2] = {-1, -1};
  double overlayToday = 0, overlayGoal = 0;
  int32_t overlayDark = -1;
  const char* lastCallName = "";
};

extern "C" ODRIX_API FakeEngineState* fake_engine_state(void);
