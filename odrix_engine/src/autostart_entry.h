// The command line that autostart registers: the running executable, quoted, then the
// switch that makes the runner start without showing its window.
#pragma once

#include <string>
#include <string_view>

namespace odrix {

inline constexpr std::string_view kStartMinimizedSwitch = " --start-minimized";
inline constexpr std::string_view kAutostartName = "Nimbrel";

// The Windows Run value: "<path>" --start-minimized.
std::u16string runValueCommand(std::u16string_view exePath);

// The Exec value of a desktop entry for the same command line: the path as one quoted
// argument ('"', '`', '$' and '\' escaped inside the quotes, '%' doubled), then the
// string-value escapes of the entry file (backslash, newline, tab, carriage return).
std::string desktopExecValue(std::string_view exePath);

// The whole autostart desktop entry file.
std::string autostartDesktopEntry(std::string_view exePath);

}  // namespace odrix
