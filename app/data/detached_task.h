// Starting a task nobody awaits, so that what it throws is reported instead of lost.
//
// The rule for every coroutine in app/: across a co_await it holds no reference or raw
// pointer to the store, the configuration, the state, the engine binding or a widget. It
// holds a guard (a QPointer for a QObject, a Guarded<T> from core/lifetime.h for the store
// and the engine) and checks it after every wait, reaching the configuration afresh through
// the store's guard: a quit, a sign-out or a closed dialog may free any of them while an
// answer is awaited.
#pragma once

#include <QCoroTask>
#include <exception>
#include <functional>

// Runs task to its end on its own; an exception it throws goes to onError (if set).
void runDetached(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onError);
