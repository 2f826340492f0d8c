// The close-to-tray flag: set by the application, read by the runner from its own
// window thread when the user closes the main window.
#include <atomic>

#include "odrix_engine.h"

namespace {
std::atomic<bool> closeToTray{true};
}

extern "C" {

ODRIX_API void odrix_set_close_to_tray(int32_t on) { closeToTray.store(on != 0); }
ODRIX_API int32_t odrix_should_close_to_tray(void) { return closeToTray.load() ? 1 : 0; }
}
