// Per-test surroundings for token protection: on Linux a fresh config home, so the
// per-user key is made and removed inside the test.
#pragma once

#include <string>

#ifdef _WIN32
class SecureTestEnv {};
#else
#include <stdlib.h>

#include <filesystem>

class SecureTestEnv {
 public:
  SecureTestEnv() {
    char pattern[] = "/tmp/nimbrel-secure-XXXXXX";
    _home = mkdtemp(pattern);
    const char* old = getenv("XDG_CONFIG_HOME");
    if (old) _saved = old, _hadOld = true;
    setenv("XDG_CONFIG_HOME", _home.c_str(), 1);
  }
  ~SecureTestEnv() {
    if (_hadOld)
      setenv("XDG_CONFIG_HOME", _saved.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(_home, ec);
  }
  const std::string& home() const { return _home; }

 private:
  std::string _home;
  std::string _saved;
  bool _hadOld = false;
};
#endif
