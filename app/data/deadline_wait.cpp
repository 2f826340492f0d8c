#include "data/deadline_wait.h"

#include <QCoroSignal>
#include <QObject>
#include <QPointer>
#include <memory>

namespace {

// Signals the end of a wait: the task's end or its deadline, whichever comes first.
class Latch : public QObject {
  Q_OBJECT
 public:
  bool done = false;  // the task ended
 signals:
  void finished();
};

QCoro::Task<void> runToLatch(QCoro::Task<void> task, std::shared_ptr<Latch> latch) {
  try {
    co_await std::move(task);
  } catch (...) {
  }
  latch->done = true;
  emit latch->finished();
}

// Queued, so that the wait goes on from the event loop and not from inside the deadline it
// then destroys.
std::function<void()> signalLater(Latch* latch) {
  return [target = QPointer<Latch>(latch)] {
    if (target) QMetaObject::invokeMethod(target, &Latch::finished, Qt::QueuedConnection);
  };
}

}  // namespace

QCoro::Task<void> sleepOn(DeadlineFactory deadlines, std::chrono::milliseconds after) {
  auto latch = std::make_shared<Latch>();
  const auto deadline = makeDeadline(deadlines, signalLater(latch.get()));
  deadline->start(after);
  co_await qCoro(latch.get(), &Latch::finished);
}

QCoro::Task<bool> finishesWithin(QCoro::Task<void> task, std::chrono::milliseconds limit,
                                 DeadlineFactory deadlines) {
  auto latch = std::make_shared<Latch>();
  runToLatch(std::move(task), latch);
  if (latch->done) co_return true;
  const auto deadline = makeDeadline(deadlines, signalLater(latch.get()));
  deadline->start(limit);
  co_await qCoro(latch.get(), &Latch::finished);
  co_return latch->done;
}

#include "deadline_wait.moc"
