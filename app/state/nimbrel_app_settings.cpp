#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "data/cloud.h"
#include "data/cloud_sync.h"
#include "state/nimbrel_app.h"

// ---- settings ----

QCoro::Task<void> NimbrelAppState::_onConfigChanged() {
  _applySettings();
  co_await _settleConfig();
}

void NimbrelAppState::_applySettings() {
  _applySensitivity();
  _applyAutostart();
  _applyTray();
  _applyKeyCapture();
  _applyMica();
  _applyOverlay();
}

namespace {

// The settings the screens change: each change is saved and shown at once. The rest are
// bookkeeping (written by the next save) or settled by whoever changed them (the theme,
// the onboarding's end).
constexpr std::string_view kSettledKeys[] = {
    "goal_cm",           "active_profile_id",     "autostart",     "tray_enabled",
    "key_stats_enabled", "mica_enabled",          "range_days",    "geocode_enabled",
    "overlay_enabled",   "overlay_click_through", "cloud_enabled", "quick_cpis",
};

}  // namespace

void NimbrelAppState::_onConfigKeyChanged(std::string_view key) {
  if (!_store) return;
  if (key == "theme_mode" || key == "theme_palette") {
    // Their setters apply what they need (the title bar) themselves.
  } else if (home() == HomeScreen::shell) {
    _applySettingsOncePerTurn();
  } else {
    _applyKeyOnly(key);
  }
  // Before the shell shows (the onboarding), its end settles what it changed.
  if (std::ranges::find(kSettledKeys, key) == std::end(kSettledKeys)) return;
  if (home() != HomeScreen::shell) return;
  rebuild();
  _detach(_settleConfig(), QStringLiteral("[设置]"));
}

// Every change applies the whole configuration (the autostart entry is rewritten each
// time, so it follows a moved program); the keys a change of several fields announces in
// one go share one more run at the end of the turn.
void NimbrelAppState::_applySettingsOncePerTurn() {
  // A run that is ending (the bookkeeping of its last report) leaves the engine alone: the
  // quit takes the tray down and stops capture.
  if (_quitting) return;
  if (_applyTurn != ApplyTurn::none) {
    _applyTurn = ApplyTurn::again;
    return;
  }
  _applySettings();
  _applyTurn = ApplyTurn::applied;
  QMetaObject::invokeMethod(
      this,
      [this] {
        const bool again = _applyTurn == ApplyTurn::again;
        _applyTurn = ApplyTurn::none;
        if (again && !_quitting) _applySettings();
      },
      Qt::QueuedConnection);
}

// Before the shell a key does only its own part (a tray or overlay command while the guide
// runs); the counts per inch the guide picks reach the engine when it is done.
void NimbrelAppState::_applyKeyOnly(std::string_view key) {
  if (key == "autostart") {
    _applyAutostart();
  } else if (key == "tray_enabled") {
    _applyTray();
  } else if (key == "key_stats_enabled") {
    _applyKeyCapture();
  } else if (key == "mica_enabled") {
    _applyMica();
  } else if (key == "overlay_enabled" || key == "overlay_click_through") {
    _applyOverlay();
  }
}

QCoro::Task<void> NimbrelAppState::_settleConfig() {
  QPointer self(this);
  co_await _persist();
  if (!self) co_return;
  rebuild();
  if (!_store) co_return;
  CloudBookkeeping& book = _cloud->book();
  const bool signedIn = isSignedIn(_store->config);
  const bool enabled = _store->config.cloudEnabled;
  if ((book.loginAdopted && signedIn) || (enabled && !book.knownCloudEnabled)) {
    _startCloudStartup(*_store);
  }
  book.loginAdopted = false;
  book.knownCloudEnabled = enabled;
}

void NimbrelAppState::_onAccountChanged() {
  _cloud->book().loginAdopted = true;
  // Before the shell shows, the onboarding's end settles it. The settling waits for the
  // turn of the event loop: whoever adopted the login finishes its own writes first.
  if (home() != HomeScreen::shell) return;
  QTimer::singleShot(0, this, [this] {
    if (_store && _cloud->book().loginAdopted) _detach(_settleConfig(), QStringLiteral("[设置]"));
  });
}

void NimbrelAppState::startConfigChanged() {
  _detach(_onConfigChanged(), QStringLiteral("[设置]"));
}

void NimbrelAppState::_applySensitivity() {
  if (_store && _engine) _engine->setSensitivity(_store->sensitivityX(), _store->sensitivityY());
}

void NimbrelAppState::_applyAutostart() {
  if (_store && _engine) _engine->autostartSetEnabled(_store->config.autostart);
}

void NimbrelAppState::_applyTray() {
  if (!_store || !_engine) return;
  const bool on = _store->config.trayEnabled;
  _engine->setCloseToTray(on);
  if (on) {
    if (!_engine->trayIsEnabled()) _engine->trayEnable();
  } else if (_engine->trayIsEnabled()) {
    _engine->trayDisable();
  }
}

void NimbrelAppState::_applyKeyCapture() {
  if (!_store || !_engine) return;
  const bool on = _store->config.keyStatsEnabled;
  if (on != _engine->keyCaptureEnabled()) _engine->setKeyCapture(on);
  if (!on) _lastKeyCounts.clear();
}

void NimbrelAppState::_applyMica() {
  if (!_store || !_engine) return;
  _engine->setMicaEnabled(_store->config.micaEnabled, _effectiveDark());
}

void NimbrelAppState::_applyOverlay() {
  if (!_store || !_engine) return;
  const bool on = _store->config.overlayEnabled;
  if (on != _engine->overlayIsEnabled()) _engine->setOverlayEnabled(on);
  _engine->setOverlayClickThrough(on && _store->config.overlayClickThrough);
}

bool NimbrelAppState::_effectiveDark() const {
  switch (_themeMode) {
    case ThemeMode::dark:
      return true;
    case ThemeMode::light:
      return false;
    case ThemeMode::system:
      return _systemDark.value_or(false);
  }
  return false;
}

void NimbrelAppState::_setThemeMode(ThemeMode mode) {
  if (!_store) return;
  _themeMode = mode;
  if (mode == ThemeMode::system) _systemDark = _hooks.systemPrefersDark();
  _watchBrightness();
  rebuild();
  _store->setConfig(&AppConfig::themeMode, std::string(mode == ThemeMode::dark     ? "dark"
                                                       : mode == ThemeMode::system ? "system"
                                                                                   : "light"));
  _detach(_persist(), QStringLiteral("[数据]"));
  _applyMica();
}

void NimbrelAppState::_setPalette(AppPalette palette) {
  if (!_store) return;
  _palette = palette;
  rebuild();
  _store->setConfig(&AppConfig::themePalette,
                    std::string(static_cast<int>(palette) > 0 ? "green" : "classic"));
  _detach(_persist(), QStringLiteral("[数据]"));
}

void NimbrelAppState::_toggleTheme() {
  _setThemeMode(_themeMode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
}

void NimbrelAppState::_restartOnboarding() {
  if (!_store) return;
  _store->setConfig(&AppConfig::onboarded, false);
  _section = NavSection::overview;
  rebuild();
  _detach(_persist(), QStringLiteral("[数据]"));
}
