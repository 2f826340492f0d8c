// The tray icon's exports over what each platform layer implements: the thread that owns
// the icon, started and stopped by the core's thread owner.
#pragma once

#include "backend_slot.h"
#include "thread_owner.h"

namespace odrix {

struct TrayBackend {
  // The tray thread: shows the icon with the stored tooltip, marks the run ready, serves
  // clicks and its menu until the run is no longer current (or the icon's host is gone
  // for good), then removes the icon.
  void (*run)(const RunToken& run);
  // Asks the tray thread to look at its run (a stop moved it on).
  void (*wake)();
  // The stored tooltip changed while the icon runs.
  void (*tooltipChanged)();
};

extern BackendSlot<TrayBackend> trayBackendSlot;

}  // namespace odrix
