// The test side of the stand-in engine library (support/fake_engine.h): where it is
// built, and its state as the binding sees it.
#pragma once

#include <QDir>
#include <QString>

#include "core/platform.h"
#include "support/fake_engine.h"

// The folders of the complete stand-in and of the one that lacks odrix_window_hide.
inline QString fakeEngineDir() { return QStringLiteral(FAKE_ENGINE_DIR); }
inline QString partialFakeEngineDir() { return QStringLiteral(FAKE_ENGINE_PARTIAL_DIR); }

// The state of the stand-in in folder, or null when it cannot be loaded. The library stays
// loaded: the binding opening the same file shares this instance.
inline FakeEngineState* fakeEngineStateIn(const QString& folder) {
  void* h = platform::loadLibrary(QDir(folder).filePath(platform::engineLibraryFileName()));
  if (!h) return nullptr;
  auto fn =
      reinterpret_cast<FakeEngineState* (*)()>(platform::librarySymbol(h, "fake_engine_state"));
  return fn ? fn() : nullptr;
}

// The complete stand-in's state, reset to its defaults.
inline FakeEngineState* resetFakeEngine() {
  FakeEngineState* state = fakeEngineStateIn(fakeEngineDir());
  if (state) *state = FakeEngineState{};
  return state;
}
