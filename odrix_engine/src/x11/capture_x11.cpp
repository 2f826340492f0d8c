// The Linux capture layer: XInput2 raw events on the root window, read on the capture
// thread's own X connection. A self-pipe stands in for the sink window's close message.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "capture_engine.h"
#include "keymap_x11.h"
#include "scroll_x11.h"
#include "text.h"
#include "wake_pipe.h"
#include "x11_error_trap.h"

namespace odrix::x11 {

namespace {

// Written by callers to wake the capture thread: it then looks at its run and applies the
// key-capture flag.
constinit WakePipe gWake;

// Key-capture changes asked for and applied: a caller waits until the capture thread has
// changed its selection, so that keys pressed after the call returns are counted.
std::atomic<uint64_t> gKeyChangesAsked{0};
std::atomic<uint64_t> gKeyChangesApplied{0};

// Pointer axes of one device: absolute devices (tablets, virtual machines' pointers) report
// positions rather than motion.
struct DeviceAxes {
  int id = 0;
  bool absolute = false;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  double lastX = 0, lastY = 0;
  int scrollAxis[2] = {-1, -1};  // vertical, horizontal; -1 when the device has none
  double scrollIncrement[2] = {0, 0};
};

class Capture {
 public:
  Capture(CaptureEngine& engine, const RunToken& run) : _engine(engine), _run(run) {}

  void run() {
    if (!gWake.ensure()) {
      fail(u"pipe2", static_cast<uint32_t>(errno));
      return;
    }
    gWake.drain();  // a wake-up left from an earlier run
    if (!open()) return;
    // Keys first: a start that answers 1 counts the keys pressed after it.
    applyKeyCapture();
    _run.markRunning();
    loop();
    _run.withdraw(_engine.sinkWindow, _root);
    if (!_ioError) XCloseDisplay(_display);  // a lost connection's Display is left alone
  }

 private:
  void fail(const char16_t* function, uint32_t code) {
    _engine.setLastError(formatApiError(function, code));
  }

  bool open() {
    // With the library's error handler: a protocol error must not end the process.
    _display = openDisplay();
    if (_display == nullptr) {
      fail(u"XOpenDisplay", 0);
      return false;
    }
    // A broken connection ends this thread's loop instead of the process.
    surviveLostConnection(_display, &_ioError);
    if (isXWayland()) {
      // Xwayland hands raw input to X clients only while one of them has the focus.
      fail(u"XWayland", 0);
      XCloseDisplay(_display);
      return false;
    }
    int event = 0, error = 0;
    if (!XQueryExtension(_display, "XInputExtension", &_opcode, &event, &error)) {
      fail(u"XQueryExtension", 0);
      XCloseDisplay(_display);
      return false;
    }
    int major = 2, minor = 2;
    const Status status = XIQueryVersion(_display, &major, &minor);
    if (status != Success || major < 2) {
      fail(u"XIQueryVersion", status != Success ? static_cast<uint32_t>(status) : 0);
      XCloseDisplay(_display);
      return false;
    }
    _root = DefaultRootWindow(_display);
    if (!select(false)) {
      fail(u"XISelectEvents", 0);
      XCloseDisplay(_display);
      return false;
    }
    // Published once the thread can be woken: a stop that came first ends it here.
    if (!_run.publish(_engine.sinkWindow, _root)) {
      XCloseDisplay(_display);
      return false;
    }
    return true;
  }

  bool isXWayland() {
    int op = 0, ev = 0, err = 0;
    if (XQueryExtension(_display, "XWAYLAND", &op, &ev, &err)) return true;
    // Older Xwayland: its outputs are named "XWAYLAND0", "XWAYLAND1", …
    if (!XQueryExtension(_display, "RANDR", &op, &ev, &err)) return false;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(_display, DefaultRootWindow(_display));
    if (res == nullptr) return false;
    bool found = false;
    for (int i = 0; i < res->noutput && !found; ++i) {
      XRROutputInfo* info = XRRGetOutputInfo(_display, res, res->outputs[i]);
      if (info == nullptr) continue;
      found = std::strncmp(info->name, "XWAYLAND", 8) == 0;
      XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(res);
    return found;
  }

  bool select(bool keys) {
    unsigned char masterBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(masterBits, XI_RawMotion);
    XISetMask(masterBits, XI_RawButtonPress);
    XISetMask(masterBits, XI_RawButtonRelease);
    if (keys) {
      XISetMask(masterBits, XI_RawKeyPress);
      XISetMask(masterBits, XI_RawKeyRelease);
    }
    unsigned char allBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(allBits, XI_HierarchyChanged);
    // Masters only: each raw event once, with the physical device as its source.
    XIEventMask masks[2] = {
        {XIAllMasterDevices, static_cast<int>(sizeof masterBits), masterBits},
        {XIAllDevices, static_cast<int>(sizeof allBits), allBits},
    };
    ErrorTrap trap(_display);
    const bool sent = XISelectEvents(_display, _root, masks, 2) == Success;
    return sent && !trap.failed();
  }

  void applyKeyCapture() {
    const uint64_t asked = gKeyChangesAsked.load();
    applyKeySelection();
    gKeyChangesApplied.store(asked);
  }

  void applyKeySelection() {
    std::lock_guard guard(_engine.lock());
    const bool want = _engine.keyCaptureRequested.load();
    const bool ok = select(want);
    _engine.keyboardRegistered.store(want && ok);
    if (!want) _repeat.active = false;
  }

  void loop() {
    const int xfd = ConnectionNumber(_display);
    while (_run.current() && !_ioError) {
      while (!_ioError && XPending(_display) > 0) {
        XEvent ev;
        XNextEvent(_display, &ev);
        if (_ioError) break;
        handle(ev);
      }
      if (_ioError || !_run.current()) break;
      countDueRepeats();
      pollfd fds[2] = {{xfd, POLLIN, 0}, {gWake.readFd(), POLLIN, 0}};
      if (::poll(fds, 2, msUntilNextRepeat()) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if ((fds[0].revents | fds[1].revents) & POLLNVAL) break;
      if (fds[1].revents & POLLIN) {
        gWake.drain();
        if (!_run.current()) break;
        applyKeyCapture();
      }
      // Xlib ends the process when it finds the connection gone: look first, and end only
      // this thread.
      if (serverGone(_display, fds[0].revents)) {
        _ioError = true;
        break;
      }
    }
  }

  void handle(XEvent& ev) {
    XGenericEventCookie* cookie = &ev.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != _opcode) return;
    if (!XGetEventData(_display, cookie)) return;
    switch (cookie->evtype) {
      case XI_RawMotion:
        motion(*static_cast<XIRawEvent*>(cookie->data));
        break;
      case XI_RawButtonPress:
      case XI_RawButtonRelease:
        button(*static_cast<XIRawEvent*>(cookie->data), cookie->evtype == XI_RawButtonPress);
        break;
      case XI_RawKeyPress:
        key(*static_cast<XIRawEvent*>(cookie->data));
        break;
      case XI_RawKeyRelease:
        keyUp(*static_cast<XIRawEvent*>(cookie->data));
        break;
      case XI_HierarchyChanged:
        _axes.clear();  // ids may now name other devices
        break;
    }
    XFreeEventData(_display, cookie);
  }

  void count(const MousePacket& packet) {
    _engine.countMouse(packet, [this](uint64_t device) { return deviceName(device); });
  }

  void motion(const XIRawEvent& raw) {
    DeviceAxes& dev = axesOf(raw.sourceid);
    bool hasX = false, hasY = false;
    double x = 0, y = 0;
    double scroll[2] = {0, 0};
    const double* value = raw.raw_values;
    const int axes = raw.valuators.mask_len * 8;
    for (int axis = 0; axis < axes; ++axis) {
      if (!XIMaskIsSet(raw.valuators.mask, axis)) continue;
      if (axis == 0) hasX = true, x = *value;
      if (axis == 1) hasY = true, y = *value;
      for (int s = 0; s < 2; ++s)
        if (axis == dev.scrollAxis[s]) scroll[s] = *value;
      ++value;
    }
    // A wheel on a scroll axis: one wheel packet per axis that moved. Emulated motion
    // stands for wheel buttons, which count on their own.
    if ((raw.flags & XIPointerEmulated) == 0) {
      for (int s = 0; s < 2; ++s) {
        const int16_t data = wheelDataOfScroll(scroll[s], dev.scrollIncrement[s], s == 0);
        if (data == 0) continue;
        MousePacket wheel;
        wheel.device = static_cast<uint64_t>(raw.sourceid);
        wheel.buttons = s == 0 ? MousePacket::kWheel : MousePacket::kHWheel;
        wheel.wheelData = data;
        count(wheel);
      }
    }
    if (!hasX && !hasY) return;
    MousePacket packet;
    packet.device = static_cast<uint64_t>(raw.sourceid);
    if (dev.absolute) {
      if (hasX) dev.lastX = x;
      if (hasY) dev.lastY = y;
      packet.absolute = true;
      packet.x = normalise(dev.lastX, dev.minX, dev.maxX);
      packet.y = normalise(dev.lastY, dev.minY, dev.maxY);
      Screen* screen = DefaultScreenOfDisplay(_display);
      packet.frame = {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
    } else {
      packet.x = x;
      packet.y = y;
    }
    count(packet);
  }

  static double normalise(double v, double min, double max) {
    if (!(max > min)) return 0;
    const double t = (v - min) / (max - min);
    return (t < 0 ? 0 : t > 1 ? 1 : t) * 65535.0;
  }

  void button(const XIRawEvent& raw, bool press) {
    // Wheel buttons emulated from a scroll axis: its motion has counted them already.
    if (raw.detail >= 4 && raw.detail <= 7 && (raw.flags & XIPointerEmulated) != 0) return;
    MousePacket packet;
    packet.device = static_cast<uint64_t>(raw.sourceid);
    // Buttons 4 … 7 are wheel notches: one packet per notch, as the system's wheel sends.
    switch (raw.detail) {
      case 1:
        if (press) packet.buttons = MousePacket::kLeftDown;
        break;
      case 4:
      case 5:
      case 6:
      case 7:
        if (!press) return;
        packet.buttons = raw.detail <= 5 ? MousePacket::kWheel : MousePacket::kHWheel;
        packet.wheelData = raw.detail == 4 || raw.detail == 7 ? 120 : -120;
        break;
    }
    count(packet);
  }

  void key(const XIRawEvent& raw) {
    if (!_engine.keyboardRegistered.load()) return;
    const auto code = static_cast<KeyCode>(raw.detail);
    int32_t vk = keysymToVk(XkbKeycodeToKeysym(_display, code, 0, 0));
    if (vk == 0 && raw.detail >= 8) vk = evdevToVk(static_cast<uint32_t>(raw.detail - 8));
    if (vk == 0) return;
    _engine.countKey(vk);
    startRepeat(raw, vk);
  }

  // The server repeats a held key for its clients without raw events; the system this
  // library mirrors counts every repeat, so the repeats are counted here on the server's
  // schedule: the last pressed key that repeats, after the delay, every interval.
  void startRepeat(const XIRawEvent& raw, int32_t vk) {
    XKeyboardState state{};
    XGetKeyboardControl(_display, &state);
    const int code = raw.detail;
    const bool repeats = state.global_auto_repeat == AutoRepeatModeOn && code >= 0 && code < 256 &&
                         (state.auto_repeats[code / 8] & (1 << (code % 8))) != 0;
    unsigned int delay = 0, interval = 0;
    if (!repeats || !XkbGetAutoRepeatRate(_display, XkbUseCoreKbd, &delay, &interval) ||
        interval == 0)
      return;
    _repeat = {true, code, vk, static_cast<uint32_t>(raw.time), Clock::now(), delay, interval, 0};
  }

  // Repeats due after elapsedMs since the press: those at delay, delay + interval, … before it.
  uint64_t repeatsBefore(uint64_t elapsedMs) const {
    if (elapsedMs <= _repeat.delayMs) return 0;
    return (elapsedMs - _repeat.delayMs + _repeat.intervalMs - 1) / _repeat.intervalMs;
  }

  void countRepeatsUpTo(uint64_t due) {
    for (; _repeat.counted < due; ++_repeat.counted) _engine.countKey(_repeat.vk);
  }

  void countDueRepeats() {
    if (!_repeat.active) return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - _repeat.pressedAt);
    countRepeatsUpTo(repeatsBefore(static_cast<uint64_t>(elapsed.count()) + 1));
  }

  int msUntilNextRepeat() const {
    if (!_repeat.active) return -1;
    const auto due = _repeat.pressedAt + std::chrono::milliseconds(_repeat.delayMs) +
                     std::chrono::milliseconds(_repeat.counted * _repeat.intervalMs);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
  }

  void keyUp(const XIRawEvent& raw) {
    if (!_repeat.active || raw.detail != _repeat.code) return;
    // The release's server time settles the repeats that this thread had not reached yet.
    const uint32_t held = static_cast<uint32_t>(raw.time) - _repeat.pressTime;
    countRepeatsUpTo(repeatsBefore(held));
    _repeat.active = false;
  }

  std::u16string deviceName(uint64_t device) {
    std::u16string name = kUnknownDevice;
    int n = 0;
    XIDeviceInfo* info = XIQueryDevice(_display, XIAllDevices, &n);
    for (int i = 0; i < n; ++i)
      if (static_cast<uint64_t>(info[i].deviceid) == device && info[i].name != nullptr &&
          info[i].name[0] != '\0')
        name = utf8ToUtf16(info[i].name);
    if (info != nullptr) XIFreeDeviceInfo(info);
    return name;
  }

  DeviceAxes& axesOf(int id) {
    for (DeviceAxes& a : _axes)
      if (a.id == id) return a;
    DeviceAxes a;
    a.id = id;
    int n = 0;
    XIDeviceInfo* info = XIQueryDevice(_display, XIAllDevices, &n);
    for (int i = 0; i < n; ++i) {
      if (info[i].deviceid != id) continue;
      for (int c = 0; c < info[i].num_classes; ++c) {
        if (info[i].classes[c]->type == XIScrollClass) {
          const auto* sc = reinterpret_cast<const XIScrollClassInfo*>(info[i].classes[c]);
          const int s = sc->scroll_type == XIScrollTypeVertical ? 0 : 1;
          a.scrollAxis[s] = sc->number;
          a.scrollIncrement[s] = sc->increment;
          continue;
        }
        if (info[i].classes[c]->type != XIValuatorClass) continue;
        const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(info[i].classes[c]);
        if (v->number == 0) {
          a.absolute = v->mode == XIModeAbsolute;
          a.minX = v->min, a.maxX = v->max;
        } else if (v->number == 1) {
          a.minY = v->min, a.maxY = v->max;
        }
      }
    }
    if (info != nullptr) XIFreeDeviceInfo(info);
    _axes.push_back(a);
    return _axes.back();
  }

  CaptureEngine& _engine;
  const RunToken& _run;
  Display* _display = nullptr;
  Window _root = 0;
  int _opcode = 0;
  std::atomic<bool> _ioError{false};
  std::vector<DeviceAxes> _axes;
  using Clock = std::chrono::steady_clock;
  struct Repeat {
    bool active = false;
    int code = 0;
    int32_t vk = 0;
    uint32_t pressTime = 0;  // server time of the press, ms
    Clock::time_point pressedAt;
    uint64_t delayMs = 0;
    uint64_t intervalMs = 0;
    uint64_t counted = 0;  // repeats counted so far
  } _repeat;
};

void runCapture(CaptureEngine& engine, const RunToken& run) { Capture(engine, run).run(); }

void postClose(uintptr_t) { gWake.wake(); }

void applyKeyCapture(CaptureEngine& engine, uintptr_t) {
  const uint64_t asked = gKeyChangesAsked.fetch_add(1) + 1;
  gWake.wake();
  // The thread answers within a round trip to the server; the limit, that of the library's
  // other short waits, only guards against a thread that is ending or a server that hangs.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(1000);
  while (gKeyChangesApplied.load() < asked && engine.sinkWindow.load() != 0 &&
         Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

constexpr CaptureBackend kBackend{&runCapture, &postClose, &applyKeyCapture};

[[maybe_unused]] const bool kRegistered = registerCaptureBackend(&kBackend);

}  // namespace

}  // namespace odrix::x11
