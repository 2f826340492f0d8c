// Starting a task nobody awaits, so that what it throws is reported instead of lost.
#pragma once

#include <QCoroTask>
#include <exception>
#include <functional>

// Runs task to its end on its own; an exception it throws goes to onError (if set).
void runDetached(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onError);
