/*
 * Awaits the task inside a second coroutine that catches what it throws, so the outer task can be
 * discarded.
 */
#include "data/detached_task.h"

#include <utility>

namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onError) {
  try {
    co_await std::move(task);
  } catch (...) {
    // Without a handler the exception ends here.
    if (onError) onError(std::current_exception());
  }
}

}  // namespace

void runDetached(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onError) {
  (void)guarded(std::move(task), std::move(onError));
}
