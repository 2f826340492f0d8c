// Library threads on Linux: POSIX threads that ignore SIGPIPE. A write to a server that
// has gone must fail on its own thread, not end the process through the signal's default
// action.
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "thread_owner.h"

namespace odrix::x11 {

namespace {

struct PosixThread {
  pthread_t id{};
  void (*entry)(void*) = nullptr;
  void* arg = nullptr;
};

void* threadMain(void* block) {
  auto* t = static_cast<PosixThread*>(block);
  t->entry(t->arg);
  return nullptr;
}

uintptr_t create(void (*entry)(void*), void* arg, const char16_t** function, uint32_t* code) {
  auto* t = new PosixThread{{}, entry, arg};
  // The new thread inherits the mask: SIGPIPE stays pending on it, and the write that
  // raised it answers EPIPE.
  sigset_t pipe, before;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  const int rc = pthread_create(&t->id, nullptr, &threadMain, t);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (rc != 0) {
    delete t;
    *function = u"pthread_create";
    *code = static_cast<uint32_t>(rc);
    return 0;
  }
  return reinterpret_cast<uintptr_t>(t);
}

bool join(uintptr_t thread, uint32_t timeoutMs) {
  auto* t = reinterpret_cast<PosixThread*>(thread);
  int rc = 0;
  if (timeoutMs == kWaitForever) {
    rc = pthread_join(t->id, nullptr);
  } else if (timeoutMs == 0) {
    rc = pthread_tryjoin_np(t->id, nullptr);
  } else {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) deadline.tv_sec += 1, deadline.tv_nsec -= 1000000000L;
    rc = pthread_timedjoin_np(t->id, nullptr, &deadline);
  }
  // Not detached when the wait runs out: the owner joins it later, and before an unload.
  if (rc != 0) return false;
  delete t;
  return true;
}

constexpr ThreadSystem kThreads{&create, &join};

[[maybe_unused]] const bool kInstalled = threadSystemSlot.install(&kThreads);

}  // namespace

}  // namespace odrix::x11
