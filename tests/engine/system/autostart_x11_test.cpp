// Autostart on Linux: $XDG_CONFIG_HOME/autostart/Nimbrel.desktop.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "odrix_engine.h"
#include "secure_test_env.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string selfPath() {
  char buf[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

TEST(Autostart, WritesAndRemovesTheDesktopEntry) {
  SecureTestEnv env;  // a fresh config home
  const std::string entry = env.home() + "/autostart/Nimbrel.desktop";
  EXPECT_EQ(odrix_autostart_is_enabled(), 0);
  EXPECT_EQ(odrix_autostart_set_enabled(1), 1);
  EXPECT_EQ(odrix_autostart_is_enabled(), 1);
  const std::string text = readFile(entry);
  EXPECT_NE(text.find("\nExec=\"" + selfPath() + "\" --start-minimized\n"), std::string::npos)
      << text;
  EXPECT_EQ(odrix_autostart_set_enabled(2), 1) << "writing again replaces it";

  EXPECT_EQ(odrix_autostart_set_enabled(0), 1);
  EXPECT_EQ(odrix_autostart_is_enabled(), 0);
  struct stat st {};
  EXPECT_NE(stat(entry.c_str(), &st), 0);
  EXPECT_EQ(odrix_autostart_set_enabled(0), 1) << "removing a missing entry succeeds";
}

TEST(Autostart, AnythingButAFileIsNotAnEntry) {
  SecureTestEnv env;
  ASSERT_EQ(mkdir((env.home() + "/autostart").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((env.home() + "/autostart/Nimbrel.desktop").c_str(), 0700), 0);
  EXPECT_EQ(odrix_autostart_is_enabled(), 0);
}

TEST(Autostart, FailsWhereNoFolderCanBeMade) {
  SecureTestEnv env;
  std::ofstream(env.home() + "/autostart") << "a file where the folder should be";
  EXPECT_EQ(odrix_autostart_set_enabled(1), 0);
  EXPECT_EQ(odrix_autostart_is_enabled(), 0);
}
