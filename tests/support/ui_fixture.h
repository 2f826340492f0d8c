// The shared fixture of the screen and application-state tests: one offscreen
// QApplication, the pinned time zone, a store on a temporary folder with a settable
// clock, the scripted engine library behind the real binding, and start-up waits that
// advance that clock instead of sleeping.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "state/nimbrel_app.h"
#include "support/app_state_probe.h"
#include "support/fake_engine.h"
#include "support/spin_until.h"
#include "support/temp_dir.h"
#include "support/ui_app.h"

// Date keys are UTC+8 and hour slots local: tests run with TZ pinned to Asia/Shanghai.
void expectPinnedTimeZone();

// The stand-in engine's state; resetting it to its defaults; its library's folder.
FakeEngineState& scriptedEngine();
void resetScriptedEngine();
QString scriptedEngineDir();

class UiStateTest : public ::testing::Test {
 protected:
  using TimePoint = OdrixStore::TimePoint;

  void SetUp() override;
  void TearDown() override;

  // Hooks for a state on this test's folder, clock and scripted engine.
  AppStateHooks hooks();
  // Writes config.json before the start (the rest of the data folder stays empty).
  void writeConfig(const std::string& json);
  // A configuration with consent and onboarding done, plus extra members ("" for none).
  static std::string doneConfig(const std::string& extra = "");
  // Makes the state, starts it and runs until the splash has gone (or the fatal screen).
  NimbrelAppState& start();
  // Waits until every save queued so far has been written.
  void drainSaves();
  // Sets the engine's cumulative counters.
  void setCounters(double counts, double cm, double wheel = 0, uint64_t clicks = 0);
  void setKeys(const std::vector<std::pair<int, uint64_t>>& keys);
  void advance(std::chrono::milliseconds d) { _now += d; }

  TempDir _dir;
  TimePoint _now{};
  std::vector<std::chrono::milliseconds> _sleeps{};
  std::vector<int> _exitCodes{};
  std::vector<QString> _log{};
  std::optional<bool> _systemDark{};
  bool _engineMissing = false;
  std::unique_ptr<NimbrelAppState> _state{};
};
