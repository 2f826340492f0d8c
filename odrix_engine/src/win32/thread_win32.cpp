// Library threads on Windows. Once a thread has said it is done, an unload may unmap
// this library at once, so not one instruction of it may run after that signal: the
// thread's entry jumps into SetEvent, which returns straight to the system's thread start.
#include <windows.h>

#include "thread_owner.h"

namespace odrix::win32 {

namespace {

struct Win32Thread {
  HANDLE thread = nullptr;
  HANDLE done = nullptr;  // set as the thread's last act
  void (*entry)(void*) = nullptr;
  void* arg = nullptr;
};

}  // namespace

// The thread's work; answers the event that tells the waiter it is done.
extern "C" HANDLE odrix_thread_run(void* block) noexcept {
  auto* t = static_cast<Win32Thread*>(block);
  const HANDLE done = t->done;
  t->entry(t->arg);
  return done;
}

extern "C" DWORD WINAPI odrix_thread_entry(LPVOID block);
asm(R"(
  .text
  .p2align 4
  .def odrix_thread_entry; .scl 3; .type 32; .endef
odrix_thread_entry:
  .seh_proc odrix_thread_entry
  subq $40, %rsp
  .seh_stackalloc 40
  .seh_endprologue
  call odrix_thread_run
  addq $40, %rsp
  movq %rax, %rcx
  jmp *__imp_SetEvent(%rip)
  .seh_endproc
)");

namespace {

uintptr_t create(void (*entry)(void*), void* arg, const char16_t** function, uint32_t* code) {
  auto* t = new Win32Thread;
  t->entry = entry;
  t->arg = arg;
  t->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (t->done == nullptr) {
    *function = u"CreateEventW";
    *code = GetLastError();
    delete t;
    return 0;
  }
  t->thread = CreateThread(nullptr, 0, &odrix_thread_entry, t, 0, nullptr);
  if (t->thread == nullptr) {
    *function = u"CreateThread";
    *code = GetLastError();
    CloseHandle(t->done);
    delete t;
    return 0;
  }
  return reinterpret_cast<uintptr_t>(t);
}

// Waits for the done event rather than the thread's end alone: at unload the loader lock
// is held, and a thread cannot finish ending before it is released. At process end the
// thread has already been ended, and its handle is signalled.
bool join(uintptr_t thread, uint32_t timeoutMs) {
  auto* t = reinterpret_cast<Win32Thread*>(thread);
  const HANDLE objects[2] = {t->done, t->thread};
  const DWORD wait = timeoutMs == kWaitForever ? INFINITE : timeoutMs;
  const DWORD r = WaitForMultipleObjects(2, objects, FALSE, wait);
  // A thread still running keeps its handles for the owner's later join.
  if (r != WAIT_OBJECT_0 && r != WAIT_OBJECT_0 + 1) return false;
  CloseHandle(t->thread);
  CloseHandle(t->done);
  delete t;
  return true;
}

constexpr ThreadSystem kThreads{&create, &join};

[[maybe_unused]] const bool kInstalled = threadSystemSlot.install(&kThreads);

}  // namespace

}  // namespace odrix::win32
