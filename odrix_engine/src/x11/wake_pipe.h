// Wakes a library thread that waits in poll: callers write a byte, the thread drains
// them. Made on first use and kept while the library is loaded, so that a caller never
// writes to a descriptor that was closed and reused; bytes written while no thread runs
// are drained by the next one. Closed when the library is unloaded: the pipes are static
// objects of the layers, made before any thread owner, so they go after every thread
// has been stopped.
#pragma once

#include <atomic>

namespace odrix::x11 {

class WakePipe {
 public:
  constexpr WakePipe() = default;
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;
  // False when no pipe could be made.
  bool ensure();
  // A full pipe already holds a wake-up.
  void wake();
  void drain();
  int readFd() const { return _read.load(); }

 private:
  std::atomic<int> _read{-1};
  std::atomic<int> _write{-1};
};

}  // namespace odrix::x11
