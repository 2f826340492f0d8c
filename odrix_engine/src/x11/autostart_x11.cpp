// Autostart on Linux: an XDG autostart desktop entry that runs this executable with
// the start-minimized switch when the user logs in.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "autostart_entry.h"
#include "odrix_engine.h"
#include "xdg_config.h"

namespace {

std::optional<std::string> entryPath() {
  const auto home = odrix::x11::configHome();
  if (!home) return std::nullopt;
  return *home + "/autostart/" + std::string(odrix::kAutostartName) + ".desktop";
}

}  // namespace

extern "C" {

ODRIX_API int32_t odrix_autostart_set_enabled(int32_t on) {
  const auto path = entryPath();
  if (!path) return 0;
  if (on == 0) return unlink(path->c_str()) == 0 || errno == ENOENT ? 1 : 0;
  const auto exe = odrix::x11::executablePath();
  if (!exe || exe->empty()) return 0;
  if (!odrix::x11::makeFolders(path->substr(0, path->rfind('/')), 0700)) return 0;
  return odrix::x11::writeFileAtomically(*path, odrix::autostartDesktopEntry(*exe), 0644) ? 1 : 0;
}

ODRIX_API int32_t odrix_autostart_is_enabled(void) {
  const auto path = entryPath();
  if (!path) return 0;
  struct stat st {};
  return stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

}
