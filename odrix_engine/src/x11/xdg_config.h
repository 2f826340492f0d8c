// Where per-user settings files live on Linux.
#pragma once

#include <optional>
#include <string>

namespace odrix::x11 {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config (the home folder
// from the password database when HOME is unset); none when no home is known.
std::optional<std::string> configHome();

// Creates a folder and its missing parents (new ones with the given mode); true when
// it exists as a folder afterwards.
bool makeFolders(const std::string& path, unsigned mode);

// Whole reads and writes on a file descriptor, resumed after signals.
bool readAll(int fd, void* data, size_t size);
bool writeAll(int fd, const void* data, size_t size);

// Writes a whole file through a temporary beside it and a rename, with the given mode.
bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned mode);

// The running executable's full path, never truncated; none when it cannot be read.
std::optional<std::string> executablePath();

}  // namespace odrix::x11
