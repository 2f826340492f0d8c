/*
 * A non-blocking self-pipe: wake writes one byte, drain reads until nothing is left, and both do
 * nothing while the descriptors are -1.
 */
#include "wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace odrix::x11 {

bool WakePipe::ensure() {
  static std::mutex making;
  std::lock_guard guard(making);
  if (_read.load() >= 0) return true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // Stored before the read end, so whoever sees a read end, as the early return above does, can
  // count on wake having its descriptor.
  _write.store(fds[1]);
  _read.store(fds[0]);
  return true;
}

WakePipe::~WakePipe() {
  const int r = _read.exchange(-1);
  const int w = _write.exchange(-1);
  if (r >= 0) ::close(r);
  if (w >= 0) ::close(w);
}

void WakePipe::wake() {
  const int fd = _write.load();
  if (fd < 0) return;
  const char byte = 1;
  ssize_t n;
  do n = ::write(fd, &byte, 1);
  while (n < 0 && errno == EINTR);
}

void WakePipe::drain() {
  const int fd = _read.load();
  if (fd < 0) return;
  char buf[64];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace odrix::x11
