#include "thread_owner.h"

#include <chrono>
#include <thread>

namespace odrix {

constinit BackendSlot<ThreadSystem> threadSystemSlot;

// One start's thread. Freed by the owner once the thread has been joined.
struct ThreadOwner::Run {
  ThreadOwner* owner;
  uint64_t generation;
  std::atomic<bool> finished{false};
};

bool RunToken::current() const { return _owner->_generation.load() == _generation; }

void RunToken::markRunning() const {
  std::lock_guard guard(_owner->_stateMutex);
  if (_owner->_generation.load() == _generation) _owner->_runningMark.store(_generation);
}

bool RunToken::publish(std::atomic<uintptr_t>& slot, uintptr_t value) const {
  // Under the lock a stop moves the generation with: a stop either sees the value (and
  // can wake the thread through it) or this sees the stop.
  std::lock_guard guard(_owner->_stateMutex);
  if (_owner->_generation.load() != _generation) return false;
  slot.store(value);
  return true;
}

bool RunToken::withdraw(std::atomic<uintptr_t>& slot, uintptr_t own) const {
  std::lock_guard guard(_owner->_stateMutex);
  return _owner->_latestStart.load() == _generation && slot.compare_exchange_strong(own, 0);
}

const ThreadSystem* ThreadOwner::system() const {
  return _fixedSystem != nullptr ? _fixedSystem : threadSystemSlot.get();
}

uint64_t ThreadOwner::nextGeneration(bool starting) {
  std::lock_guard guard(_stateMutex);
  const uint64_t generation = _generation.fetch_add(1) + 1;
  if (starting) _latestStart.store(generation);
  return generation;
}

void ThreadOwner::clearRunning(uint64_t generation) {
  _runningMark.compare_exchange_strong(generation, 0);
}

bool ThreadOwner::running() const {
  const uint64_t mark = _runningMark.load();
  return mark != 0 && mark == _generation.load();
}

bool ThreadOwner::holdsThread() const {
  std::lock_guard guard(_callerMutex);
  return _thread != 0;
}

size_t ThreadOwner::lateThreads() const {
  std::lock_guard guard(_callerMutex);
  return _late.size();
}

void ThreadOwner::entry(void* arg) {
  auto* run = static_cast<Run*>(arg);
  ThreadOwner& owner = *run->owner;
  const RunToken token(owner, run->generation);
  owner._job.body(token, owner._job.context);
  owner.clearRunning(run->generation);
  // The last touch: from here the owner may free the run.
  run->finished.store(true);
}

bool ThreadOwner::start(Failure* failure) {
  std::lock_guard caller(_callerMutex);
  if (running()) return true;
  joinLateLocked(0);
  if (_thread != 0) {
    if (_limits.keepEndedUntilStop) return false;
    // A start that never became ready, or a thread that ended on its own: its generation
    // ends now, and one that outlives the wait is let go.
    (void)stopLocked(_limits.stopWaitMs);
  }
  const ThreadSystem* threads = system();
  if (threads == nullptr) {
    if (failure != nullptr) *failure = {u"CreateThread", 0};
    return false;
  }
  auto* run = new Run{this, nextGeneration(true)};
  Failure failed;
  const uintptr_t handle =
      threads->create(&ThreadOwner::entry, run, &failed.function, &failed.code);
  if (handle == 0) {
    delete run;
    (void)nextGeneration();
    if (failure != nullptr) *failure = failed;
    return false;
  }
  _thread = handle;
  _run = run;

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(_limits.startWaitMs);
  while (!running() && !run->finished.load() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return running();
}

bool ThreadOwner::stop() { return stop(_limits.stopWaitMs); }

bool ThreadOwner::stop(uint32_t waitMs) {
  std::lock_guard caller(_callerMutex);
  return stopLocked(waitMs);
}

bool ThreadOwner::stopLocked(uint32_t waitMs) {
  (void)nextGeneration();
  bool ended = true;
  if (_thread != 0) {
    if (_job.wake != nullptr) _job.wake(_job.context);
    const ThreadSystem* threads = system();
    ended = threads != nullptr && threads->join(_thread, waitMs);
    if (ended)
      delete _run;
    else
      _late.push_back({_thread, _run});  // its generation is over: it only has to end
    _thread = 0;
    _run = nullptr;
  }
  joinLateLocked(waitMs == kWaitForever ? kWaitForever : 0);
  return ended && _late.empty();
}

void ThreadOwner::joinLateLocked(uint32_t waitMs) {
  const ThreadSystem* threads = system();
  if (threads == nullptr) return;
  std::erase_if(_late, [&](const Late& late) {
    if (!threads->join(late.thread, waitMs)) return false;
    delete late.run;
    return true;
  });
}

}  // namespace odrix
