// Keeps the friends page current while it is on screen: one fetch at a time on one-shot
// timers, a full refresh or a light one of the open conversation, longer waits after
// failures, refreshes asked for during a fetch folded into one, nothing while paused.
//
// The poller's state lives in a shared block that a running fetch keeps alive, so the page
// (and the poller with it) may go away while a fetch is suspended: the fetch then finishes
// and changes nothing.
//
//   FriendsPoller poller({.fetch = [page](bool full) { return page->_fetch(full); },
//                         .isChatActive = [page] { return page->chatActive(); }});
//   poller.start();    // the first full tick at once
//   poller.pause();    // the window went away
//   poller.resume();   // it came back: a full tick at once
#pragma once

#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>

// One-shot timers behind a seam, so tests drive the poller by a clock of their own.
class PollerTimers {
 public:
  // Destroying the handle cancels its timer.
  class Handle {
   public:
    virtual ~Handle() = default;
  };
  virtual ~PollerTimers() = default;
  virtual std::unique_ptr<Handle> start(std::chrono::milliseconds delay,
                                        std::function<void()> fire) = 0;
  // Timers of the event loop.
  static std::shared_ptr<PollerTimers> system();
};

class FriendsPoller {
 public:
  using ms = std::chrono::milliseconds;
  struct Settings {
    // One refresh; true when it worked. A fetch that throws counts as false.
    std::function<QCoro::Task<bool>(bool forceFull)> fetch;
    // A conversation is open on the messages tab: short interval and light ticks.
    std::function<bool()> isChatActive;
    ms activeInterval{5000};
    ms idleInterval{10000};
    int fullEvery = 3;
    ms maxBackoff{60000};
  };

  explicit FriendsPoller(Settings settings,
                         std::shared_ptr<PollerTimers> timers = PollerTimers::system());
  // Disposes: a fetch under way finishes but changes nothing.
  ~FriendsPoller();
  FriendsPoller(const FriendsPoller&) = delete;
  FriendsPoller& operator=(const FriendsPoller&) = delete;

  void start();
  void refresh();
  void pause();
  void resume();
  void dispose();
  // The delay the next timer gets.
  ms nextDelay() const;

  // Its state: the poller shows nothing, so its tests (and the page's, waiting for a
  // refresh to end) read it here.
  bool running() const;
  bool paused() const;
  bool pendingRefresh() const;
  int failures() const;

  struct Core;

 private:
  std::shared_ptr<Core> _core;
};
