// The overlay capsule's exports over what each platform layer implements: the thread that
// owns the capsule, started and stopped by the core's thread owner.
#pragma once

#include <atomic>
#include <cstdint>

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
  // Runs the periodic round at once (a test's request).
  void (*tickNow)();
};

extern BackendSlot<OverlayBackend> overlayBackendSlot;

// The capsule's periodic work (the full-screen check, the hover opacity, staying on top)
// runs every kTimerMs on its thread. A test that links the engine's objects can ask for
// the next round at once and count the rounds done, instead of waiting out the period.
std::atomic<uint64_t>& overlayTicksDone();
// Asks a running capsule for a round now; overlayTicksDone() grows once it has run.
void overlayTickNowForTesting();

// Whether the capsule runs; the tray's menu shows it as a check mark.
bool overlayRunning();
// Whether clicks pass through the capsule (set by the exports, kept across starts).
bool overlayClickThrough();

}  // namespace odrix
