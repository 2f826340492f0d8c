// The engine binding over the scripted stand-in library: the test sets the measurement
// window's counters and reads back which export was called last.
#pragma once

#include <QDir>
#include <QFile>
#include <memory>

#include "engine/odrix_ffi.h"
#include "platform.h"
#include "fake_engine_state.h"

struct ScriptedEngine {
  std::unique_ptr<OdrixEngine> engine;
  FakeEngineState* state = nullptr;

  ScriptedEngine() {
    const QString path = QDir(FAKE_ENGINE_FULL_DIR).filePath(OdrixEngine::libraryFileName());
    // The same file opened again gives the binding's own instance of the state.
    if (void* h = platform::loadLibrary(path)) {
      if (auto fn = reinterpret_cast<FakeEngineState* (*)()>(
              platform::librarySymbol(h, "fake_engine_state")))
        state = fn();
    }
    if (state) *state = FakeEngineState{};
    engine = OdrixEngine::openFrom(FAKE_ENGINE_FULL_DIR);
  }

  // The window's counters as the engine will report them at the next peek or stop.
  void setWindow(double sumAbsDx, double sumAbsDy) {
    state->measure = OdrixCounters{};
    state->measure.sumAbsDx = sumAbsDx;
    state->measure.sumAbsDy = sumAbsDy;
  }
};
