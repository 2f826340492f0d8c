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
    home_ = mkdtemp(pattern);
    const char* old = getenv("XDG_CONFIG_HOME");
    if (old) saved_ = old, hadOld_ = true;
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
  }
  ~SecureTestEnv() {
    if (hadOld_) setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  const std::string& home() const { return home_; }

 private:
  std::string home_;
  std::string saved_;
  bool hadOld_ = false;
};
#endif
