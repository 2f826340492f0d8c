// Shows the capsule or opens the tray menu through the library's exports, for
// tools/screenshots-wine.sh to photograph: prints the shown window's rectangle on screen as
// "x y width height" and keeps it up until the file named last exists (at most 60 s).
//   engine_capsule_shots capsule light|dark MARKER
//   engine_capsule_shots tray MARKER
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "odrix_engine.h"

namespace {

using namespace std::chrono;

// The first visible window of the class within `limit`, or none.
HWND waitForWindow(const wchar_t* className, milliseconds limit) {
  const auto until = steady_clock::now() + limit;
  while (steady_clock::now() < until) {
    HWND w = FindWindowW(className, nullptr);
    if (w != nullptr && IsWindowVisible(w)) return w;
    std::this_thread::sleep_for(50ms);
  }
  return nullptr;
}

bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int main(int argc, char** argv) {
  const bool tray = argc == 3 && std::strcmp(argv[1], "tray") == 0;
  const bool capsule = argc == 4 && std::strcmp(argv[1], "capsule") == 0;
  if (!tray && !capsule) {
    std::fprintf(stderr, "usage: %s capsule light|dark MARKER | tray MARKER\n", argv[0]);
    return 2;
  }
  const char* marker = argv[argc - 1];
  HWND shown = nullptr;
  if (capsule) {
    odrix_overlay_update(6900, 30000, std::strcmp(argv[2], "dark") == 0 ? 1 : 0);
    if (odrix_overlay_set_enabled(1) != 1) return 1;
    shown = waitForWindow(L"NimbrelOverlayWindow", 10s);
  } else {
    if (odrix_tray_enable("Nimbrel") != 1) return 1;
    HWND owner = nullptr;
    for (int i = 0; i < 200 && owner == nullptr; ++i) {
      owner = FindWindowW(L"NimbrelTrayWindow", nullptr);
      if (owner == nullptr) std::this_thread::sleep_for(50ms);
    }
    if (owner == nullptr) return 1;
    // A right click on the icon, as the shell reports it; the menu opens at the pointer.
    SetCursorPos(600, 500);
    PostMessageW(owner, WM_APP + 1, 1, WM_RBUTTONUP);
    shown = waitForWindow(L"#32768", 10s);  // the menu's window class
  }
  if (shown == nullptr) return 1;
  std::this_thread::sleep_for(500ms);  // its first paint
  RECT r{};
  GetWindowRect(shown, &r);
  std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::fflush(stdout);
  for (int i = 0; i < 600 && !exists(marker); ++i) std::this_thread::sleep_for(100ms);
  if (tray) {
    PostMessageW(shown, WM_KEYDOWN, VK_ESCAPE, 0);
    odrix_tray_disable();
  } else {
    odrix_overlay_set_enabled(0);
  }
  return 0;
}
