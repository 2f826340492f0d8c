// Event-loop waits for code whose time limits run on a ManualClock: the network and queued
// work go on in real time, the limits only when the test moves the clock.
#pragma once

#include <QtCore/qtestsupport_core.h>

#include <QCoreApplication>
#include <chrono>

#include "support/manual_clock.h"

// Handles events until the clock's earliest deadline falls due exactly `in` from now: the
// code under test has reached the step that this limit guards.
inline bool waitUntilDueIn(const ManualClock& clock, std::chrono::milliseconds in,
                           int realMs = 10000) {
  return QTest::qWaitFor([&] { return clock.nextDueIn() == in; }, realMs);
}

// Moves the clock on and handles what that set going (waits resumed from the event loop).
inline void advanceAndSettle(ManualClock& clock, std::chrono::milliseconds by) {
  clock.advance(by);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}
