// Autostart on Linux: an XDG autostart desktop entry that runs this executable with
// the start-minimized switch when the user logs in.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "autostart_entry.h"
#include "system_service.h"
#include "xdg_config.h"

namespace {

std::optional<std::string> entryPath() {
  const auto home = odrix::x11::configHome();
  if (!home) return std::nullopt;
  return *home + "/autostart/" + std::string(odrix::kAutostartName) + ".desktop";
}

bool setEnabled(bool on) {
  const auto path = entryPath();
  if (!path) return false;
  if (!on) return unlink(path->c_str()) == 0 || errno == ENOENT;
  const auto exe = odrix::x11::executablePath();
  if (!exe || exe->empty()) return false;
  if (!odrix::x11::makeFolders(path->substr(0, path->rfind('/')), 0700)) return false;
  return odrix::x11::writeFileAtomically(*path, odrix::autostartDesktopEntry(*exe), 0644);
}

bool isEnabled() {
  const auto path = entryPath();
  if (!path) return false;
  struct stat st {};
  return stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

constexpr odrix::AutostartBackend kBackend{&setEnabled, &isEnabled};

[[maybe_unused]] const bool kInstalled = odrix::autostartBackendSlot.install(&kBackend);

}  // namespace
