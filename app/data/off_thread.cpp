#include "data/off_thread.h"

#include <QPromise>
#include <QThreadPool>

namespace off_thread_detail {

QFuture<void> start(std::function<void()> job) {
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([job = std::move(job), promise]() {
    job();  // never throws: the caller's wrapper keeps what it throws
    promise->finish();
  });
  return future;
}

}  // namespace off_thread_detail
