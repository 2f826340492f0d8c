// The tests' way to the application state's private parts: its timers, bookkeeping, hooks
// and the steps the state runs itself. The screens go through the state's public calls.
#pragma once

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "data/cloud_sync.h"
#include "state/nimbrel_app.h"

class QTimer;

class AppStateProbe {
 public:
  explicit AppStateProbe(NimbrelAppState& state) : _s(state) {}

  AppStateHooks& hooks() const { return _s._hooks; }
  QTimer* sampleTimer() const { return _s._sampleTimer; }
  QTimer* persistTimer() const { return _s._persistTimer; }
  QTimer* brightnessTimer() const { return _s._brightnessTimer; }

  const std::map<int, int64_t>& lastKeyCounts() const { return _s._lastKeyCounts; }
  const std::optional<std::string>& goalReachedDate() const { return _s._goalReachedDate; }
  const std::optional<std::string>& dayKey() const { return _s._dayKey; }
  double recordToBeatCm() const { return _s._recordToBeatCm; }
  bool& loginAdopted() const { return _s._cloud->book().loginAdopted; }
  bool& knownCloudEnabled() const { return _s._cloud->book().knownCloudEnabled; }
  bool cloudStartupRunning() const { return _s._cloud->book().cloudStartupRunning; }
  bool reloginOpen() const { return _s._cloud->book().reloginOpen; }
  bool& quitting() const { return _s._quitting; }

  // Set directly, to reach a state the run gets to by a longer way.
  NavSection& section() const { return _s._section; }
  std::optional<QString>& fatal() const { return _s._fatal; }
  bool& visible() const { return _s._visible; }

  QCoro::Task<void> persist() const { return _s._persist(); }
  QCoro::Task<void> quitFromTray() const { return _s._quitFromTray(); }

  // What the root's screens and the sampling timer would call.
  void sample() const { _s._sample(); }
  void onPrivacyAgreed() const { _s._onPrivacyAgreed(); }
  void onPrivacyRefused() const { _s._onPrivacyRefused(); }
  void onOnboardingDone(bool goCalibrate) const { _s._onOnboardingDone(goCalibrate); }
  void checkSystemBrightness() const { _s._checkSystemBrightness(); }
  QCoro::Task<void> onConfigChanged() const { return _s._onConfigChanged(); }
  void setThemeMode(ThemeMode mode) const { _s._setThemeMode(mode); }
  void setPalette(AppPalette palette) const { _s._setPalette(palette); }
  void toggleTheme() const { _s._toggleTheme(); }
  void restartOnboarding() const { _s._restartOnboarding(); }

 private:
  NimbrelAppState& _s;
};

inline AppStateProbe probe(NimbrelAppState& state) { return AppStateProbe(state); }
