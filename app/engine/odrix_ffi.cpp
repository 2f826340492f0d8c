/*
 * Loads the engine library, binds its exports to function pointers and wraps each call in Qt and
 * C++ types. Opening goes from folder to handle to constructor, which either fills the whole table
 * or throws, so the methods call through the pointers without checking them. Counter records and
 * texts are copied out of buffers that live for one call. Claims on the input method are counted
 * in the engine, and ImeRequest ties one claim to an object's life.
 */
#include "engine/odrix_ffi.h"

#include <QHash>
#include <cstdint>

#include "core/executable_folder.h"
#include "core/platform.h"
#include "engine/engine_library.h"

namespace {

// Fn is deduced from the slot, so the export is cast to the type declared for it in the library's
// header. Nothing compares the two at run time: the header and the library must match.
template <typename Fn>
void bind(void* handle, Fn& slot, const char* name) {
  void* symbol = engine_library::symbol(handle, name);
  if (!symbol) throw OdrixEngineLoadError(std::string("the engine library has no export ") + name);
  slot = reinterpret_cast<Fn>(symbol);
}

int32_t asInt(bool b) { return b ? 1 : 0; }
bool isFlag(int32_t v) { return v == 1; }

// The library's counters are unsigned and read as signed; their difference is taken the
// same modular way (a plain signed subtraction could overflow).
int64_t wrappingSub(int64_t a, int64_t b) {
  // Stays right when a counter passes the signed limit: INT64_MIN minus INT64_MAX gives 1, the one
  // step between them.
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// A text answer of the library by the size-query protocol; empty when there is none.
template <typename Call>
QString readText(Call call) {
  const auto bytes = engine_library::readSized(
      [&](uint8_t* buf, int32_t cap) { return call(reinterpret_cast<char*>(buf), cap); },
      engine_library::Sized::Text);
  return bytes ? QString::fromUtf8(*bytes) : QString();
}

}  // namespace

// Arguments go by position, and the first seven are all doubles, so a swapped pair would still
// compile.
Counters Counters::fromNative(const OdrixCounters& n) {
  return Counters(n.moveCounts, n.moveCm, n.sumAbsDx, n.sumAbsDy, n.wheelNotches, n.hwheelNotches,
                  n.absolutePixels, static_cast<int64_t>(n.leftClicks),
                  static_cast<int64_t>(n.mouseEvents));
}

Counters Counters::operator-(const Counters& o) const {
  return Counters(moveCounts - o.moveCounts, moveCm - o.moveCm, sumAbsDx - o.sumAbsDx,
                  sumAbsDy - o.sumAbsDy, wheelNotches - o.wheelNotches,
                  hwheelNotches - o.hwheelNotches, absolutePixels - o.absolutePixels,
                  wrappingSub(leftClicks, o.leftClicks), wrappingSub(mouseEvents, o.mouseEvents));
}

QString OdrixEngine::libraryFileName() { return engine_library::fileName(); }

// An empty folder is refused by engine_library::open and so ends as OdrixEngineLoadError.
std::unique_ptr<OdrixEngine> OdrixEngine::open() { return openFrom(executableFolder()); }

std::unique_ptr<OdrixEngine> OdrixEngine::openFrom(const QString& folder) {
  const engine_library::Opened lib = engine_library::open(folder);
  if (!lib.handle) throw OdrixEngineLoadError(lib.error);
  try {
    return std::unique_ptr<OdrixEngine>(new OdrixEngine(lib.handle));
  } catch (...) {
    // The constructor throws at the first missing export, and an object whose constructor throws
    // gets no destructor call, so the handle is released here before the error passes on.
    platform::unloadLibrary(lib.handle);
    throw;
  }
}

// The slots have no initial value, so a new one needs its bind here before any method may call it.
OdrixEngine::OdrixEngine(void* library) : _library(library) {
  bind(_library, _start, "odrix_start");
  bind(_library, _stop, "odrix_stop");
  bind(_library, _isRunning, "odrix_is_running");
  bind(_library, _setSens, "odrix_set_sensitivity");
  bind(_library, _snapshot, "odrix_snapshot");
  bind(_library, _measureStart, "odrix_measure_start");
  bind(_library, _measurePeek, "odrix_measure_peek");
  bind(_library, _measureStop, "odrix_measure_stop");
  bind(_library, _deviceCount, "odrix_device_count");
  bind(_library, _deviceName, "odrix_device_name");
  bind(_library, _lastError, "odrix_last_error");
  bind(_library, _trayEnable, "odrix_tray_enable");
  bind(_library, _trayDisable, "odrix_tray_disable");
  bind(_library, _traySetTip, "odrix_tray_set_tooltip");
  bind(_library, _trayIsEnabled, "odrix_tray_is_enabled");
  bind(_library, _trayTakeCommand, "odrix_tray_take_command");
  bind(_library, _windowShow, "odrix_window_show");
  bind(_library, _windowHide, "odrix_window_hide");
  bind(_library, _setCloseToTray, "odrix_set_close_to_tray");
  bind(_library, _imeSet, "odrix_ime_set_enabled");
  bind(_library, _micaSet, "odrix_mica_set_enabled");
  bind(_library, _overlaySet, "odrix_overlay_set_enabled");
  bind(_library, _overlayIs, "odrix_overlay_is_enabled");
  bind(_library, _overlayUpdate, "odrix_overlay_update");
  bind(_library, _overlayClickThrough, "odrix_overlay_set_click_through");
  bind(_library, _overlayTakeCmd, "odrix_overlay_take_command");
  bind(_library, _autostartSet, "odrix_autostart_set_enabled");
  bind(_library, _autostartIs, "odrix_autostart_is_enabled");
  bind(_library, _setKeyCapture, "odrix_set_key_capture");
  bind(_library, _keyCaptureEnabled, "odrix_key_capture_enabled");
  bind(_library, _keyEntries, "odrix_key_count_entries");
  bind(_library, _keyAt, "odrix_key_count_at");
}

// The record exists only for this call and the result is a copy, so callers never hold
// library-facing memory.
Counters OdrixEngine::_withCounters(void (*fn)(OdrixCounters*)) {
  auto record = std::make_unique<OdrixCounters>();  // zero-filled, freed on every path
  fn(record.get());
  return Counters::fromNative(*record);
}

bool OdrixEngine::start() { return isFlag(_start()); }
void OdrixEngine::stop() { _stop(); }
bool OdrixEngine::isRunning() const { return isFlag(_isRunning()); }
void OdrixEngine::setSensitivity(double cpiX, double cpiY) { _setSens(cpiX, cpiY); }
Counters OdrixEngine::snapshot() { return _withCounters(_snapshot); }
void OdrixEngine::measureStart() { _measureStart(); }
Counters OdrixEngine::measurePeek() { return _withCounters(_measurePeek); }
Counters OdrixEngine::measureStop() { return _withCounters(_measureStop); }
int OdrixEngine::deviceCount() const { return _deviceCount(); }

QString OdrixEngine::deviceName() {
  return readText([this](char* buf, int32_t cap) { return _deviceName(0, buf, cap); });
}

QString OdrixEngine::lastError() const {
  return readText([this](char* buf, int32_t cap) { return _lastError(buf, cap); });
}

bool OdrixEngine::trayEnable() {
  const QByteArray tip = QStringLiteral("Nimbrel").toUtf8();  // NUL-terminated copy
  return isFlag(_trayEnable(tip.constData()));
}

void OdrixEngine::trayDisable() { _trayDisable(); }

void OdrixEngine::traySetTooltip(const QString& text) {
  // The named array keeps the pointer valid until the call returns; a pointer into a temporary
  // held in its own statement would dangle.
  const QByteArray utf8 = text.toUtf8();
  _traySetTip(utf8.constData());
}

bool OdrixEngine::trayIsEnabled() const { return isFlag(_trayIsEnabled()); }
int OdrixEngine::trayTakeCommand() { return _trayTakeCommand(); }
void OdrixEngine::windowShow() { _windowShow(); }
void OdrixEngine::setCloseToTray(bool on) { _setCloseToTray(asInt(on)); }
// Sends the state even when it has not changed, and leaves the count alone.
void OdrixEngine::applyIme() { _imeSet(asInt(_imeClaims > 0)); }

void OdrixEngine::acquireIme() {
  // Two claims take the count to 1 and 2, two releases back to 1 and 0: the library hears "on" at
  // the first claim and "off" at the last release.
  if (_imeClaims++ == 0) _imeSet(asInt(true));
}

void OdrixEngine::releaseIme() {
  // A count below zero would make the next claim miss the step from 0 and never switch the input
  // method on.
  if (_imeClaims == 0) return;
  if (--_imeClaims == 0) _imeSet(asInt(false));
}

ImeRequest::ImeRequest(Guarded<OdrixEngine> engine) : _engine(std::move(engine)) { acquire(); }

// The claim moves without touching the engine's count; the emptied source then releases nothing
// when destroyed.
ImeRequest::ImeRequest(ImeRequest&& other) noexcept
    : _engine(std::exchange(other._engine, {})), _held(std::exchange(other._held, false)) {}

ImeRequest& ImeRequest::operator=(ImeRequest&& other) noexcept {
  if (this != &other) {
    // The claim held so far is given back before it is overwritten, or the engine's count would
    // never return to 0. The self-check above keeps an object from releasing its own claim.
    release();
    _engine = std::exchange(other._engine, {});
    _held = std::exchange(other._held, false);
  }
  return *this;
}

void ImeRequest::acquire() {
  if (_held) return;
  // With the binding gone _held stays false, so release() never gives back a claim that was not
  // counted.
  if (OdrixEngine* engine = _engine.get()) {
    engine->acquireIme();
    _held = true;
  }
}

void ImeRequest::release() {
  if (!_held) return;
  _held = false;
  if (OdrixEngine* engine = _engine.get()) engine->releaseIme();
}
void OdrixEngine::setMicaEnabled(bool backdrop, bool dark) {
  _micaSet(asInt(backdrop), asInt(dark));
}
bool OdrixEngine::setOverlayEnabled(bool on) { return isFlag(_overlaySet(asInt(on))); }
bool OdrixEngine::overlayIsEnabled() const { return isFlag(_overlayIs()); }

void OdrixEngine::overlayUpdate(bool dark, double todayCm, double goalCm) {
  // The library takes the dark flag last, unlike this method.
  _overlayUpdate(todayCm, goalCm, asInt(dark));
}

void OdrixEngine::setOverlayClickThrough(bool on) { _overlayClickThrough(asInt(on)); }
int OdrixEngine::overlayTakeCommand() { return _overlayTakeCmd(); }

// When switching off, false is therefore the successful result.
bool OdrixEngine::autostartSetEnabled(bool on) {
  // The library's own answer is not trusted: whether the entry exists afterwards is.
  (void)_autostartSet(asInt(on));
  return isFlag(_autostartIs());
}

void OdrixEngine::setKeyCapture(bool on) { _setKeyCapture(asInt(on)); }
bool OdrixEngine::keyCaptureEnabled() const { return isFlag(_keyCaptureEnabled()); }

OdrixEngine::KeyCounts OdrixEngine::keyCounts() {
  const int32_t n = _keyEntries();
  KeyCounts out;
  if (n < 1) return out;
  out.reserve(static_cast<size_t>(n));
  QHash<int, size_t> position;  // a code met twice keeps its first place and last count
  int32_t code = 0;
  uint64_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Reset for each entry, so an index the library leaves unfilled reads as 0 and not as the
    // entry before it.
    code = 0;
    count = 0;
    _keyAt(i, &code, &count);
    const auto known = position.constFind(code);
    if (known == position.cend()) {
      // The size before the append is the index the new entry is about to get.
      position.insert(code, out.size());
      out.emplace_back(code, static_cast<int64_t>(count));
    } else {
      // Entries (65, 10), (66, 7), (65, 12) come out as (65, 12), (66, 7).
      out[*known].second = static_cast<int64_t>(count);
    }
  }
  return out;
}
