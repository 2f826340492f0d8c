// Running a piece of blocking work (file reads and writes) on the shared worker pool and
// awaiting it from the user-interface thread.
#pragma once

#include <QFuture>
#include <QCoroFuture>
#include <QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace off_thread_detail {

template <typename T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
};
template <>
struct Outcome<void> {
  std::exception_ptr error;
};

// Starts job on the shared worker pool; the future finishes when it has run.
QFuture<void> start(std::function<void()> job);

template <typename T>
QCoro::Task<T> awaitOutcome(QFuture<void> done, std::shared_ptr<Outcome<T>> outcome) {
  co_await done;
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

}  // namespace off_thread_detail

// Runs work on the shared worker pool; the task completes on the awaiting thread with
// work's result, or rethrows what work threw. Not a coroutine itself, so that work is
// never captured from a coroutine frame; name the work in a local before awaiting (g++ 12
// mishandles lambda temporaries inside a co_await expression).
template <typename Work>
auto runOffThread(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
  using T = std::invoke_result_t<Work&>;
  auto outcome = std::make_shared<off_thread_detail::Outcome<T>>();
  QFuture<void> done = off_thread_detail::start([work = std::move(work), outcome]() mutable {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
      } else {
        outcome->value.emplace(work());
      }
    } catch (...) {
      outcome->error = std::current_exception();
    }
  });
  return off_thread_detail::awaitOutcome<T>(std::move(done), std::move(outcome));
}
