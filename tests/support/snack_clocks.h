// Linked into every screen test program: each window runs its snack bars on a clock of its
// own that moves only when the test moves it. A snack bar then stays until a newer one
// replaces it, its window goes or the test runs the window's clock past its duration, so
// how busy the machine is, or which test ran before, never decides what a test reads.
//
//   showSnackBar(window, "已保存", 4000);
//   snackClockOf(window).advance(std::chrono::milliseconds(4000));   // now it has run out
#pragma once

#include "support/manual_clock.h"

class QWidget;

// The clock of the top-level window that holds `context`. A test may give a window
// another clock with setSnackBarDeadlines; this one then no longer counts.
ManualClock& snackClockOf(QWidget* context);
