// The capture engine: cumulative totals, the measurement window, counts per inch, the
// device list, the key table and the last error text, all behind one lock. The portable
// core owns the capture thread; the platform layer runs its body and turns its system's
// packets into neutral ones.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "backend_slot.h"
#include "key_table.h"
#include "odrix_engine.h"
#include "thread_owner.h"

namespace odrix {

// The rectangle that absolute coordinates (0 … 65535) span, in screen pixels.
struct ScreenFrame {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// One mouse packet as the platform delivered it.
struct MousePacket {
  enum Button : uint16_t { kLeftDown = 1, kWheel = 2, kHWheel = 4 };

  uint64_t device = 0;  // the system's device handle; 0 for synthesised input
  bool absolute = false;
  double x = 0;  // relative: motion in counts; absolute: normalised 0 … 65535
  double y = 0;
  ScreenFrame frame;      // absolute packets only
  uint16_t buttons = 0;   // Button flags
  int16_t wheelData = 0;  // signed wheel delta, 120 per notch
};

class CaptureEngine;

// What the platform layer provides.
struct CaptureBackend {
  // The capture thread's work: opens its window and publishes it as sinkWindow, applies
  // the key-capture flag, marks the run ready, then counts until the run is no longer
  // current. On failure it stores the error text and returns.
  void (*run)(CaptureEngine& engine, const RunToken& run);
  // Asks the capture thread's window to close; called from a caller's thread.
  void (*postClose)(uintptr_t window);
  // Applies keyCaptureRequested to the window's keyboard registration and sets
  // keyboardRegistered (the layer may finish this on the capture thread).
  void (*applyKeyCapture)(CaptureEngine& engine, uintptr_t window);
};

// The layer linked into the library installs its backend at load.
bool registerCaptureBackend(const CaptureBackend* backend);
const CaptureBackend* captureBackend();

// Multiply then divide with rounding to nearest, halves away from zero; -1 when the divisor
// is 0 or the result does not fit (the semantics of the Windows MulDiv).
int32_t mulDiv(int32_t number, int32_t numerator, int32_t denominator);

// "<function> 失败，错误码 <code>".
std::u16string formatApiError(std::u16string_view function, uint32_t code);

inline constexpr char16_t kUnknownDevice[] = u"<未知设备>";

class CaptureEngine {
 public:
  // Without arguments, the backend and the thread system the layer installed.
  explicit CaptureEngine(const CaptureBackend* backend = nullptr,
                         const ThreadSystem* threads = nullptr);
  CaptureEngine(const CaptureEngine&) = delete;
  CaptureEngine& operator=(const CaptureEngine&) = delete;

  // Counting, on the capture thread. nameOf(device) is asked once per new device, under
  // the lock.
  template <class NameFn>
  void countMouse(const MousePacket& packet, NameFn&& nameOf);
  // One key press (releases never reach here); counted only while the keyboard is
  // registered and the code is 1 … 255.
  void countKey(int32_t vkey);

  // The exports' operations.
  bool start();
  void stop();
  bool isRunning() const { return _owner.running(); }
  // A capture thread is held: running, starting, or failed and not yet stopped.
  bool holdsThread() const { return _owner.holdsThread(); }
  void setSensitivity(double cpiX, double cpiY);
  OdrixCounters snapshot();
  std::u16string lastError();
  void setLastError(std::u16string text);
  void measureStart();
  OdrixCounters measurePeek();
  OdrixCounters measureStop();
  void setKeyCapture(bool on);
  std::vector<KeyCount> keyTableSorted();
  int32_t deviceCount();
  std::u16string deviceName(int32_t index);

  // Shut down at unload: like stop, but waits for every capture thread it ever started to
  // end, however long that takes; true when none can touch the engine any more.
  bool shutdown();

  // Shared with the capture thread without the lock.
  std::atomic<bool> keyCaptureRequested{false};
  std::atomic<bool> keyboardRegistered{false};
  std::atomic<uintptr_t> sinkWindow{0};  // published through the run

  // The engine lock, for layers that change guarded state together with a registration.
  std::mutex& lock() { return _lock; }
  // Under the lock: empties the key table.
  void clearKeysLocked() { _keys.clear(); }

 private:
  void addPacketLocked(const MousePacket& packet);
  // A relative move's four sums.
  static void addMove(OdrixCounters& c, double x, double y, double cpiX, double cpiY) {
    const double cx = x / cpiX;
    const double cy = y / cpiY;
    c.moveCounts += std::sqrt(x * x + y * y);
    c.moveCm += std::sqrt(cx * cx + cy * cy) * 2.54;
    c.sumAbsDx += std::fabs(x);
    c.sumAbsDy += std::fabs(y);
  }
  const CaptureBackend* backend() const;
  static void threadBody(const RunToken& run, void* engine);
  static void wakeThread(void* engine);

  const CaptureBackend* _fixedBackend;
  ThreadOwner _owner;
  std::mutex _lock;
  OdrixCounters _totals{};
  OdrixCounters _measurement{};
  bool _measuring = false;
  double _cpiX = 800.0;
  double _cpiY = 800.0;
  std::vector<uint64_t> _deviceHandles;
  uint64_t _lastDevice = 0;  // in _deviceHandles when not 0
  std::vector<std::u16string> _deviceNames;
  KeyTable _keys;
  std::u16string _lastError;
  bool _hasLastAbsolute = false;
  int32_t _lastAbsoluteX = 0;
  int32_t _lastAbsoluteY = 0;
};

template <class NameFn>
void CaptureEngine::countMouse(const MousePacket& packet, NameFn&& nameOf) {
  std::lock_guard guard(_lock);
  // Packets come in runs from one device: the last one seen needs no search.
  if (packet.device != _lastDevice && packet.device != 0) {
    if (std::find(_deviceHandles.begin(), _deviceHandles.end(), packet.device) ==
        _deviceHandles.end()) {
      _deviceHandles.push_back(packet.device);
      _deviceNames.push_back(nameOf(packet.device));
    }
    _lastDevice = packet.device;
  }
  // The packet of a moving mouse is counted here, without a call.
  if (!packet.absolute && packet.buttons == 0 && !_measuring) [[likely]] {
    if (packet.x != 0 || packet.y != 0) addMove(_totals, packet.x, packet.y, _cpiX, _cpiY);
    _totals.mouseEvents += 1;
    return;
  }
  addPacketLocked(packet);
}

// The process's engine, made on first use (thread-safe, exactly once). Null only after the
// library's unload has released it.
CaptureEngine* engineInstance();

}  // namespace odrix
