/*
 * Pure string building, touching neither registry nor disk: one function yields the Windows
 * command, the others nest a twice-escaped path inside the desktop entry text.
 */
#include "autostart_entry.h"

namespace odrix {

std::u16string runValueCommand(std::u16string_view exePath) {
  std::u16string out = u"\"";
  // Added unescaped: a Windows file name cannot contain a double quote.
  out += exePath;
  out += u"\"";
  for (const char c : kStartMinimizedSwitch) out.push_back(static_cast<char16_t>(c));
  return out;
}

std::string desktopExecValue(std::string_view exePath) {
  // Quoting rules of the Exec key first ...
  std::string quoted = "\"";
  for (const char c : exePath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    // The loop's push adds the second one: "50%" becomes "50%%", since a single percent sign
    // starts a field code.
    if (c == '%') quoted.push_back('%');
    quoted.push_back(c);
  }
  quoted += "\"";
  quoted += kStartMinimizedSwitch;
  // ... then the general string escapes, which readers undo before unquoting.
  std::string out;
  out.reserve(quoted.size() + 8);
  for (const char c : quoted) {
    switch (c) {
      // Doubles the backslashes of the first pass too: a "$" in the path, by now "\$", ends as
      // "\\$".
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string autostartDesktopEntry(std::string_view exePath) {
  std::string out = "[Desktop Entry]\nType=Application\nName=";
  out += kAutostartName;
  out += "\nExec=";
  out += desktopExecValue(exePath);
  out += "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return out;
}

}  // namespace odrix
