// Built only into a test copy of the engine library: every thread the library starts
// lingers after its work for as long as a test asks, in this library's own code, as a
// thread starved of the processor on a busy machine does after its stop.
#include <time.h>

#include <atomic>
#include <cstdint>

#include "odrix_engine.h"
#include "thread_owner.h"

namespace {

std::atomic<uint32_t> gLingerMs{0};
const odrix::ThreadSystem* gPlatform = nullptr;

struct Work {
  void (*entry)(void*);
  void* arg;
};

void lingerAfter(void* block) {
  const Work work = *static_cast<Work*>(block);
  delete static_cast<Work*>(block);
  work.entry(work.arg);
  const uint32_t ms = gLingerMs.load();
  timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

uintptr_t create(void (*entry)(void*), void* arg, const char16_t** function, uint32_t* code) {
  auto* work = new Work{entry, arg};
  const uintptr_t thread = gPlatform->create(&lingerAfter, work, function, code);
  if (thread == 0) delete work;
  return thread;
}

bool join(uintptr_t thread, uint32_t timeoutMs) { return gPlatform->join(thread, timeoutMs); }

constexpr odrix::ThreadSystem kLingering{&create, &join};

}  // namespace

// Threads started from now on linger `ms` after their work before they end.
extern "C" ODRIX_API void odrix_test_linger_after_work(uint32_t ms) {
  if (gPlatform == nullptr) {
    gPlatform = odrix::threadSystemSlot.get();
    odrix::threadSystemSlot.install(&kLingering);
  }
  gLingerMs.store(ms);
}
