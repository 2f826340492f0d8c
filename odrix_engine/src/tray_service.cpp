// The tray exports: the same argument rules and thread on both layers.
#include "tray_service.h"

#include "command_queue.h"
#include "odrix_engine.h"
#include "overlay_service.h"
#include "service_thread.h"
#include "tray_tooltip.h"

namespace odrix {

constinit BackendSlot<TrayBackend> trayBackendSlot;

namespace {

ThreadOwner& trayThread() {
  // What the thread uses is made first, so that it outlives the owner's stop at unload.
  (void)trayQueue();
  (void)overlayRunning();
  static ThreadOwner owner(serviceJob(trayBackendSlot), kServiceLimits);
  return owner;
}

}  // namespace

}  // namespace odrix

using odrix::trayBackendSlot;
using odrix::trayThread;

extern "C" {

ODRIX_API int32_t odrix_tray_enable(const char* tooltip) {
  odrix::storeTrayTooltip(tooltip);
  const odrix::TrayBackend* b = trayBackendSlot.get();
  if (b == nullptr) return 0;
  if (trayThread().running()) {
    b->tooltipChanged();
    return 1;
  }
  return trayThread().start() ? 1 : 0;
}

ODRIX_API void odrix_tray_disable(void) { (void)trayThread().stop(); }

ODRIX_API void odrix_tray_set_tooltip(const char* tooltip) {
  odrix::storeTrayTooltip(tooltip);
  const odrix::TrayBackend* b = trayBackendSlot.get();
  if (b != nullptr && trayThread().running()) b->tooltipChanged();
}

ODRIX_API int32_t odrix_tray_is_enabled(void) { return trayThread().running() ? 1 : 0; }

}  // extern "C"
