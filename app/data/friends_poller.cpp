/*
 * Polls by a chain of single ticks: a one-shot timer starts a tick, the tick awaits
 * settings.fetch, and its end schedules the next timer. The state sits in a shared Core that a
 * suspended tick also holds, so the poller can be destroyed during a fetch. running keeps ticks
 * from overlapping; a refresh asked for meanwhile is remembered in pendingRefresh. Pausing or
 * disposing breaks the chain, and start() begins it again unless the poller is disposed.
 */
#include "data/friends_poller.h"

#include <QDebug>
#include <QTimer>
#include <algorithm>

#include "data/detached_task.h"

namespace {

class QtTimerHandle : public PollerTimers::Handle {
 public:
  QtTimerHandle(std::chrono::milliseconds delay, std::function<void()> fire) : _timer(new QTimer) {
    _timer->setSingleShot(true);
    QObject::connect(_timer, &QTimer::timeout, [f = std::move(fire)] { f(); });
    _timer->start(delay);
  }
  // Later, since the handle may be dropped from inside the timer's own signal.
  ~QtTimerHandle() override {
    _timer->stop();
    _timer->deleteLater();
  }

 private:
  QTimer* _timer;
};

class QtTimers : public PollerTimers {
 public:
  std::unique_ptr<Handle> start(std::chrono::milliseconds delay,
                                std::function<void()> fire) override {
    return std::make_unique<QtTimerHandle>(delay, std::move(fire));
  }
};

}  // namespace

std::shared_ptr<PollerTimers> PollerTimers::system() {
  static const auto timers = std::make_shared<QtTimers>();
  return timers;
}

struct FriendsPoller::Core : std::enable_shared_from_this<Core> {
  Settings settings;
  std::shared_ptr<PollerTimers> timers;
  std::unique_ptr<PollerTimers::Handle> timer;
  bool running = false;
  bool pendingRefresh = false;
  // Starts paused, so refresh() does nothing until start() has been called.
  bool paused = true;
  bool disposed = false;
  int failures = 0;
  int ticksSinceFull = 0;

  bool chatActive() const { return settings.isChatActive && settings.isChatActive(); }

  ms nextDelay() const {
    if (failures == 0) return chatActive() ? settings.activeInterval : settings.idleInterval;
    // The delay doubles with each failure up to 16 times activeInterval, chat open or not. With a
    // 5 s interval and a 60 s maxBackoff, successive failures wait 10, 20, 40, 60 and 60 s.
    const ms backoff = settings.activeInterval * (1 << std::min(failures, 4));
    return std::min(backoff, settings.maxBackoff);
  }

  void startTick(bool forceFull) {
    // tick catches what the fetch throws; this handler sees only errors from the rest of it.
    runDetached(tick(shared_from_this(), forceFull), [](std::exception_ptr) {
      qDebug().noquote() << "[云端]"
                         << "好友刷新出错";
    });
  }

  void schedule() {
    timer.reset();
    // Core owns the timer and the timer owns this callback, so a strong pointer here would be a
    // cycle that keeps Core alive while the timer is pending.
    std::weak_ptr<Core> weak = weak_from_this();
    timer = timers->start(nextDelay(), [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->timer.reset();
      if (self->paused || self->disposed || self->running) return;
      self->startTick(false);
    });
  }

  // The block stays alive through `self` while the fetch is suspended.
  static QCoro::Task<void> tick(std::shared_ptr<Core> self, bool forceFull) {
    // A light tick needs an active chat and a recent full one. With fullEvery at 4, a full tick
    // sets the count to 0, three light ones raise it to 3, and 3 + 1 makes the next one full.
    const bool full =
        forceFull || !self->chatActive() || self->ticksSinceFull + 1 >= self->settings.fullEvery;
    self->ticksSinceFull = full ? 0 : self->ticksSinceFull + 1;
    self->running = true;
    bool ok = false;
    try {
      // With no fetch set, ok stays false and the tick counts as a failure.
      if (self->settings.fetch) ok = co_await self->settings.fetch(full);
    } catch (...) {
      ok = false;
    }
    self->running = false;
    // After disposal no settings callback is called and no timer started.
    if (self->disposed) co_return;
    if (ok) {
      self->failures = 0;
    } else {
      ++self->failures;
      self->ticksSinceFull = 3;
    }
    // However many refreshes came during the fetch, they become one full tick, run at once without
    // the backoff delay. When paused the request is dropped, since start() refreshes anyway.
    if (self->pendingRefresh) {
      self->pendingRefresh = false;
      if (!self->paused) self->startTick(true);
      co_return;
    }
    if (!self->paused) self->schedule();
  }
};

FriendsPoller::FriendsPoller(Settings settings, std::shared_ptr<PollerTimers> timers)
    : _core(std::make_shared<Core>()) {
  _core->settings = std::move(settings);
  _core->timers = timers ? std::move(timers) : PollerTimers::system();
}

FriendsPoller::~FriendsPoller() { dispose(); }

void FriendsPoller::start() {
  if (_core->disposed) return;
  // Cleared first, because refresh() returns early while paused.
  _core->paused = false;
  refresh();
}

void FriendsPoller::refresh() {
  if (_core->disposed || _core->paused) return;
  if (_core->running) {
    _core->pendingRefresh = true;
    return;
  }
  // Drops the waiting timer, so that this tick's end leaves one chain and not two.
  _core->timer.reset();
  _core->startTick(true);
}

// A fetch under way is not cancelled; it still updates the failure count, but schedules nothing
// while paused.
void FriendsPoller::pause() {
  _core->paused = true;
  _core->timer.reset();
}

void FriendsPoller::resume() {
  // Does nothing when polling is already on, where start() would force another full refresh.
  if (!_core->disposed && _core->paused) start();
}

void FriendsPoller::dispose() {
  // Final: start, refresh and resume all test this flag. Calling dispose again is harmless, as the
  // destructor does after an explicit call.
  _core->disposed = true;
  pause();
}

FriendsPoller::ms FriendsPoller::nextDelay() const { return _core->nextDelay(); }
bool FriendsPoller::running() const { return _core->running; }
bool FriendsPoller::paused() const { return _core->paused; }
bool FriendsPoller::pendingRefresh() const { return _core->pendingRefresh; }
int FriendsPoller::failures() const { return _core->failures; }
