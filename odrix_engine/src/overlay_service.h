// The overlay capsule's exports over what each platform layer implements: the thread that
// owns the capsule, started and stopped by the core's thread owner.
#pragma once

#include <atomic>

#include "backend_slot.h"
#include "thread_owner.h"

namespace odrix {

struct OverlayBackend {
  // The capsule's thread: makes and shows the capsule, marks the run ready, serves it
  // until the run is no longer current (or its display is gone), then removes it.
  void (*run)(const RunToken& run);
  // Asks the capsule's thread to look at its run (a stop moved it on).
  void (*wake)();
  // The click-through flag changed: a running capsule takes it.
  void (*clickThroughChanged)();
  // New values to draw.
  void (*valuesChanged)();
};

extern BackendSlot<OverlayBackend> overlayBackendSlot;

// Whether the capsule runs; the tray's menu shows it as a check mark.
bool overlayRunning();
// Whether clicks pass through the capsule (set by the exports, kept across starts).
bool overlayClickThrough();

}  // namespace odrix
