// A thread system of the standard library for the engine core's tests, scripted to fail
// a creation or to keep a thread past its join's wait, as a layer does with a thread that
// outlives its stop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "thread_owner.h"

namespace nimbrel::test {

struct ScriptedThreads {
  int created = 0;                // creations asked for, failed ones included
  bool failCreate = false;        // answers "CreateThread" with code 8
  bool letGo = false;             // threads made now outlast every bounded join
  std::atomic<int> lingering{0};  // those whose work has not returned yet
  std::atomic<int> joined{0};     // threads joined, however they were made

  void reset() {
    created = 0;
    failCreate = false;
    letGo = false;
    joined = 0;
  }

  // Until every thread made with letGo has returned from its work.
  void waitForLingering() const {
    while (lingering.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  static ScriptedThreads& script() {
    static ScriptedThreads s;
    return s;
  }

  static const odrix::ThreadSystem* system() {
    static constexpr odrix::ThreadSystem kSystem{&create, &join};
    return &kSystem;
  }

 private:
  struct Held {
    std::thread t;
    bool letGo = false;
    std::atomic<bool> ended{false};
  };

  static uintptr_t create(void (*entry)(void*), void* arg, const char16_t** function,
                          uint32_t* code) {
    ScriptedThreads& s = script();
    ++s.created;
    if (s.failCreate) {
      *function = u"CreateThread";
      *code = 8;
      return 0;
    }
    auto* h = new Held;
    h->letGo = s.letGo;
    if (h->letGo) ++s.lingering;
    h->t = std::thread([h, entry, arg] {
      entry(arg);
      if (h->letGo) --script().lingering;
      h->ended = true;
    });
    return reinterpret_cast<uintptr_t>(h);
  }

  // A kept thread is joined once it has ended, or by a wait without limit.
  static bool join(uintptr_t thread, uint32_t timeoutMs) {
    auto* h = reinterpret_cast<Held*>(thread);
    if (h->letGo && timeoutMs != odrix::kWaitForever && !h->ended) return false;
    h->t.join();
    delete h;
    ++script().joined;
    return true;
  }
};

}  // namespace nimbrel::test
