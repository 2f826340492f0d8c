// A gate the state's store open waits at on its own thread, so a test holds the open
// as long as it likes and sees what the user-interface thread does meanwhile.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class OpenGate {
 public:
  // Called by the open: waits until released.
  void pass() {
    std::unique_lock lock(_mutex);
    _entered = true;
    _thread = std::this_thread::get_id();
    _changed.notify_all();
    _changed.wait(lock, [this] { return _released; });
  }
  void release() {
    {
      std::lock_guard lock(_mutex);
      _released = true;
    }
    _changed.notify_all();
  }
  bool entered() {
    std::lock_guard lock(_mutex);
    return _entered;
  }
  // The thread the open ran on (valid once entered).
  std::thread::id thread() {
    std::lock_guard lock(_mutex);
    return _thread;
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  bool _entered = false;
  bool _released = false;
  std::thread::id _thread{};
};
