// The Linux library through its C interface, on a private Xvfb display fed with XTest
// input (so no other test's pointer reaches these counters).
#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool, …) break its headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "capture_scenarios.h"
#include "engine/x11_display.h"
#include "keymap_x11.h"
#include "odrix_engine.h"
#include "scroll_x11.h"
#include "support/private_xserver.h"

namespace {

struct Library : CaptureClient {
  void* handle = nullptr;
  explicit Library(const std::string& path) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) ADD_FAILURE() << dlerror();
    bindAll([this](const char* name) { return handle ? dlsym(handle, name) : nullptr; });
  }
};

// A copy of the library under another name: a second, independent engine in this process.
std::filesystem::path copiesFolder() {
  return std::filesystem::temp_directory_path() / ("odrix_capture_" + std::to_string(getpid()));
}

std::string copyOfLibrary(const char* tag) {
  const auto dir = copiesFolder();
  std::filesystem::create_directories(dir);
  const auto path = dir / (std::string("libodrix_engine_") + tag + ".so");
  std::filesystem::copy_file(ODRIX_ENGINE_PATH, path,
                             std::filesystem::copy_options::overwrite_existing);
  return path.string();
}

using nimbrel::test::startXvfb;
using nimbrel::test::stopXvfb;

Display* gInput = nullptr;  // the XTest connection
Library* gEngine = nullptr;

class X11Capture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made before the engine, so the server outlives the engine's shutdown at exit.
    ASSERT_TRUE(nimbrel::test::PrivateXServer::ensure()) << "Xvfb could not start";
    gInput = XOpenDisplay(nullptr);
    ASSERT_NE(gInput, nullptr);
    gEngine = new Library(ODRIX_ENGINE_PATH);
  }
  // The engine stays loaded and running: the process's end must shut it down cleanly.
  static void TearDownTestSuite() { std::filesystem::remove_all(copiesFolder()); }

  void SetUp() override {
    ASSERT_NE(gInput, nullptr);
    e = gEngine;
    if (e->isRunning() != 1) {
      ASSERT_EQ(e->start(), 1) << e->error();
    }
    e->setSensitivity(800, 800);
  }

  Library* e = nullptr;
  struct : CaptureInput {
    void doMove(int dx, int dy) override {
      XTestFakeRelativeMotionEvent(gInput, dx, dy, CurrentTime);
      XFlush(gInput);
    }
    void doClick(bool left) override { press(left ? 1 : 3); }
    // Buttons 4 and 5 turn the wheel up and down, 6 and 7 left and right.
    void doWheel(int direction, bool horizontal) override {
      press(horizontal ? (direction > 0 ? 7 : 6) : (direction > 0 ? 4 : 5));
    }
    void doHold(uint32_t keysym, int presses) override {
      const KeyCode code = XKeysymToKeycode(gInput, keysym);
      ASSERT_NE(code, 0) << "no key code for keysym " << keysym;
      for (int i = 0; i < presses; ++i) XTestFakeKeyEvent(gInput, code, True, CurrentTime);
      XTestFakeKeyEvent(gInput, code, False, CurrentTime);
      XFlush(gInput);
    }
    static void press(unsigned button) {
      XTestFakeButtonEvent(gInput, button, True, CurrentTime);
      XTestFakeButtonEvent(gInput, button, False, CurrentTime);
      XFlush(gInput);
    }
  } input;
  CaptureScenarios check{*gEngine, input};
};

}  // namespace

TEST_F(X11Capture, CountsRelativeMotionClicksAndWheel) { check.motionClicksAndWheel(); }

TEST_F(X11Capture, MeasurementWindowCountsOnlyBetweenStartAndStop) { check.measurementWindow(); }

TEST_F(X11Capture, CountsKeysOnlyWithKeyCaptureOnAsWindowsKeyCodes) {
  const std::vector<KeyCase> keys = {
      {XK_a, 'A'},
      {XK_z, 'Z'},
      {XK_1, '1'},
      {XK_0, '0'},
      {XK_F5, 0x74},
      {XK_Return, 0x0D},
      {XK_space, 0x20},
      {XK_BackSpace, 0x08},
      {XK_Shift_L, 0x10},
      {XK_Control_R, 0x11},
      {XK_Alt_L, 0x12},
      {XK_Escape, 0x1B},
      {XK_Left, 0x25},
      {XK_Delete, 0x2E},
      {XK_semicolon, 0xBA},
      {XK_comma, 0xBC},
      {XK_slash, 0xBF},
      {XK_grave, 0xC0},
      {XK_bracketleft, 0xDB},
      {XK_apostrophe, 0xDE},
      {XK_KP_Multiply, 0x6A},
      {XK_Tab, 0x09},
      {XK_Caps_Lock, 0x14},
      {XK_Super_L, 0x5B},
  };
  check.keysOnlyWithKeyCapture(keys, {XK_a, XK_b, XK_c, XK_d, XK_e});
}

// The server repeats a held key without raw events; the engine counts the repeats on the
// server's schedule, as the system the counts mirror does.
TEST_F(X11Capture, AKeyHeldDownCountsTheServersRepeats) {
  unsigned int oldDelay = 0, oldInterval = 0;
  ASSERT_TRUE(XkbGetAutoRepeatRate(gInput, XkbUseCoreKbd, &oldDelay, &oldInterval));
  ASSERT_TRUE(XkbSetAutoRepeatRate(gInput, XkbUseCoreKbd, 200, 50));
  XSync(gInput, False);
  e->setKeyCapture(1);
  const KeyCode code = XKeysymToKeycode(gInput, XK_q);
  using Clock = std::chrono::steady_clock;
  const auto beforePress = Clock::now();
  XTestFakeKeyEvent(gInput, code, True, CurrentTime);
  XSync(gInput, False);
  const auto afterPress = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(625));  // between two repeats
  const auto beforeRelease = Clock::now();
  XTestFakeKeyEvent(gInput, code, False, CurrentTime);
  XSync(gInput, False);
  const auto afterRelease = Clock::now();
  XkbSetAutoRepeatRate(gInput, XkbUseCoreKbd, oldDelay, oldInterval);
  check.settle();

  // The server held the key at least from the press's answer to the release's sending and
  // at most from the press's sending to the release's answer, give or take its clock's
  // millisecond steps.
  auto presses = [](Clock::duration held) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(held).count();
    return ms <= 200 ? 1 : 1 + (ms - 200 + 49) / 50;
  };
  const auto least = presses(beforeRelease - afterPress - std::chrono::milliseconds(2));
  const auto most = presses(afterRelease - beforePress + std::chrono::milliseconds(2)) + 1;
  const auto counted = static_cast<long long>(check.keyCount('Q'));
  EXPECT_GE(counted, least);
  EXPECT_LE(counted, most);
  e->setKeyCapture(0);
}

TEST_F(X11Capture, KeyCaptureSurvivesStopAndTurnsOnAtTheNextStart) {
  check.keyCaptureAcrossStopAndStart(XK_x);
}

TEST_F(X11Capture, NamesTheDevicesFromTheXDeviceList) {
  const auto names = check.devices();
  EXPECT_NE(std::find(names.begin(), names.end(), "Virtual core XTEST pointer"), names.end());
}

TEST_F(X11Capture, WithoutADisplayStartAnswersZeroWithTheErrorText) {
  Library other(copyOfLibrary("nodisplay"));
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

TEST_F(X11Capture, ALostDisplayEndsCaptureButNotTheProcess) {
  pid_t pid = 0;
  const std::string display = startXvfb(pid);
  ASSERT_FALSE(display.empty());
  Library other(copyOfLibrary("lostdisplay"));
  const int32_t started = nimbrel::test::onDisplay(display, [&] { return other.start(); });
  ASSERT_EQ(started, 1) << other.error();
  stopXvfb(pid);
  EXPECT_TRUE(waitFor([&] { return other.isRunning() == 0; }));
  other.stop();
  EXPECT_EQ(dlclose(other.handle), 0);
  check.settle();  // still here, and the main engine still counts
}

// The threads of this process.
static size_t threadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

TEST_F(X11Capture, UnloadingWhileCapturingStopsTheThreadFirst) {
  const std::string path = copyOfLibrary("unload");
  const size_t before = threadCount();
  // The same file each round: a library loaded again after its unload captures again.
  for (int round = 0; round < 3; ++round) {
    Library other(path);
    ASSERT_EQ(other.start(), 1) << other.error();
    EXPECT_EQ(threadCount(), before + 1);
    input.move(2, 0);
    ASSERT_TRUE(waitFor([&] { return other.counters().mouseEvents > 0; }));
    for (int i = 0; i < 20; ++i) input.move(1, 1);  // packets in flight while it unloads
    EXPECT_EQ(dlclose(other.handle), 0);
    // A unique symbol (such as std::to_string's digit table) makes a library stay loaded.
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the library stayed loaded: the unload path went untested";
    EXPECT_EQ(threadCount(), before) << "the capture thread outlived the unload";
  }
  // The process goes on; had the thread outlived its code, it would have crashed by now.
  for (int i = 0; i < 20; ++i) input.move(1, -1);
  check.settle();
}

// The descriptors of this process.
static size_t descriptorCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(X11Capture, AnUnloadReleasesEveryDescriptorTheLibraryOpened) {
  const std::string path = copyOfLibrary("descriptors");
  const size_t before = descriptorCount();
  for (int round = 0; round < 3; ++round) {
    Library other(path);
    ASSERT_EQ(other.start(), 1) << other.error();
    using Visible = int32_t (*)();
    using Overlay = int32_t (*)(int32_t);
    auto visible = reinterpret_cast<Visible>(dlsym(other.handle, "odrix_window_is_visible"));
    auto overlay = reinterpret_cast<Overlay>(dlsym(other.handle, "odrix_overlay_set_enabled"));
    ASSERT_NE(visible, nullptr);
    ASSERT_NE(overlay, nullptr);
    (void)visible();   // the window exports' own connection
    (void)overlay(1);  // the capsule's thread and wake-up pipe
    (void)overlay(0);
    other.stop();
    EXPECT_EQ(dlclose(other.handle), 0);
    ASSERT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
    EXPECT_EQ(descriptorCount(), before) << "round " << round;
  }
}

// Key labels come from the virtual-key codes: the common keys by their symbols, and every
// key of the server's US layout alike by its symbol and by its evdev code (the fallback).
TEST(X11Keymap, MapsTheCommonKeysToTheirWindowsCodes) {
  using odrix::x11::keysymToVk;
  struct Case {
    unsigned long keysym;
    int32_t vk;
  } cases[] = {
      {XK_a, 'A'},
      {XK_m, 'M'},
      {XK_Z, 'Z'},
      {XK_0, '0'},
      {XK_9, '9'},
      {XK_F1, 0x70},
      {XK_F12, 0x7B},
      {XK_F24, 0x87},
      {XK_Shift_L, 0x10},
      {XK_Shift_R, 0x10},
      {XK_Control_L, 0x11},
      {XK_Control_R, 0x11},
      {XK_Alt_L, 0x12},
      {XK_Alt_R, 0x12},
      {XK_Super_L, 0x5B},
      {XK_Super_R, 0x5C},
      {XK_Menu, 0x5D},
      {XK_Left, 0x25},
      {XK_Up, 0x26},
      {XK_Right, 0x27},
      {XK_Down, 0x28},
      {XK_Home, 0x24},
      {XK_End, 0x23},
      {XK_Prior, 0x21},
      {XK_Next, 0x22},
      {XK_Insert, 0x2D},
      {XK_Delete, 0x2E},
      {XK_Print, 0x2C},
      {XK_Pause, 0x13},
      {XK_Scroll_Lock, 0x91},
      {XK_Num_Lock, 0x90},
      {XK_KP_0, 0x60},
      {XK_KP_9, 0x69},
      {XK_KP_Home, 0x67},
      {XK_KP_Insert, 0x60},
      {XK_KP_Add, 0x6B},
      {XK_KP_Subtract, 0x6D},
      {XK_KP_Divide, 0x6F},
      {XK_KP_Decimal, 0x6E},
      {XK_KP_Enter, 0x0D},
      {XK_semicolon, 0xBA},
      {XK_equal, 0xBB},
      {XK_comma, 0xBC},
      {XK_minus, 0xBD},
      {XK_period, 0xBE},
      {XK_slash, 0xBF},
      {XK_grave, 0xC0},
      {XK_bracketleft, 0xDB},
      {XK_backslash, 0xDC},
      {XK_bracketright, 0xDD},
      {XK_apostrophe, 0xDE},
      {XK_less, 0xE2},
      {XK_Escape, 0x1B},
      {XK_Tab, 0x09},
      {XK_Return, 0x0D},
      {XK_BackSpace, 0x08},
      {XK_space, 0x20},
      {XK_Caps_Lock, 0x14},
      {XK_eacute, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(keysymToVk(c.keysym), c.vk) << XKeysymToString(c.keysym);

  ASSERT_TRUE(nimbrel::test::PrivateXServer::ensure());
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  int min = 0, max = 0;
  XDisplayKeycodes(d, &min, &max);
  int compared = 0;
  for (int code = std::max(min, 8); code <= max; ++code) {
    const int32_t bySymbol = keysymToVk(XkbKeycodeToKeysym(d, static_cast<KeyCode>(code), 0, 0));
    const int32_t byCode = odrix::x11::evdevToVk(static_cast<uint32_t>(code - 8));
    if (bySymbol == 0 || byCode == 0) continue;
    ++compared;
    EXPECT_EQ(bySymbol, byCode) << "key code " << code;
  }
  EXPECT_GT(compared, 90);
  XCloseDisplay(d);
}

// A wheel that the server reports on scroll axes (positive down or right, one increment a
// notch) gives the same wheel data as its buttons would: 120 a notch, positive up or right.
TEST(X11Scroll, ScrollAxisMotionBecomesWheelData) {
  using odrix::x11::wheelDataOfScroll;
  struct Case {
    double motion, increment;
    bool vertical;
    int16_t want;
  } cases[] = {
      {15, 15, true, -120}, {-15, 15, true, 120}, {-30, 15, true, 240},
      {1, 1, false, 120},   {-1, 1, false, -120}, {1.875, 15, true, -15},  // a hi-res eighth
      {15, -15, true, 120},  // an inverted axis, as the server's emulation reads it
      {5, 0, true, 0},      {NAN, 15, true, 0},   {1e9, 1, false, INT16_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wheelDataOfScroll(c.motion, c.increment, c.vertical), c.want)
        << c.motion << " / " << c.increment;
}
