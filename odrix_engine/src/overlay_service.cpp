// The overlay exports: the same argument rules and thread on both layers.
#include "overlay_service.h"

#include "command_queue.h"
#include "odrix_engine.h"
#include "overlay_rules.h"
#include "service_thread.h"

namespace odrix {

constinit BackendSlot<OverlayBackend> overlayBackendSlot;

namespace {

constinit std::atomic<bool> gClickThrough{false};

ThreadOwner& overlayThread() {
  // What the thread uses is made first, so that it outlives the owner's stop at unload.
  (void)trayQueue();
  (void)overlayQueue();
  (void)overlay::sharedValues();
  static ThreadOwner owner(serviceJob(overlayBackendSlot), kServiceLimits);
  return owner;
}

}  // namespace

bool overlayRunning() { return overlayThread().running(); }

std::atomic<uint64_t>& overlayTicksDone() {
  static std::atomic<uint64_t> done{0};
  return done;
}

void overlayTickNowForTesting() {
  if (const OverlayBackend* b = overlayBackendSlot.get(); b && b->tickNow) b->tickNow();
}

bool overlayClickThrough() { return gClickThrough.load(); }

}  // namespace odrix

using odrix::overlayBackendSlot;

extern "C" {

ODRIX_API int32_t odrix_overlay_set_enabled(int32_t on) {
  if (on == 0) {
    (void)odrix::overlayThread().stop();
    return 1;
  }
  if (overlayBackendSlot.get() == nullptr) return 0;
  return odrix::overlayThread().start() ? 1 : 0;
}

ODRIX_API int32_t odrix_overlay_is_enabled(void) { return odrix::overlayRunning() ? 1 : 0; }

ODRIX_API void odrix_overlay_update(double todayCm, double goalCm, int32_t dark) {
  // Stored rather than sent, so a capsule that is just being made still sees the change.
  if (odrix::overlay::sharedValues().store(todayCm, goalCm, dark != 0)) {
    if (const odrix::OverlayBackend* b = overlayBackendSlot.get()) b->valuesChanged();
  }
}

ODRIX_API void odrix_overlay_set_click_through(int32_t on) {
  const bool flag = on != 0;
  if (odrix::gClickThrough.exchange(flag) == flag) return;
  if (const odrix::OverlayBackend* b = overlayBackendSlot.get()) b->clickThroughChanged();
}

}  // extern "C"
