// The tests' way to the application state's private parts: its timers, bookkeeping, hooks
// and the steps the state runs itself. The screens go through the state's public calls.
#pragma once

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "state/nimbrel_app.h"

class QTimer;

class AppStateProbe {
 public:
  explicit AppStateProbe(NimbrelAppState& state) : s_(state) {}

  AppStateHooks& hooks() const { return s_._hooks; }
  QTimer* sampleTimer() const { return s_._sampleTimer; }
  QTimer* persistTimer() const { return s_._persistTimer; }
  QTimer* brightnessTimer() const { return s_._brightnessTimer; }

  const std::map<int, int64_t>& lastKeyCounts() const { return s_._lastKeyCounts; }
  const std::optional<std::string>& goalReachedDate() const { return s_._goalReachedDate; }
  const std::optional<std::string>& dayKey() const { return s_._dayKey; }
  double recordToBeatCm() const { return s_._recordToBeatCm; }
  bool& loginAdopted() const { return s_._loginAdopted; }
  bool& knownCloudEnabled() const { return s_._knownCloudEnabled; }
  bool cloudStartupRunning() const { return s_._cloudStartupRunning; }
  bool reloginOpen() const { return s_._reloginOpen; }
  bool quitting() const { return s_._quitting; }

  // Set directly, to reach a state the run gets to by a longer way.
  NavSection& section() const { return s_._section; }
  std::optional<QString>& fatal() const { return s_._fatal; }
  bool& visible() const { return s_._visible; }

  QCoro::Task<void> persist() const { return s_._persist(); }
  QCoro::Task<void> quitFromTray() const { return s_._quitFromTray(); }

 private:
  NimbrelAppState& s_;
};

inline AppStateProbe probe(NimbrelAppState& state) { return AppStateProbe(state); }
