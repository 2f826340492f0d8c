// Drives the calibration runs and the name dialog directly, for tests and screens that set
// up a state without pressing the pad or the save button.
#pragma once

#include <QCoro/QCoroTask>
#include <optional>

#include "ui/calibration/calibration_page.h"
#include "ui/calibration/calibration_state.h"

struct CalibrationStateProbe {
  static void start(CalibrationState& s) { s._start(); }
  static void stop(CalibrationState& s) { s._stop(); }
  static void cancel(CalibrationState& s) { s._cancel(); }
  static void toggle(CalibrationState& s) { s._toggle(); }
  static void removeSample(CalibrationState& s, int index) { s._removeSample(index); }
  static void peek(CalibrationState& s) { s._peek(); }
};

struct CalibrationPageProbe {
  static QCoro::Task<std::optional<QString>> askName(CalibrationPage& page) {
    return page._askName();
  }
};
