// The one way the library runs a thread of its own (capture, tray, capsule): start it,
// wait a bounded time until it is ready or has ended, stop it with a bounded wait, and
// keep a thread that outlives that wait until it has ended: the owner joins it at a later
// start or stop, and at unload waits for it, so that no thread runs the library's code
// once it is unmapped.
//
// Every start and every stop takes a new generation. A thread marks itself ready with the
// generation it was started with, so one that outlived its stop's wait can neither pass
// for a newer start nor clear what the newer one set.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "backend_slot.h"

namespace odrix {

// How the platform layer makes threads.
struct ThreadSystem {
  // Runs entry(arg) on a new thread. On failure answers 0 and names the failing function
  // and its error code.
  uintptr_t (*create)(void (*entry)(void*), void* arg, const char16_t** function, uint32_t* code);
  // Waits at most timeoutMs (kWaitForever: without limit) for the thread to be done with
  // the library's code; true then, and the handle is released. Otherwise the handle stays
  // valid for a later join.
  bool (*join)(uintptr_t thread, uint32_t timeoutMs);
};

inline constexpr uint32_t kWaitForever = UINT32_MAX;

extern BackendSlot<ThreadSystem> threadSystemSlot;

class ThreadOwner;

// What a thread knows of the start that made it.
class RunToken {
 public:
  // Still the latest start: false once a stop or a newer start came.
  bool current() const;
  // The thread is ready: the start's wait ends with success. Does nothing for a start
  // that is no longer current.
  void markRunning() const;
  // Stores `value` (a window, say) for callers to reach, unless a stop or a newer start
  // came; true when stored.
  bool publish(std::atomic<uintptr_t>& slot, uintptr_t value) const;
  // Empties `slot` if it still holds `own` and no newer start came, so that a thread that
  // ends late leaves a newer start's window alone. True when emptied.
  bool withdraw(std::atomic<uintptr_t>& slot, uintptr_t own) const;

 private:
  friend class ThreadOwner;
  RunToken(ThreadOwner& owner, uint64_t generation) : _owner(&owner), _generation(generation) {}
  ThreadOwner* _owner;
  uint64_t _generation;
};

// What the owned thread does.
struct ThreadJob {
  // The thread's work: marks the token running once ready, and returns once the token is
  // no longer current (or on its own, when what it serves has gone).
  void (*body)(const RunToken& run, void* context);
  // Asks the thread to look at its token again (called by a stop after the generation
  // moved on).
  void (*wake)(void* context);
  void* context;
};

struct ThreadLimits {
  uint32_t startWaitMs;
  uint32_t stopWaitMs;
  // A thread that failed or ended on its own is kept until a stop, and a start answers
  // false meanwhile (the capture's rule); otherwise a start replaces it.
  bool keepEndedUntilStop;
};

class ThreadOwner {
 public:
  ThreadOwner(const ThreadJob& job, const ThreadLimits& limits,
              const ThreadSystem* system = nullptr)
      : _job(job), _limits(limits), _fixedSystem(system) {}
  ThreadOwner(const ThreadOwner&) = delete;
  ThreadOwner& operator=(const ThreadOwner&) = delete;
  // At unload: a thread still running is asked to end, and waited for, as is every
  // thread that outlived an earlier stop.
  ~ThreadOwner() { (void)stop(kWaitForever); }

  struct Failure {
    const char16_t* function = nullptr;  // null: no thread could be made, for no named reason
    uint32_t code = 0;
  };

  // Starts the thread unless the latest start runs, then waits up to the start limit for
  // it to be ready or to end. True when it runs; `failure` is set when no thread was made.
  bool start(Failure* failure = nullptr);
  // Moves the generation on, wakes the thread and waits up to the stop limit (or
  // `waitMs`). True when no thread of this owner can run any more: with kWaitForever,
  // once every thread it ever made has been joined.
  bool stop();
  bool stop(uint32_t waitMs);
  // Whether the thread of the latest start is ready and has not ended.
  bool running() const;
  // Whether a thread is held (running, starting, or ended but not yet stopped).
  bool holdsThread() const;
  // Threads that outlived their stop's wait and have not been joined yet.
  size_t lateThreads() const;

 private:
  friend class RunToken;
  struct Run;
  static void entry(void* run);
  const ThreadSystem* system() const;
  bool stopLocked(uint32_t waitMs);
  // Joins the late threads that have ended (every one, with kWaitForever).
  void joinLateLocked(uint32_t waitMs);
  uint64_t nextGeneration(bool starting = false);
  void clearRunning(uint64_t generation);

  const ThreadJob _job;
  const ThreadLimits _limits;
  const ThreadSystem* const _fixedSystem;
  mutable std::mutex _callerMutex;  // one start or stop at a time; never taken by the thread
  std::mutex _stateMutex;           // generation moves and publications, never held while waiting
  std::atomic<uint64_t> _generation{0};
  std::atomic<uint64_t> _latestStart{0};  // the generation of the latest start
  std::atomic<uint64_t> _runningMark{0};
  // Under _callerMutex.
  uintptr_t _thread = 0;
  Run* _run = nullptr;
  struct Late {
    uintptr_t thread;
    Run* run;
  };
  std::vector<Late> _late;
};

}  // namespace odrix
