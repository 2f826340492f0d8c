// The main window on X11: a window of this process whose WM_CLASS class is
// "NimbrelWindow", as the runner marks it.
// GoogleTest before Xlib, whose macros (None, Bool) break its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "odrix_engine.h"

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _d = XOpenDisplay(nullptr);
    ASSERT_NE(_d, nullptr) << "needs DISPLAY";
  }
  void TearDown() override {
    if (!_d) return;  // SetUp found no display and has already failed
    for (Window w : _windows) XDestroyWindow(_d, w);
    XSync(_d, False);
    XCloseDisplay(_d);
  }

  Window makeWindow(const char* cls, long pid) {
    const Window w = XCreateSimpleWindow(_d, DefaultRootWindow(_d), 10, 10, 200, 100, 0, 0, 0);
    XClassHint hint{const_cast<char*>("nimbrel"), const_cast<char*>(cls)};
    XSetClassHint(_d, w, &hint);
    XChangeProperty(_d, w, XInternAtom(_d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XSync(_d, False);
    _windows.push_back(w);
    return w;
  }

  int mapState(Window w) {
    XWindowAttributes attrs{};
    XGetWindowAttributes(_d, w, &attrs);
    return attrs.map_state;
  }

  Display* _d = nullptr;
  std::vector<Window> _windows;
};

}  // namespace

TEST_F(WindowTest, FindsOnlyThisProcessesNimbrelWindow) {
  // Nothing yet: every call does nothing, and searches again next time.
  odrix_window_show();
  EXPECT_EQ(odrix_window_is_visible(), 0);

  const Window foreign = makeWindow("NimbrelWindow", getpid() + 100000);
  const Window other = makeWindow("OtherWindow", getpid());
  odrix_window_show();
  EXPECT_EQ(odrix_window_is_visible(), 0);
  EXPECT_EQ(mapState(foreign), IsUnmapped);
  EXPECT_EQ(mapState(other), IsUnmapped);

  const Window main = makeWindow("NimbrelWindow", getpid());
  EXPECT_EQ(odrix_window_is_visible(), 0);
  odrix_window_show();
  EXPECT_EQ(mapState(main), IsViewable);
  EXPECT_EQ(odrix_window_is_visible(), 1);
  odrix_window_hide();
  EXPECT_EQ(mapState(main), IsUnmapped);
  EXPECT_EQ(odrix_window_is_visible(), 0);
  EXPECT_EQ(mapState(foreign), IsUnmapped);

  // A destroyed window leaves the cache; its successor is found.
  XDestroyWindow(_d, main);
  _windows.erase(std::find(_windows.begin(), _windows.end(), main));
  XSync(_d, False);
  EXPECT_EQ(odrix_window_is_visible(), 0);
  const Window next = makeWindow("NimbrelWindow", getpid());
  odrix_window_show();
  EXPECT_EQ(mapState(next), IsViewable);
  EXPECT_EQ(odrix_window_is_visible(), 1);
}

TEST_F(WindowTest, StyleCallsAreHarmlessInAnyOrder) {
  odrix_ime_set_enabled(1);
  odrix_ime_set_enabled(0);
  makeWindow("NimbrelWindow", getpid());
  for (int32_t on : {0, 0, 1, 1, 0, 2, -1}) odrix_ime_set_enabled(on);
  odrix_mica_set_enabled(0, 1);
  odrix_mica_set_enabled(1, 0);
  EXPECT_EQ(odrix_window_is_visible(), 0);
}
