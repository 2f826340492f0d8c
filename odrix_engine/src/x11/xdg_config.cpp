/*
 * Locates the per-user config folder and the running program, and does the file work for settings.
 * Failures come back as false or nullopt. writeFileAtomically creates no folders, so makeFolders
 * must have run for its parent first.
 */
#include "xdg_config.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace odrix::x11 {

std::optional<std::string> configHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
  const char* home = std::getenv("HOME");
  std::string base;
  if (home != nullptr && home[0] == '/') {
    base = home;
  } else {
    const passwd* pw = getpwuid(getuid());
    if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] != '/') return std::nullopt;
    base = pw->pw_dir;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/.config";
}

bool makeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  // Starting at 1 skips the root slash: "/a/b" makes "/a", then "/a/b".
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  // EEXIST also comes for a plain file, so the final path is checked here.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool readAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // End of file before size bytes is a failure too, with data partly filled.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool writeAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode) {
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return false;
  // The umask can narrow open's mode, and a leftover temporary keeps its old one; fchmod sets it
  // exactly.
  bool ok = fchmod(fd, mode) == 0 && writeAll(fd, bytes.data(), bytes.size());
  // Flushed before the rename, so a crash cannot leave path naming unwritten data. With ok on the
  // right, fsync and close run even after a failure.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

std::optional<std::string> executablePath() {
  // readlink does not say when it cut the path: grow the buffer until it no longer fills.
  for (size_t size = 256; size <= 65536; size *= 2) {
    std::vector<char> buf(size);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return std::nullopt;
    // A full buffer may mean a cut path: 256 bytes read into 256 tries again with 512.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
  }
  return std::nullopt;
}

}  // namespace odrix::x11
