// The binding of the engine library odrix_engine: the application's only way into it.
// It loads the library from the executable's folder by absolute path, binds 32 exports
// by name (all or nothing) and converts at the border: booleans go out as 1 or 0, a flag
// result is true only when it equals 1, and every native record and text buffer is the
// binding's own and freed on every path.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/lifetime.h"
#include "odrix_engine.h"

// The application's copy of one OdrixCounters record.
struct Counters {
  double moveCounts = 0;
  double moveCm = 0;
  double sumAbsDx = 0;
  double sumAbsDy = 0;
  double wheelNotches = 0;
  double hwheelNotches = 0;
  double absolutePixels = 0;
  int64_t leftClicks = 0;
  int64_t mouseEvents = 0;

  constexpr Counters() = default;
  constexpr Counters(double moveCountsValue, double moveCmValue, double sumAbsDxValue,
                     double sumAbsDyValue, double wheelNotchesValue, double hwheelNotchesValue,
                     double absolutePixelsValue, int64_t leftClicksValue, int64_t mouseEventsValue)
      : moveCounts(moveCountsValue),
        moveCm(moveCmValue),
        sumAbsDx(sumAbsDxValue),
        sumAbsDy(sumAbsDyValue),
        wheelNotches(wheelNotchesValue),
        hwheelNotches(hwheelNotchesValue),
        absolutePixels(absolutePixelsValue),
        leftClicks(leftClicksValue),
        mouseEvents(mouseEventsValue) {}

  static Counters fromNative(const OdrixCounters& native);
  // Field-wise this minus other.
  Counters operator-(const Counters& other) const;
  bool operator==(const Counters&) const = default;
};

inline constexpr Counters kZeroCounters{};

// Raised by OdrixEngine::open when the library is missing, cannot be loaded or lacks an
// export; no partly bound engine ever exists.
// The library is missing, cannot be loaded or lacks an export.
using OdrixEngineLoadError = InternalError;

class OdrixEngine {
 public:
  // Virtual-key code to cumulative presses, in the library's order (largest first).
  using KeyCounts = std::vector<std::pair<int, int64_t>>;

  // Loads the library file from the executable's folder.
  static std::unique_ptr<OdrixEngine> open();
  // Loads the library file from the given absolute folder (relative folders are refused).
  static std::unique_ptr<OdrixEngine> openFrom(const QString& folder);
  // "odrix_engine.dll" on Windows, "libodrix_engine.so" elsewhere.
  static QString libraryFileName();

  OdrixEngine(const OdrixEngine&) = delete;
  OdrixEngine& operator=(const OdrixEngine&) = delete;
  ~OdrixEngine() { _lifetime.end(); }

  // A handle that reads null once the binding has gone: what a waiting dialog holds.
  Guarded<OdrixEngine> guard() { return {this, _lifetime}; }

  bool start();
  void stop();
  bool isRunning() const;
  void setSensitivity(double cpiX, double cpiY);
  Counters snapshot();
  void measureStart();
  Counters measurePeek();
  Counters measureStop();
  int deviceCount() const;
  QString deviceName();  // device 0
  QString lastError() const;
  bool trayEnable();  // with the initial tooltip "Nimbrel"
  void trayDisable();
  void traySetTooltip(const QString& text);
  bool trayIsEnabled() const;
  int trayTakeCommand();  // 0 none, 1 show main window, 2 quit, 3 toggle overlay
  void windowShow();
  void setCloseToTray(bool on);
  // The input method is claimed by whatever screen has a text field up; claims are
  // counted so that a dialog closing over a page that still wants it leaves it on. Only
  // the first claim and the last release reach the library; releases beyond the claims
  // do nothing.
  void acquireIme();
  void releaseIme();
  int imeClaims() const { return _imeClaims; }
  // Sends the state the claims ask for (off with none): at start-up, since the library's
  // own default is not the application's.
  void applyIme();
  void setMicaEnabled(bool backdrop, bool darkTitleBar);
  bool setOverlayEnabled(bool on);
  bool overlayIsEnabled() const;
  void overlayUpdate(bool dark, double todayCm, double goalCm);
  void setOverlayClickThrough(bool on);
  int overlayTakeCommand();  // 0 none, 1 hide overlay
  // Sets the autostart entry; true when it exists afterwards.
  bool autostartSetEnabled(bool on);
  void setKeyCapture(bool on);
  bool keyCaptureEnabled() const;
  KeyCounts keyCounts();

 private:
  explicit OdrixEngine(void* library);
  Counters _withCounters(void (*fn)(OdrixCounters*));

  void* _library;
  decltype(&::odrix_start) _start;
  decltype(&::odrix_stop) _stop;
  decltype(&::odrix_is_running) _isRunning;
  decltype(&::odrix_set_sensitivity) _setSens;
  decltype(&::odrix_snapshot) _snapshot;
  decltype(&::odrix_measure_start) _measureStart;
  decltype(&::odrix_measure_peek) _measurePeek;
  decltype(&::odrix_measure_stop) _measureStop;
  decltype(&::odrix_device_count) _deviceCount;
  decltype(&::odrix_device_name) _deviceName;
  decltype(&::odrix_last_error) _lastError;
  decltype(&::odrix_tray_enable) _trayEnable;
  decltype(&::odrix_tray_disable) _trayDisable;
  decltype(&::odrix_tray_set_tooltip) _traySetTip;
  decltype(&::odrix_tray_is_enabled) _trayIsEnabled;
  decltype(&::odrix_tray_take_command) _trayTakeCommand;
  decltype(&::odrix_window_show) _windowShow;
  decltype(&::odrix_window_hide) _windowHide;
  decltype(&::odrix_set_close_to_tray) _setCloseToTray;
  decltype(&::odrix_ime_set_enabled) _imeSet;
  decltype(&::odrix_mica_set_enabled) _micaSet;
  decltype(&::odrix_overlay_set_enabled) _overlaySet;
  decltype(&::odrix_overlay_is_enabled) _overlayIs;
  decltype(&::odrix_overlay_update) _overlayUpdate;
  decltype(&::odrix_overlay_set_click_through) _overlayClickThrough;
  decltype(&::odrix_overlay_take_command) _overlayTakeCmd;
  decltype(&::odrix_autostart_set_enabled) _autostartSet;
  decltype(&::odrix_autostart_is_enabled) _autostartIs;
  decltype(&::odrix_set_key_capture) _setKeyCapture;
  decltype(&::odrix_key_capture_enabled) _keyCaptureEnabled;
  decltype(&::odrix_key_count_entries) _keyEntries;
  decltype(&::odrix_key_count_at) _keyAt;
  int _imeClaims = 0;
  Lifetime _lifetime;
};

// One claim on the input method, released when the holder goes (or on release()). It
// holds the binding by its guard, so it may outlive the binding.
class ImeRequest {
 public:
  ImeRequest() = default;
  explicit ImeRequest(Guarded<OdrixEngine> engine);
  ImeRequest(ImeRequest&& other) noexcept;
  ImeRequest& operator=(ImeRequest&& other) noexcept;
  ImeRequest(const ImeRequest&) = delete;
  ImeRequest& operator=(const ImeRequest&) = delete;
  ~ImeRequest() { release(); }

  // Claims again if released (a no-op while held or without a binding).
  void acquire();
  void release();
  bool held() const { return _held; }

 private:
  Guarded<OdrixEngine> _engine;
  bool _held = false;
};
