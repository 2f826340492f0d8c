#include "capture_engine.h"

#include <cmath>
#include <limits>

namespace odrix {

namespace {

constinit BackendSlot<CaptureBackend> gBackend;

// The wait for a starting thread, and for an ending one.
constexpr ThreadLimits kCaptureLimits{2000, 3000, true};

int32_t toInt32(double v) {
  if (!(v > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (v >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

}  // namespace

bool registerCaptureBackend(const CaptureBackend* backend) { return gBackend.install(backend); }

const CaptureBackend* captureBackend() { return gBackend.get(); }

int32_t mulDiv(int32_t number, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t divisor = denominator;
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  const int64_t half = divisor / 2;
  const int64_t q = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
  if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min()) return -1;
  return static_cast<int32_t>(q);
}

std::u16string formatApiError(std::u16string_view function, uint32_t code) {
  std::u16string text(function);
  text += u" 失败，错误码 ";
  // Not std::to_string: its digit table is a unique symbol, which keeps the library from
  // ever unloading.
  char16_t digits[10];
  int n = 0;
  do digits[n++] = static_cast<char16_t>(u'0' + code % 10);
  while ((code /= 10) != 0);
  while (n > 0) text.push_back(digits[--n]);
  return text;
}

CaptureEngine::CaptureEngine(const CaptureBackend* backend, const ThreadSystem* threads)
    : _fixedBackend(backend),
      _owner(ThreadJob{&CaptureEngine::threadBody, &CaptureEngine::wakeThread, this},
             kCaptureLimits, threads) {}

void CaptureEngine::threadBody(const RunToken& run, void* engine) {
  auto& e = *static_cast<CaptureEngine*>(engine);
  if (const CaptureBackend* b = e.backend()) b->run(e, run);
}

void CaptureEngine::wakeThread(void* engine) {
  auto& e = *static_cast<CaptureEngine*>(engine);
  const uintptr_t window = e.sinkWindow.load();
  const CaptureBackend* b = e.backend();
  if (window != 0 && b != nullptr) b->postClose(window);
}

const CaptureBackend* CaptureEngine::backend() const {
  return _fixedBackend != nullptr ? _fixedBackend : captureBackend();
}

void CaptureEngine::addPacketLocked(const MousePacket& p) {
  // Only the fields a packet changes are touched: adding a zero to the others would cost
  // as much as the packet's own arithmetic and leaves the same sums.
  const bool moved = !p.absolute && (p.x != 0 || p.y != 0);
  double pixels = 0;
  bool travelled = false;
  if (p.absolute) {
    const ScreenFrame& f = p.frame;
    const int32_t width = std::max(f.width, 1);
    const int32_t height = std::max(f.height, 1);
    const int32_t x = f.left + mulDiv(toInt32(p.x), width, 65535);
    const int32_t y = f.top + mulDiv(toInt32(p.y), height, 65535);
    if (_hasLastAbsolute) {
      const double dx = static_cast<double>(x) - _lastAbsoluteX;
      const double dy = static_cast<double>(y) - _lastAbsoluteY;
      pixels = std::sqrt(dx * dx + dy * dy);
      travelled = true;
    }
    _hasLastAbsolute = true;
    _lastAbsoluteX = x;
    _lastAbsoluteY = y;
  }
  const double notches = p.wheelData / 120.0;
  const auto apply = [&](OdrixCounters& c) {
    if (moved) addMove(c, p.x, p.y, _cpiX, _cpiY);
    if (travelled) c.absolutePixels += pixels;
    if (p.buttons & MousePacket::kWheel) c.wheelNotches += notches;
    if (p.buttons & MousePacket::kHWheel) c.hwheelNotches += notches;
    if (p.buttons & MousePacket::kLeftDown) c.leftClicks += 1;
    c.mouseEvents += 1;
  };
  apply(_totals);
  if (_measuring) apply(_measurement);
}

void CaptureEngine::countKey(int32_t vkey) {
  std::lock_guard guard(_lock);
  // Looked at under the lock: a press that raced a turn-off must not refill the emptied
  // table.
  if (!keyboardRegistered.load()) return;
  _keys.press(vkey);
}

bool CaptureEngine::start() {
  if (isRunning()) return true;
  if (backend() == nullptr) {
    setLastError(formatApiError(u"CreateThread", 0));
    return false;
  }
  ThreadOwner::Failure failure;
  if (_owner.start(&failure)) return true;
  if (failure.function != nullptr) setLastError(formatApiError(failure.function, failure.code));
  return false;
}

void CaptureEngine::stop() {
  (void)_owner.stop();
  sinkWindow.store(0);
}

bool CaptureEngine::shutdown() {
  const bool done = _owner.stop(kWaitForever);
  sinkWindow.store(0);
  return done;
}

void CaptureEngine::setSensitivity(double cpiX, double cpiY) {
  std::lock_guard guard(_lock);
  // NaN fails every comparison and would poison every later sum: it counts as too small.
  _cpiY = cpiY >= 1.0 ? cpiY : 1.0;
  _cpiX = cpiX >= 1.0 ? cpiX : 1.0;
}

OdrixCounters CaptureEngine::snapshot() {
  std::lock_guard guard(_lock);
  return _totals;
}

std::u16string CaptureEngine::lastError() {
  std::lock_guard guard(_lock);
  return _lastError;
}

void CaptureEngine::setLastError(std::u16string text) {
  std::lock_guard guard(_lock);
  _lastError = std::move(text);
}

void CaptureEngine::measureStart() {
  std::lock_guard guard(_lock);
  _measurement = {};
  _measuring = true;
}

OdrixCounters CaptureEngine::measurePeek() {
  std::lock_guard guard(_lock);
  return _measurement;
}

OdrixCounters CaptureEngine::measureStop() {
  std::lock_guard guard(_lock);
  _measuring = false;
  return _measurement;
}

void CaptureEngine::setKeyCapture(bool on) {
  keyCaptureRequested.store(on);
  const uintptr_t window = sinkWindow.load();
  if (window == 0) return;
  if (const CaptureBackend* b = backend()) b->applyKeyCapture(*this, window);
  if (!on) {
    std::lock_guard guard(_lock);
    keyboardRegistered.store(false);
    _keys.clear();
  }
}

std::vector<KeyCount> CaptureEngine::keyTableSorted() {
  std::vector<KeyCount> copy;
  {
    std::lock_guard guard(_lock);
    copy = _keys.entries();
  }
  sortByCountDescending(copy);
  return copy;
}

int32_t CaptureEngine::deviceCount() {
  std::lock_guard guard(_lock);
  return static_cast<int32_t>(_deviceNames.size());
}

std::u16string CaptureEngine::deviceName(int32_t index) {
  std::lock_guard guard(_lock);
  if (index < 0 || static_cast<size_t>(index) >= _deviceNames.size()) return {};
  return _deviceNames[static_cast<size_t>(index)];
}

namespace {

std::atomic<CaptureEngine*> gEngine{nullptr};

// Runs when the library is unloaded or the process ends. Registered right after the
// engine is made, so it runs before any static object made later is destroyed; the engine
// is released only when its thread can no longer touch it.
struct EngineReaper {
  ~EngineReaper() {
    CaptureEngine* engine = gEngine.load();
    if (engine == nullptr) return;
    if (engine->shutdown()) {
      gEngine.store(nullptr);
      delete engine;
    }
  }
};

}  // namespace

CaptureEngine* engineInstance() {
  static CaptureEngine* const made = [] {
    auto* engine = new CaptureEngine();
    gEngine.store(engine);
    return engine;
  }();
  static EngineReaper reaper;
  (void)made;
  return gEngine.load();
}

}  // namespace odrix
