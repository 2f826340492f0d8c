/*
 * Gives a test its own small world: hooks() hands the application state a clock, a sleep, a data
 * folder and an engine library that the test controls. A test writes its config and counters
 * first, then start() builds the state and spins the event loop until it is ready or has failed.
 * The closures hold this fixture by pointer, and clock, store and sleep share _now, so a sleep
 * takes no real time. TearDown() waits for the saves before it destroys the state.
 */
#include "support/ui_fixture.h"

#include <QApplication>
#include <QDir>
#include <cstdlib>

#include "core/platform.h"
#include "support/fake_engine_binding.h"

using namespace std::chrono;

void expectPinnedTimeZone() {
  const char* tz = std::getenv("TZ");
  // The POSIX form under Wine, where the Windows C runtime reads only that one.
  ASSERT_TRUE(tz != nullptr && (std::string(tz) == "Asia/Shanghai" || std::string(tz) == "CST-8"))
      << "run the test through ctest, which pins TZ";
}

QString scriptedEngineDir() { return fakeEngineDir(); }

FakeEngineState& scriptedEngine() {
  // Kept loaded for the whole program: the binding loads the same file and shares it.
  static FakeEngineState* state = [] {
    FakeEngineState* s = fakeEngineStateIn(fakeEngineDir());
    // A throw leaves the static uninitialised, so the next call tries to load again.
    if (!s) throw std::runtime_error("the stand-in engine library cannot be loaded");
    return s;
  }();
  return *state;
}

void resetScriptedEngine() { scriptedEngine() = FakeEngineState{}; }

void UiStateTest::SetUp() {
  ensureUiApp();
  expectPinnedTimeZone();
  resetScriptedEngine();
  // 2026-03-10 12:00 at UTC+8.
  _now = sys_days{year{2026} / 3 / 10} + hours{4};
}

void UiStateTest::TearDown() {
  if (_state) {
    drainSaves();
    _state.reset();
  }
  QCoreApplication::processEvents();
}

AppStateHooks UiStateTest::hooks() {
  AppStateHooks h;
  const QString folder = _dir.path();
  h.clock = [this] { return _now; };
  h.openStore = [this, folder] {
    return OdrixStore::open(folder, {.clock = [this] { return _now; }});
  };
  h.openEngine = [this] {
    return OdrixEngine::openFrom(_engineMissing ? _dir.mkdir(QStringLiteral("no_engine"))
                                                : scriptedEngineDir());
  };
  // Never suspends: a 300 ms sleep moves _now by 300 ms and returns at once.
  h.sleep = [this](milliseconds ms) -> QCoro::Task<void> {
    _sleeps.push_back(ms);
    _now += ms;
    co_return;
  };
  h.exitProcess = [this](int code) { _exitCodes.push_back(code); };
  h.systemPrefersDark = [this] { return _systemDark; };
  h.log = [this](const QString& line) { _log.push_back(line); };
  return h;
}

void UiStateTest::writeConfig(const std::string& json) {
  _dir.write(QStringLiteral("config.json"), QByteArray::fromStdString(json));
}

// extra goes in without braces or a leading comma: "a": 1 ends the object as , "a": 1}.
std::string UiStateTest::doneConfig(const std::string& extra) {
  std::string s = R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true)";
  if (!extra.empty()) s += ", " + extra;
  return s + "}";
}

NimbrelAppState& UiStateTest::start() {
  _state = std::make_unique<NimbrelAppState>(hooks());
  _state->initState();
  const bool done = spinUntil([this] { return _state->ready() || _state->fatal().has_value(); });
  EXPECT_TRUE(done) << "start-up did not finish";
  return *_state;
}

void UiStateTest::drainSaves() {
  if (!_state || !_state->store()) return;
  bool finished = false;
  // The store and flag are parameters because captures would die with the temporary lambda, while
  // parameters live in the coroutine frame. A failed save still sets the flag, so the wait ends.
  [](OdrixStore& s, bool& f) -> QCoro::Task<void> {
    try {
      co_await s.save();
    } catch (...) {
    }
    f = true;
  }(*_state->store(), finished);
  spinUntil([&] { return finished; });
}

void UiStateTest::setCounters(double counts, double cm, double wheel, uint64_t clicks) {
  auto& c = scriptedEngine().counters;
  // Overwrites totals, so leaving out wheel and clicks resets them to 0.
  c.moveCounts = counts;
  c.moveCm = cm;
  c.wheelNotches = wheel;
  c.leftClicks = clicks;
}

void UiStateTest::setKeys(const std::vector<std::pair<int, uint64_t>>& keys) {
  auto& e = scriptedEngine();
  e.keyEntries = static_cast<int32_t>(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    e.keyCodes[i] = keys[i].first;
    e.keyValues[i] = keys[i].second;
  }
}
