#include "thread_owner.h"

#include <chrono>
#include <thread>

namespace odrix {

constinit BackendSlot<ThreadSystem> threadSystemSlot;

// One start's thread. Freed by the owner once the thread has been joined; a thread that
// is let go keeps it.
struct ThreadOwner::Run {
  ThreadOwner* owner;
  uint64_t generation;
  std::atomic<bool> finished{false};
};

bool RunToken::current() const { return owner_->generation_.load() == generation_; }

void RunToken::markRunning() const {
  std::lock_guard guard(owner_->stateMutex_);
  if (owner_->generation_.load() == generation_) owner_->runningMark_.store(generation_);
}

bool RunToken::publish(std::atomic<uintptr_t>& slot, uintptr_t value) const {
  // Under the lock a stop moves the generation with: a stop either sees the value (and
  // can wake the thread through it) or this sees the stop.
  std::lock_guard guard(owner_->stateMutex_);
  if (owner_->generation_.load() != generation_) return false;
  slot.store(value);
  return true;
}

bool RunToken::withdraw(std::atomic<uintptr_t>& slot, uintptr_t own) const {
  std::lock_guard guard(owner_->stateMutex_);
  return owner_->latestStart_.load() == generation_ && slot.compare_exchange_strong(own, 0);
}

const ThreadSystem* ThreadOwner::system() const {
  return fixedSystem_ != nullptr ? fixedSystem_ : threadSystemSlot.get();
}

uint64_t ThreadOwner::nextGeneration(bool starting) {
  std::lock_guard guard(stateMutex_);
  const uint64_t generation = generation_.fetch_add(1) + 1;
  if (starting) latestStart_.store(generation);
  return generation;
}

void ThreadOwner::clearRunning(uint64_t generation) {
  runningMark_.compare_exchange_strong(generation, 0);
}

bool ThreadOwner::running() const {
  const uint64_t mark = runningMark_.load();
  return mark != 0 && mark == generation_.load();
}

bool ThreadOwner::holdsThread() const {
  std::lock_guard guard(callerMutex_);
  return thread_ != 0;
}

void ThreadOwner::entry(void* arg) {
  auto* run = static_cast<Run*>(arg);
  ThreadOwner& owner = *run->owner;
  const RunToken token(owner, run->generation);
  owner.job_.body(token, owner.job_.context);
  owner.clearRunning(run->generation);
  // The last touch: from here the owner may free the run.
  run->finished.store(true);
}

bool ThreadOwner::start(Failure* failure) {
  std::lock_guard caller(callerMutex_);
  if (running()) return true;
  if (thread_ != 0) {
    if (limits_.keepEndedUntilStop) return false;
    // A start that never became ready, or a thread that ended on its own: its generation
    // ends now, and one that outlives the wait is let go.
    (void)stopLocked(limits_.stopWaitMs);
  }
  const ThreadSystem* threads = system();
  if (threads == nullptr) {
    if (failure != nullptr) *failure = {u"CreateThread", 0};
    return false;
  }
  auto* run = new Run{this, nextGeneration(true)};
  Failure failed;
  const uintptr_t handle = threads->create(&ThreadOwner::entry, run, &failed.function, &failed.code);
  if (handle == 0) {
    delete run;
    (void)nextGeneration();
    if (failure != nullptr) *failure = failed;
    return false;
  }
  thread_ = handle;
  run_ = run;

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limits_.startWaitMs);
  while (!running() && !run->finished.load() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return running();
}

bool ThreadOwner::stop() { return stop(limits_.stopWaitMs); }

bool ThreadOwner::stop(uint32_t waitMs) {
  std::lock_guard caller(callerMutex_);
  return stopLocked(waitMs);
}

bool ThreadOwner::stopLocked(uint32_t waitMs) {
  (void)nextGeneration();
  if (thread_ == 0) return true;
  if (job_.wake != nullptr) job_.wake(job_.context);
  const ThreadSystem* threads = system();
  const bool ended = threads != nullptr && threads->join(thread_, waitMs);
  if (ended) delete run_;
  thread_ = 0;
  run_ = nullptr;
  return ended;
}

}  // namespace odrix
