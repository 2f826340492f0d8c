#include "wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace odrix::x11 {

bool WakePipe::ensure() {
  static std::mutex making;
  std::lock_guard guard(making);
  if (read_.load() >= 0) return true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  write_.store(fds[1]);
  read_.store(fds[0]);
  return true;
}

WakePipe::~WakePipe() {
  const int r = read_.exchange(-1);
  const int w = write_.exchange(-1);
  if (r >= 0) ::close(r);
  if (w >= 0) ::close(w);
}

void WakePipe::wake() {
  const int fd = write_.load();
  if (fd < 0) return;
  const char byte = 1;
  ssize_t n;
  do n = ::write(fd, &byte, 1);
  while (n < 0 && errno == EINTR);
}

void WakePipe::drain() {
  const int fd = read_.load();
  if (fd < 0) return;
  char buf[64];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace odrix::x11
