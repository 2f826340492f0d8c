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
    : fixedBackend_(backend),
      owner_(ThreadJob{&CaptureEngine::threadBody, &CaptureEngine::wakeThread, this},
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
  return fixedBackend_ != nullptr ? fixedBackend_ : captureBackend();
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
    if (hasLastAbsolute_) {
      const double dx = static_cast<double>(x) - lastAbsoluteX_;
      const double dy = static_cast<double>(y) - lastAbsoluteY_;
      pixels = std::sqrt(dx * dx + dy * dy);
      travelled = true;
    }
    hasLastAbsolute_ = true;
    lastAbsoluteX_ = x;
    lastAbsoluteY_ = y;
  }
  const double notches = p.wheelData / 120.0;
  const auto apply = [&](OdrixCounters& c) {
    if (moved) addMove(c, p.x, p.y, cpiX_, cpiY_);
    if (travelled) c.absolutePixels += pixels;
    if (p.buttons & MousePacket::kWheel) c.wheelNotches += notches;
    if (p.buttons & MousePacket::kHWheel) c.hwheelNotches += notches;
    if (p.buttons & MousePacket::kLeftDown) c.leftClicks += 1;
    c.mouseEvents += 1;
  };
  apply(totals_);
  if (measuring_) apply(measurement_);
}

void CaptureEngine::countKey(int32_t vkey) {
  std::lock_guard guard(lock_);
  // Looked at under the lock: a press that raced a turn-off must not refill the emptied
  // table.
  if (!keyboardRegistered.load()) return;
  keys_.press(vkey);
}

bool CaptureEngine::start() {
  if (isRunning()) return true;
  if (backend() == nullptr) {
    setLastError(formatApiError(u"CreateThread", 0));
    return false;
  }
  ThreadOwner::Failure failure;
  if (owner_.start(&failure)) return true;
  if (failure.function != nullptr) setLastError(formatApiError(failure.function, failure.code));
  return false;
}

void CaptureEngine::stop() { (void)shutdown(); }

bool CaptureEngine::shutdown() {
  const bool done = owner_.stop();
  sinkWindow.store(0);
  return done;
}

void CaptureEngine::setSensitivity(double cpiX, double cpiY) {
  std::lock_guard guard(lock_);
  // NaN fails every comparison and would poison every later sum: it counts as too small.
  cpiY_ = cpiY >= 1.0 ? cpiY : 1.0;
  cpiX_ = cpiX >= 1.0 ? cpiX : 1.0;
}

OdrixCounters CaptureEngine::snapshot() {
  std::lock_guard guard(lock_);
  return totals_;
}

std::u16string CaptureEngine::lastError() {
  std::lock_guard guard(lock_);
  return lastError_;
}

void CaptureEngine::setLastError(std::u16string text) {
  std::lock_guard guard(lock_);
  lastError_ = std::move(text);
}

void CaptureEngine::measureStart() {
  std::lock_guard guard(lock_);
  measurement_ = {};
  measuring_ = true;
}

OdrixCounters CaptureEngine::measurePeek() {
  std::lock_guard guard(lock_);
  return measurement_;
}

OdrixCounters CaptureEngine::measureStop() {
  std::lock_guard guard(lock_);
  measuring_ = false;
  return measurement_;
}

void CaptureEngine::setKeyCapture(bool on) {
  keyCaptureRequested.store(on);
  const uintptr_t window = sinkWindow.load();
  if (window == 0) return;
  if (const CaptureBackend* b = backend()) b->applyKeyCapture(*this, window);
  if (!on) {
    std::lock_guard guard(lock_);
    keyboardRegistered.store(false);
    keys_.clear();
  }
}

std::vector<KeyCount> CaptureEngine::keyTableSorted() {
  std::vector<KeyCount> copy;
  {
    std::lock_guard guard(lock_);
    copy = keys_.entries();
  }
  sortByCountDescending(copy);
  return copy;
}

int32_t CaptureEngine::deviceCount() {
  std::lock_guard guard(lock_);
  return static_cast<int32_t>(deviceNames_.size());
}

std::u16string CaptureEngine::deviceName(int32_t index) {
  std::lock_guard guard(lock_);
  if (index < 0 || static_cast<size_t>(index) >= deviceNames_.size()) return {};
  return deviceNames_[static_cast<size_t>(index)];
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
