// Engine tests on X11: running a start on another X server.
#pragma once

#include <cstdlib>
#include <string>

namespace nimbrel::test {

// Runs `fn` with DISPLAY naming `display` (so that what it starts connects there), then
// names the one before again.
template <class Fn>
auto onDisplay(const std::string& display, Fn&& fn) {
  const std::string before = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  setenv("DISPLAY", display.c_str(), 1);
  struct Restore {
    const std::string& value;
    ~Restore() { setenv("DISPLAY", value.c_str(), 1); }
  } restore{before};
  return fn();
}

}  // namespace nimbrel::test
