// A thread system of the standard library for the engine core's tests, scripted to fail
// a creation or to let a thread go as a layer lets go of one that outlives its wait.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "thread_owner.h"

namespace nimbrel::test {

struct ScriptedThreads {
  int created = 0;                     // creations asked for, failed ones included
  bool failCreate = false;             // answers "CreateThread" with code 8
  bool letGo = false;                  // threads made now are not waited for by their join
  std::vector<std::thread> lettingGo;  // those, to be joined by the test

  void reset() {
    for (std::thread& t : lettingGo)
      if (t.joinable()) t.join();
    *this = {};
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
    auto* h = new Held{std::thread(entry, arg), s.letGo};
    return reinterpret_cast<uintptr_t>(h);
  }

  static bool join(uintptr_t thread, uint32_t) {
    auto* h = reinterpret_cast<Held*>(thread);
    const bool ended = !h->letGo;
    if (ended)
      h->t.join();
    else
      script().lettingGo.push_back(std::move(h->t));
    delete h;
    return ended;
  }
};

}  // namespace nimbrel::test
