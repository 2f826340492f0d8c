// What the desktop runner does differently per system: how the main window becomes the
// window of class "NimbrelWindow" that the engine library looks for, and how the system
// asks the program to end. One implementation per system (platform_runner_posix.cpp,
// platform_runner_win32.cpp), chosen by the build and linked into the program alone.
#pragma once

#include <functional>

class MainWindow;

namespace platform {

struct RunnerHooks {
  // The system asks the program to end (a signal, the session manager): quit through the
  // event loop, which saves first.
  std::function<void()> quit;
  // The session is ending (log off, shut down): save now, before returning.
  std::function<void()> saveNow;
  // The user minimised (true) or restored (false) the main window by the system's frame.
  std::function<void(bool)> minimized;
};

// Makes window the program's main window for the system. Call once, before it is shown.
void adoptMainWindow(MainWindow& window, RunnerHooks hooks);

// Shows, restores and raises the main window (the tray's command, a second start).
void showMainWindow(MainWindow& window);

}  // namespace platform
