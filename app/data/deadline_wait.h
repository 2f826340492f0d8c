// Coroutine waits on a Deadline: a pause, and a task raced against a time limit. Both run
// on the factory's clock, so a test's manual clock decides when they end.
#pragma once

#include <QCoroTask>
#include <chrono>

#include "data/deadline.h"

// Completes `after` from now (real timers when the factory is empty).
QCoro::Task<void> sleepOn(DeadlineFactory deadlines, std::chrono::milliseconds after);

// Waits for task at most `limit`; true when it ended in time. The task keeps running after
// a time-out, its end then goes nowhere; what it throws is swallowed.
QCoro::Task<bool> finishesWithin(QCoro::Task<void> task, std::chrono::milliseconds limit,
                                 DeadlineFactory deadlines);
