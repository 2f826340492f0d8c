// The Windows library through its C interface under Wine (virtual desktop, pointer
// acceleration off), fed with SendInput.
#include <gtest/gtest.h>
// After GoogleTest, as on Linux.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "capture_scenarios.h"
#include "odrix_engine.h"

namespace {

std::filesystem::path beside(const std::wstring& name) {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  return std::filesystem::path(std::wstring(exe, n)).parent_path() / name;
}

const std::wstring kLibraryFile = [] {
  const std::string file = ODRIX_ENGINE_FILE;
  return std::wstring(file.begin(), file.end());
}();

// One loaded copy of the library, by absolute path only.
struct Library : CaptureClient {
  HMODULE module = nullptr;
  std::filesystem::path path;
  explicit Library(const std::filesystem::path& file) : path(file) {
    module = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) ADD_FAILURE() << "LoadLibrary failed: " << GetLastError();
    bindAll([this](const char* name) {
      return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
    });
  }
};

// A copy under another name: a second, independent engine in this process.
std::filesystem::path copyOfLibrary(const std::wstring& tag) {
  const auto to = beside(L"odrix_engine_" + tag + L".dll");
  if (!CopyFileW(beside(kLibraryFile).c_str(), to.c_str(), FALSE))
    ADD_FAILURE() << "CopyFileW failed: " << GetLastError();
  return to;
}

void send(INPUT input) { ASSERT_EQ(SendInput(1, &input, sizeof input), 1u); }

void mouse(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = dx;
  in.mi.dy = dy;
  in.mi.mouseData = data;
  in.mi.dwFlags = flags;
  send(in);
}

struct SendInputSource : CaptureInput {
  void doMove(int dx, int dy) override { mouse(MOUSEEVENTF_MOVE, dx, dy); }
  void doClick(bool left) override {
    mouse(left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN);
    mouse(left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP);
  }
  void doWheel(int direction, bool horizontal) override {
    mouse(horizontal ? MOUSEEVENTF_HWHEEL : MOUSEEVENTF_WHEEL, 0, 0,
          static_cast<DWORD>(direction * WHEEL_DELTA));
  }
  void doHold(uint32_t vk, int presses) override {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = static_cast<WORD>(vk);
    for (int i = 0; i < presses; ++i) send(in);
    in.ki.dwFlags = KEYEVENTF_KEYUP;
    send(in);
  }
};

Library* gEngine = nullptr;

class Win32Capture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gEngine = new Library(beside(kLibraryFile)); }
  // The engine stays loaded and running: the process's end must shut it down cleanly.

  void SetUp() override {
    e = gEngine;
    ASSERT_NE(e->module, nullptr);
    if (e->isRunning() != 1) {
      ASSERT_EQ(e->start(), 1) << e->error();
    }
    e->setSensitivity(800, 800);
  }

  Library* e = nullptr;
  SendInputSource input;
  CaptureScenarios check{*gEngine, input};
};

}  // namespace

TEST_F(Win32Capture, CountsRelativeMotionClicksAndWheel) { check.motionClicksAndWheel(); }

TEST_F(Win32Capture, MeasurementWindowCountsOnlyBetweenStartAndStop) { check.measurementWindow(); }

TEST_F(Win32Capture, CountsKeyPressesOnlyWithKeyCaptureOn) {
  const std::vector<KeyCase> keys = {
      {'A', 'A'},           {'1', '1'},           {VK_F5, VK_F5},     {VK_RETURN, VK_RETURN},
      {VK_SPACE, VK_SPACE}, {VK_OEM_1, VK_OEM_1}, {VK_LEFT, VK_LEFT}, {VK_NUMPAD7, VK_NUMPAD7},
  };
  check.keysOnlyWithKeyCapture(keys, {'A', 'B', 'C', 'D', 'E'});
}

TEST_F(Win32Capture, KeyCaptureSurvivesStopAndTurnsOnAtTheNextStart) {
  check.keyCaptureAcrossStopAndStart('X');
}

TEST_F(Win32Capture, NamesTheDevicesByTheirInterfacePath) {
  const auto names = check.devices();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) EXPECT_EQ(name.rfind("\\\\?\\", 0), 0u) << name;
}

// A class of the sink's name whose windows refuse to be created makes the thread fail at
// its window: start answers 0 with the function's error text.
TEST_F(Win32Capture, AWindowThatCannotBeCreatedFailsTheStartWithItsText) {
  e->stop();  // its window goes, and with it the class
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    return m == WM_NCCREATE ? FALSE : DefWindowProcW(w, m, wp, lp);
  };
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"NimbrelSink";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  struct Unregister {
    ~Unregister() { UnregisterClassW(L"NimbrelSink", GetModuleHandleW(nullptr)); }
  } unregister;

  Library other(copyOfLibrary(L"nowindow"));
  EXPECT_EQ(other.start(), 0);
  const std::string text = other.error();
  EXPECT_EQ(text.rfind("CreateWindowExW 失败，错误码 ", 0), 0u) << text;
  EXPECT_TRUE(std::all_of(text.begin() + text.rfind(' ') + 1, text.end(), ::isdigit)) << text;
  EXPECT_EQ(other.isRunning(), 0);
  other.stop();
  FreeLibrary(other.module);
}

// The threads of this process.
static size_t threadCount() {
  const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return 0;
  size_t n = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++n;
  CloseHandle(snap);
  return n;
}

TEST_F(Win32Capture, UnloadingWhileCapturingStopsTheThreadFirst) {
  e->stop();  // each load registers the sink class with its own window procedure
  const auto path = copyOfLibrary(L"unload");
  // The same file each round: a library loaded again after its unload captures again.
  for (int round = 0; round < 3; ++round) {
    const size_t before = threadCount();
    Library other(path);
    ASSERT_EQ(other.start(), 1) << other.error();
    EXPECT_GT(threadCount(), before);
    input.move(2, 0);
    ASSERT_TRUE(waitFor([&] { return other.counters().mouseEvents > 0; }));
    for (int i = 0; i < 20; ++i) input.move(1, 1);  // packets in flight while it unloads
    EXPECT_NE(FreeLibrary(other.module), 0);
    EXPECT_EQ(GetModuleHandleW(other.path.c_str()), nullptr) << "the library stayed loaded";
    EXPECT_TRUE(waitFor([&] { return threadCount() <= before; }))
        << "the capture thread outlived the unload";
  }
  ASSERT_EQ(e->start(), 1) << e->error();
  for (int i = 0; i < 20; ++i) input.move(1, -1);
  check.settle();
}
