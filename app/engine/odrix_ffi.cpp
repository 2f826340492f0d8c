#include "engine/odrix_ffi.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <limits>

#include "executable_folder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Texts from the library are short (an error line, a device interface name); a size
// answer beyond this is treated as no text rather than trusted with an allocation.
constexpr int32_t kMaxTextBytes = 1 << 20;

struct Library {
  void* handle = nullptr;
  QString error;
};

Library loadLibrary(const QString& path) {
  Library lib;
#if defined(_WIN32)
  // An absolute path, and the DLL's own dependencies only from its folder and System32:
  // never the current folder or PATH.
  const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
  HMODULE h = LoadLibraryExW(wide.c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!h) lib.error = QStringLiteral("error %1").arg(GetLastError());
  lib.handle = reinterpret_cast<void*>(h);
#else
  // A path with a slash is opened as it is; dlopen searches nothing.
  lib.handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) lib.error = QString::fromLocal8Bit(dlerror());
#endif
  return lib;
}

void closeLibrary(void* handle) {
#if defined(_WIN32)
  FreeLibrary(reinterpret_cast<HMODULE>(handle));
#else
  dlclose(handle);
#endif
}

void* lookUp(void* handle, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
#else
  return dlsym(handle, name);
#endif
}

template <typename Fn>
void bind(void* handle, Fn& slot, const char* name) {
  void* symbol = lookUp(handle, name);
  if (!symbol)
    throw OdrixEngineLoadError(std::string("the engine library has no export ") + name);
  slot = reinterpret_cast<Fn>(symbol);
}

int32_t asInt(bool b) { return b ? 1 : 0; }
bool isFlag(int32_t v) { return v == 1; }

// The size-query text protocol: ask for the length with no buffer, then fetch into a
// zero-filled buffer of length + 1 (owned here, so freed on every path).
template <typename Call>
QString readText(Call call) {
  const int32_t n = call(nullptr, 0);
  if (n < 1 || n > kMaxTextBytes) return {};
  std::vector<char> buffer(static_cast<size_t>(n) + 1, '\0');
  call(buffer.data(), n + 1);
  const auto end = std::find(buffer.begin(), buffer.end(), '\0');
  return QString::fromUtf8(buffer.data(), end - buffer.begin());
}

}  // namespace

Counters Counters::fromNative(const OdrixCounters& n) {
  return Counters(n.moveCounts, n.moveCm, n.sumAbsDx, n.sumAbsDy, n.wheelNotches,
                  n.hwheelNotches, n.absolutePixels, static_cast<int64_t>(n.leftClicks),
                  static_cast<int64_t>(n.mouseEvents));
}

Counters Counters::operator-(const Counters& o) const {
  return Counters(moveCounts - o.moveCounts, moveCm - o.moveCm, sumAbsDx - o.sumAbsDx,
                  sumAbsDy - o.sumAbsDy, wheelNotches - o.wheelNotches,
                  hwheelNotches - o.hwheelNotches, absolutePixels - o.absolutePixels,
                  leftClicks - o.leftClicks, mouseEvents - o.mouseEvents);
}

QString OdrixEngine::libraryFileName() {
#if defined(_WIN32)
  return QStringLiteral("odrix_engine.dll");
#else
  return QStringLiteral("libodrix_engine.so");
#endif
}

std::unique_ptr<OdrixEngine> OdrixEngine::open() { return openFrom(executableFolder()); }

std::unique_ptr<OdrixEngine> OdrixEngine::openFrom(const QString& folder) {
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
    throw OdrixEngineLoadError("the engine library folder is not an absolute path: " +
                               folder.toStdString());
  const QString path = QDir(folder).absoluteFilePath(libraryFileName());
  if (!QFileInfo(path).isFile())
    throw OdrixEngineLoadError("the engine library is missing: " + path.toStdString());
  Library lib = loadLibrary(path);
  if (!lib.handle)
    throw OdrixEngineLoadError("the engine library cannot be loaded: " + path.toStdString() +
                               " (" + lib.error.toStdString() + ")");
  try {
    return std::unique_ptr<OdrixEngine>(new OdrixEngine(lib.handle));
  } catch (...) {
    closeLibrary(lib.handle);
    throw;
  }
}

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
  const QByteArray utf8 = text.toUtf8();
  _traySetTip(utf8.constData());
}

bool OdrixEngine::trayIsEnabled() const { return isFlag(_trayIsEnabled()); }
int OdrixEngine::trayTakeCommand() { return _trayTakeCommand(); }
void OdrixEngine::windowShow() { _windowShow(); }
void OdrixEngine::setCloseToTray(bool on) { _setCloseToTray(asInt(on)); }
void OdrixEngine::setImeEnabled(bool on) { _imeSet(asInt(on)); }
void OdrixEngine::setMicaEnabled(bool backdrop, bool dark) { _micaSet(asInt(backdrop), asInt(dark)); }
bool OdrixEngine::setOverlayEnabled(bool on) { return isFlag(_overlaySet(asInt(on))); }
bool OdrixEngine::overlayIsEnabled() const { return isFlag(_overlayIs()); }

void OdrixEngine::overlayUpdate(bool dark, double todayCm, double goalCm) {
  _overlayUpdate(todayCm, goalCm, asInt(dark));
}

void OdrixEngine::setOverlayClickThrough(bool on) { _overlayClickThrough(asInt(on)); }
int OdrixEngine::overlayTakeCommand() { return _overlayTakeCmd(); }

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
    code = 0;
    count = 0;
    _keyAt(i, &code, &count);
    const auto known = position.constFind(code);
    if (known == position.cend()) {
      position.insert(code, out.size());
      out.emplace_back(code, static_cast<int64_t>(count));
    } else {
      out[*known].second = static_cast<int64_t>(count);
    }
  }
  return out;
}
