// The Linux library through its C interface, on a private Xvfb display fed with XTest
// input (so no other test's pointer reaches these counters).
#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool, …) break its headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "odrix_engine.h"

namespace {

// The capture exports of one loaded copy of the library.
struct Engine {
  void* handle = nullptr;
  decltype(&odrix_start) start;
  decltype(&odrix_stop) stop;
  decltype(&odrix_is_running) isRunning;
  decltype(&odrix_set_sensitivity) setSensitivity;
  decltype(&odrix_snapshot) snapshot;
  decltype(&odrix_last_error) lastError;
  decltype(&odrix_measure_start) measureStart;
  decltype(&odrix_measure_peek) measurePeek;
  decltype(&odrix_measure_stop) measureStop;
  decltype(&odrix_set_key_capture) setKeyCapture;
  decltype(&odrix_key_capture_enabled) keyCaptureEnabled;
  decltype(&odrix_key_count_entries) keyCountEntries;
  decltype(&odrix_key_count_at) keyCountAt;
  decltype(&odrix_device_count) deviceCount;
  decltype(&odrix_device_name) deviceName;

  explicit Engine(const std::string& path) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) ADD_FAILURE() << dlerror();
    bind(start, "odrix_start");
    bind(stop, "odrix_stop");
    bind(isRunning, "odrix_is_running");
    bind(setSensitivity, "odrix_set_sensitivity");
    bind(snapshot, "odrix_snapshot");
    bind(lastError, "odrix_last_error");
    bind(measureStart, "odrix_measure_start");
    bind(measurePeek, "odrix_measure_peek");
    bind(measureStop, "odrix_measure_stop");
    bind(setKeyCapture, "odrix_set_key_capture");
    bind(keyCaptureEnabled, "odrix_key_capture_enabled");
    bind(keyCountEntries, "odrix_key_count_entries");
    bind(keyCountAt, "odrix_key_count_at");
    bind(deviceCount, "odrix_device_count");
    bind(deviceName, "odrix_device_name");
  }

  template <class F>
  void bind(F& f, const char* name) {
    f = handle != nullptr ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
    if (f == nullptr) ADD_FAILURE() << "missing " << name;
  }

  OdrixCounters counters() {
    OdrixCounters c{};
    snapshot(&c);
    return c;
  }

  std::string error() {
    std::string text(static_cast<size_t>(lastError(nullptr, 0)) + 1, '\0');
    lastError(text.data(), static_cast<int32_t>(text.size()));
    text.resize(text.size() - 1);
    return text;
  }

  std::string device(int32_t index) {
    std::string text(static_cast<size_t>(deviceName(index, nullptr, 0)) + 1, '\0');
    deviceName(index, text.data(), static_cast<int32_t>(text.size()));
    text.resize(text.size() - 1);
    return text;
  }
};

bool waitFor(const std::function<bool()>& done, int ms = 3000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// A copy of the library under another name: a second, independent engine in this process.
std::string copyOfLibrary(const char* tag) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("odrix_capture_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / (std::string("libodrix_engine_") + tag + ".so");
  std::filesystem::copy_file(ODRIX_ENGINE_PATH, path,
                             std::filesystem::copy_options::overwrite_existing);
  return path.string();
}

pid_t gXvfb = 0;
Display* gInput = nullptr;  // the XTest connection
Engine* gEngine = nullptr;

// Starts Xvfb on a free display and points DISPLAY at it.
bool startXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  gXvfb = fork();
  if (gXvfb == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char ch;
  while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  close(fds[0]);
  if (number.empty()) return false;
  // Registered before the engine exists, so it runs after the engine's own shutdown.
  std::atexit([] {
    kill(gXvfb, SIGTERM);
    waitpid(gXvfb, nullptr, 0);
  });
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

class X11Capture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(startXvfb()) << "Xvfb could not start";
    gInput = XOpenDisplay(nullptr);
    ASSERT_NE(gInput, nullptr);
    gEngine = new Engine(ODRIX_ENGINE_PATH);
  }
  // The engine stays loaded and running: the process's end must shut it down cleanly.
  static void TearDownTestSuite() {}

  void SetUp() override {
    ASSERT_NE(gInput, nullptr);
    e = gEngine;
    if (e->isRunning() != 1) {
      ASSERT_EQ(e->start(), 1) << e->error();
    }
    e->setSensitivity(800, 800);
  }

  static void move(int dx, int dy) {
    XTestFakeRelativeMotionEvent(gInput, dx, dy, CurrentTime);
    XFlush(gInput);
  }
  static void click(unsigned button) {
    XTestFakeButtonEvent(gInput, button, True, CurrentTime);
    XTestFakeButtonEvent(gInput, button, False, CurrentTime);
    XFlush(gInput);
  }
  static void tap(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(gInput, sym);
    ASSERT_NE(code, 0) << "no key code for keysym " << sym;
    XTestFakeKeyEvent(gInput, code, True, CurrentTime);
    XTestFakeKeyEvent(gInput, code, False, CurrentTime);
    XFlush(gInput);
  }
  // Everything sent before has been counted once a marker move arrives.
  void settle() {
    const uint64_t before = e->counters().mouseEvents;
    move(1, 0);
    ASSERT_TRUE(waitFor([&] { return e->counters().mouseEvents > before; }));
  }
  // Key capture changes reach the capture thread's connection on its own schedule.
  void setKeys(int32_t on) {
    e->setKeyCapture(on);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  // The key table as code → count.
  std::map<int32_t, uint64_t> table() {
    std::map<int32_t, uint64_t> t;
    const int32_t n = e->keyCountEntries();
    for (int32_t i = 0; i < n; ++i) {
      int32_t vk = 0;
      uint64_t count = 0;
      e->keyCountAt(i, &vk, &count);
      t[vk] = count;
    }
    return t;
  }

  Engine* e = nullptr;
};

}  // namespace

TEST_F(X11Capture, CountsRelativeMotionClicksAndWheel) {
  e->setSensitivity(400, 1600);
  settle();
  const OdrixCounters a = e->counters();
  move(3, 4);
  move(-6, -8);
  settle();
  const OdrixCounters b = e->counters();
  EXPECT_DOUBLE_EQ(b.moveCounts - a.moveCounts, 5 + 10 + 1);
  EXPECT_DOUBLE_EQ(b.sumAbsDx - a.sumAbsDx, 3 + 6 + 1);
  EXPECT_DOUBLE_EQ(b.sumAbsDy - a.sumAbsDy, 4 + 8);
  const double cm = (std::hypot(3 / 400.0, 4 / 1600.0) + std::hypot(6 / 400.0, 8 / 1600.0) +
                     1 / 400.0) * 2.54;
  EXPECT_NEAR(b.moveCm - a.moveCm, cm, 1e-12);
  EXPECT_EQ(b.mouseEvents - a.mouseEvents, 3u);

  click(1);
  click(3);  // other buttons are packets, not clicks
  click(4);
  click(4);
  click(5);
  click(4);
  click(6);
  click(7);
  click(7);
  settle();
  const OdrixCounters c = e->counters();
  EXPECT_EQ(c.leftClicks - b.leftClicks, 1u);
  EXPECT_DOUBLE_EQ(c.wheelNotches - b.wheelNotches, 2);
  EXPECT_DOUBLE_EQ(c.hwheelNotches - b.hwheelNotches, 1);
  // Down and up of buttons 1 and 3, one packet per notch (7), the marker.
  EXPECT_EQ(c.mouseEvents - b.mouseEvents, 4u + 7u + 1u);
  EXPECT_EQ(c.moveCounts - b.moveCounts, 1);
  EXPECT_EQ(c.absolutePixels, 0);
}

TEST_F(X11Capture, MeasurementWindowCountsOnlyBetweenStartAndStop) {
  settle();
  e->measureStart();
  OdrixCounters m{};
  e->measurePeek(&m);
  EXPECT_EQ(m.mouseEvents, 0u);
  move(30, 40);
  settle();
  e->measureStop(&m);
  EXPECT_DOUBLE_EQ(m.moveCounts, 51);
  EXPECT_NEAR(m.moveCm, 51 / 800.0 * 2.54, 1e-12);
  EXPECT_EQ(m.mouseEvents, 2u);
  const OdrixCounters before = e->counters();
  move(100, 0);
  settle();
  OdrixCounters again{};
  e->measurePeek(&again);
  EXPECT_EQ(std::memcmp(&again, &m, sizeof m), 0);
  EXPECT_DOUBLE_EQ(e->counters().moveCounts - before.moveCounts, 101);
}

TEST_F(X11Capture, CountsKeysOnlyWithKeyCaptureOnAsWindowsKeyCodes) {
  setKeys(0);
  tap(XK_a);
  settle();
  EXPECT_EQ(e->keyCountEntries(), 0);
  EXPECT_EQ(e->keyCaptureEnabled(), 0);

  setKeys(2);  // any non-zero value is on
  EXPECT_EQ(e->keyCaptureEnabled(), 1);
  struct Case {
    KeySym sym;
    int32_t vk;
  } cases[] = {
      {XK_a, 'A'},          {XK_z, 'Z'},        {XK_1, '1'},         {XK_0, '0'},
      {XK_F5, 0x74},        {XK_Return, 0x0D},  {XK_space, 0x20},    {XK_BackSpace, 0x08},
      {XK_Shift_L, 0x10},   {XK_Control_R, 0x11}, {XK_Alt_L, 0x12},  {XK_Escape, 0x1B},
      {XK_Left, 0x25},      {XK_Delete, 0x2E},  {XK_semicolon, 0xBA}, {XK_comma, 0xBC},
      {XK_slash, 0xBF},     {XK_grave, 0xC0},   {XK_bracketleft, 0xDB}, {XK_apostrophe, 0xDE},
      {XK_KP_Multiply, 0x6A}, {XK_Tab, 0x09},   {XK_Caps_Lock, 0x14}, {XK_Super_L, 0x5B},
  };
  for (const Case& c : cases) {
    const auto before = table();
    tap(c.sym);
    settle();
    auto after = table();
    EXPECT_EQ(after[c.vk], before.count(c.vk) ? before.at(c.vk) + 1 : 1) << "keysym " << c.sym;
    after[c.vk] -= 1;
    if (after[c.vk] == 0) after.erase(c.vk);
    EXPECT_EQ(after, before) << "keysym " << c.sym;  // no other key counted
  }

  // Sorted by count, largest first.
  setKeys(0);
  setKeys(1);
  tap(XK_b);
  tap(XK_c);
  tap(XK_c);
  tap(XK_c);
  tap(XK_b);
  tap(XK_d);
  settle();
  ASSERT_EQ(e->keyCountEntries(), 3);
  int32_t vk = 0;
  uint64_t n = 0;
  e->keyCountAt(0, &vk, &n);
  EXPECT_EQ(vk, 'C');
  EXPECT_EQ(n, 3u);
  e->keyCountAt(1, &vk, &n);
  EXPECT_EQ(vk, 'B');
  EXPECT_EQ(n, 2u);
  e->keyCountAt(3, &vk, &n);
  EXPECT_EQ(vk, 0);
  EXPECT_EQ(n, 0u);

  // Off while capture runs: the table empties and keys stop counting.
  e->setKeyCapture(0);
  EXPECT_EQ(e->keyCountEntries(), 0);
  tap(XK_e);
  settle();
  EXPECT_EQ(e->keyCountEntries(), 0);
}

TEST_F(X11Capture, KeyCaptureSurvivesStopAndTurnsOnAtTheNextStart) {
  setKeys(1);
  tap(XK_x);
  settle();
  ASSERT_EQ(e->keyCountEntries(), 1);

  e->stop();
  EXPECT_EQ(e->isRunning(), 0);
  e->setKeyCapture(0);  // stopped: only the flag; the table stays
  EXPECT_EQ(e->keyCountEntries(), 1);
  e->setKeyCapture(1);
  const OdrixCounters before = e->counters();
  ASSERT_EQ(e->start(), 1);
  EXPECT_EQ(e->isRunning(), 1);
  EXPECT_EQ(e->start(), 1);
  const OdrixCounters after = e->counters();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);  // totals survive
  tap(XK_x);
  settle();
  int32_t vk = 0;
  uint64_t n = 0;
  e->keyCountAt(0, &vk, &n);
  EXPECT_EQ(vk, 'X');
  EXPECT_EQ(n, 2u);
  setKeys(0);
}

TEST_F(X11Capture, NamesTheDevicesFromTheXDeviceList) {
  settle();
  const int32_t count = e->deviceCount();
  ASSERT_GE(count, 1);
  bool xtest = false;
  for (int32_t i = 0; i < count; ++i) xtest |= e->device(i) == "Virtual core XTEST pointer";
  EXPECT_TRUE(xtest);
  EXPECT_EQ(e->device(count), "");
  EXPECT_EQ(e->device(-1), "");
  move(5, 5);
  settle();
  EXPECT_EQ(e->deviceCount(), count);  // one device, listed once
}

TEST_F(X11Capture, WithoutADisplayStartAnswersZeroWithTheErrorText) {
  Engine other(copyOfLibrary("nodisplay"));
  const std::string display = getenv("DISPLAY");
  unsetenv("DISPLAY");
  EXPECT_EQ(other.start(), 0);
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(other.error(), "XOpenDisplay 失败，错误码 0");
  EXPECT_EQ(other.isRunning(), 0);
  other.stop();
  // After the stop a start where capture can run succeeds; the old text stays.
  EXPECT_EQ(other.start(), 1);
  EXPECT_EQ(other.error(), "XOpenDisplay 失败，错误码 0");
  other.stop();
  dlclose(other.handle);
}

TEST_F(X11Capture, UnloadingWhileCapturingStopsTheThreadFirst) {
  for (int round = 0; round < 3; ++round) {
    const std::string path = copyOfLibrary(("unload" + std::to_string(round)).c_str());
    Engine other(path);
    ASSERT_EQ(other.start(), 1);
    move(2, 0);
    ASSERT_TRUE(waitFor([&] { return other.counters().mouseEvents > 0; }));
    for (int i = 0; i < 20; ++i) move(1, 1);  // packets in flight while it unloads
    EXPECT_EQ(dlclose(other.handle), 0);
    // A unique symbol (such as std::to_string's digit table) makes a library stay loaded.
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the library stayed loaded: the unload path went untested";
  }
  // The process goes on; had the thread outlived its code, it would have crashed by now.
  for (int i = 0; i < 20; ++i) move(1, -1);
  settle();
}
