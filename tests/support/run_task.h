// Runs a QCoro task to its end on a local event loop and catches what it throws.
// An exception that escapes into QCoro::waitFor hangs the test for good, so every
// test waits through runTask instead.
#pragma once

#include <QCoroTask>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "support/qt_print.h"

template <typename T>
struct TaskOutcome {
  std::optional<T> value;
  std::exception_ptr error;

  bool ok() const { return value.has_value(); }
  // The caught exception as E, or nullopt when none was thrown or it was another type.
  template <typename E>
  std::optional<E> errorAs() const {
    if (!error) return std::nullopt;
    try {
      std::rethrow_exception(error);
    } catch (const E& e) {
      return e;
    } catch (...) {
    }
    return std::nullopt;
  }
  // what() of the caught exception, or "" when there is none.
  std::string what() const {
    if (!error) return {};
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
    }
    return "(not a std::exception)";
  }
};

struct Done {};

namespace run_task_detail {
template <typename T>
QCoro::Task<TaskOutcome<T>> catching(QCoro::Task<T> task) {
  TaskOutcome<T> out;
  try {
    out.value = co_await std::move(task);
  } catch (...) {
    out.error = std::current_exception();
  }
  co_return out;
}

inline QCoro::Task<TaskOutcome<Done>> catching(QCoro::Task<void> task) {
  TaskOutcome<Done> out;
  try {
    co_await std::move(task);
    out.value = Done{};
  } catch (...) {
    out.error = std::current_exception();
  }
  co_return out;
}
}  // namespace run_task_detail

template <typename T>
auto runTask(QCoro::Task<T> task) {
  return QCoro::waitFor(run_task_detail::catching(std::move(task)));
}

namespace run_task_detail {
template <typename T>
struct OutcomeOf {
  using type = TaskOutcome<T>;
};
template <>
struct OutcomeOf<void> {
  using type = TaskOutcome<Done>;
};
}  // namespace run_task_detail

// Starts a task without waiting for it (for tests that move a clock while it runs): the
// holder is empty until the task ends, then holds its outcome.
template <typename T>
auto startTask(QCoro::Task<T> task) {
  using Out = typename run_task_detail::OutcomeOf<T>::type;
  auto out = std::make_shared<std::optional<Out>>();
  [](QCoro::Task<T> t, std::shared_ptr<std::optional<Out>> o) -> QCoro::Task<void> {
    *o = co_await run_task_detail::catching(std::move(t));
  }(std::move(task), out);
  return out;
}
