// Waiting on this thread's event loop (timers, sockets, queued calls, deferred deletes).
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <functional>

#include "support/wait_for.h"

namespace nimbrel::test {

// Runs the event loop until condition holds or ms pass; whether it holds. Objects deleted
// with deleteLater() are gone after each pass, as in the program's own event loop.
inline bool spinUntil(const std::function<bool()>& condition, int ms = 10000 * kDefaultWaitScale) {
  return waitFor(condition, ms, [] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Yields to the threads being waited for (store writes, the fake service).
    QThread::msleep(1);
  });
}

// Runs `rounds` passes of the event loop, deferred deletes included; no sleeping.
inline void spinRounds(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace nimbrel::test

// Test code calls them unqualified, as the rest of the test support.
using nimbrel::test::spinRounds;
using nimbrel::test::spinUntil;
