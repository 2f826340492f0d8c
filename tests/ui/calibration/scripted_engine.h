// The engine binding over the stand-in library: the test sets the measurement window's
// counters and reads back which export was called last.
#pragma once

#include <memory>

#include "engine/odrix_ffi.h"
#include "support/fake_engine_binding.h"

struct ScriptedEngine {
  FakeEngineState* state = resetFakeEngine();
  std::unique_ptr<OdrixEngine> engine = OdrixEngine::openFrom(fakeEngineDir());

  // The window's counters as the engine will report them at the next peek or stop.
  void setWindow(double sumAbsDx, double sumAbsDy) {
    state->measure = OdrixCounters{};
    state->measure.sumAbsDx = sumAbsDx;
    state->measure.sumAbsDy = sumAbsDy;
  }
};
