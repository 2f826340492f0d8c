// Unloading the Linux library while its threads end: after a stop whose wait ran out,
// and after many starts and stops under whatever load the machine has. A thread that ran
// on in the library's code after the unload would crash the process.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "odrix_engine.h"
#include "support/private_xserver.h"
#include "support/wait_for.h"

namespace {

using nimbrel::test::waitFor;
using Clock = std::chrono::steady_clock;

// A fresh copy of a library file, so that each load makes a new engine.
std::string copyOf(const char* library, const std::string& tag) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("odrix_unload_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / ("libodrix_engine_" + tag + ".so");
  std::filesystem::copy_file(library, path, std::filesystem::copy_options::overwrite_existing);
  return path.string();
}

size_t threadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

struct Engine {
  explicit Engine(const std::string& file) : path(file) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      ADD_FAILURE() << dlerror();
      return;
    }
    bind(start, "odrix_start");
    bind(stop, "odrix_stop");
    bind(overlay, "odrix_overlay_set_enabled");
    bind(overlayOn, "odrix_overlay_is_enabled");
    bind(linger, "odrix_test_linger_after_work");
  }
  template <class F>
  void bind(F& fn, const char* name) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
  }
  // Unloads; true when the library is gone from the process.
  bool unload() {
    EXPECT_EQ(dlclose(handle), 0);
    handle = nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr;
  }

  std::string path;
  void* handle = nullptr;
  decltype(&odrix_start) start = nullptr;
  decltype(&odrix_stop) stop = nullptr;
  decltype(&odrix_overlay_set_enabled) overlay = nullptr;
  decltype(&odrix_overlay_is_enabled) overlayOn = nullptr;
  void (*linger)(uint32_t) = nullptr;  // only in the lingering copy
};

class Unload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(nimbrel::test::PrivateXServer::ensure()) << "Xvfb could not start";
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                ("odrix_unload_" + std::to_string(getpid())));
  }
};

// Each facility's thread lingers past its stop's wait (3000 ms for capture, 2000 ms for the
// capsule). The library goes on working meanwhile, and its unload waits for the late thread.
TEST_F(Unload, AStopThatTimesOutLeavesNoThreadRunningOnceTheLibraryIsGone) {
  struct Case {
    const char* name;
    uint32_t lingerMs;
    bool capture;
  } cases[] = {{"capture", 3600, true}, {"overlay", 2600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = threadCount();
    Engine e(copyOf(ODRIX_LINGERING_PATH, c.name));
    ASSERT_NE(e.linger, nullptr);
    e.linger(c.lingerMs);
    const auto on = [&] { return c.capture ? e.start() : e.overlay(1); };
    const auto off = [&] { c.capture ? e.stop() : (void)e.overlay(0); };
    ASSERT_EQ(on(), 1);
    const auto stopped = Clock::now();
    off();  // returns when its wait runs out, the thread still in the library's code
    const auto lateEnds = stopped + std::chrono::milliseconds(c.lingerMs);
    ASSERT_LT(Clock::now(), lateEnds) << "the stop waited out the whole linger";

    e.linger(0);
    EXPECT_EQ(on(), 1) << "a start beside the late thread";
    off();

    EXPECT_TRUE(e.unload());
    EXPECT_GE(Clock::now(), lateEnds) << "the unload did not wait for the late thread";
    EXPECT_TRUE(waitFor([&] { return threadCount() == before; }, 1000))
        << threadCount() - before << " threads outlived the unload";
  }
}

// Starts and stops of capture and the capsule, then an unload, round after round: on a busy
// machine some stop's wait runs out now and then, and no thread may outlive the unload.
TEST_F(Unload, StartsAndStopsThenAnUnloadLeaveNoThreadBehind) {
  const std::string path = copyOf(ODRIX_ENGINE_PATH, "cycles");
  const size_t before = threadCount();
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Engine e(path);
    ASSERT_NE(e.start, nullptr);
    for (int cycle = 0; cycle < 10; ++cycle) {
      EXPECT_EQ(e.start(), 1);
      EXPECT_EQ(e.overlay(1), 1);
      e.stop();
      EXPECT_EQ(e.overlay(0), 1);
      EXPECT_EQ(e.overlayOn(), 0);
    }
    // Both still run: the unload stops them itself.
    EXPECT_EQ(e.start(), 1);
    EXPECT_EQ(e.overlay(1), 1);
    ASSERT_TRUE(e.unload()) << "the library stayed loaded";
    EXPECT_TRUE(waitFor([&] { return threadCount() == before; }, 1000))
        << threadCount() - before << " threads outlived the unload";
  }
}

}  // namespace
