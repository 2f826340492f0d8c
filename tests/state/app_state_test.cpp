// The application state without a window: start-up, the tick, saving, the tray and
// overlay commands and applying settings, against the real store on a temporary folder
// and the scripted engine library behind the real binding.
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <condition_variable>
#include <mutex>

#include "core/format.h"
#include "data/cloud_session.h"
#include "data/json.h"
#include "support/clock_waits.h"
#include "support/config_door.h"
#include "support/manual_clock.h"
#include "support/open_gate.h"
#include "support/run_task.h"
#include "support/ui_fixture.h"
#include "ui/app_root/app_root.h"
#include "ui/app_root/state_presenter.h"

using namespace std::chrono;
using json = jsonio::Json;

namespace {

constexpr int VK_A = 0x41;
constexpr int VK_1 = 0x31;
constexpr int VK_NUMPAD1 = 0x61;

json readJson(const TempDir& dir, const QString& name) {
  return json::parse(dir.read(name).toStdString());
}

// The cm of an unowned day as its month file holds it.
double savedCm(const TempDir& dir, const std::string& date) {
  const json month = readJson(dir, QString::fromStdString("daily/" + date.substr(0, 7) + ".json"));
  return month["days"]["|" + date]["cm"].get<double>();
}

QByteArray monthFile(const std::string& date, double cm) {
  return QByteArray::fromStdString(R"({"schema": 1, "month": ")" + date.substr(0, 7) +
                                   R"(", "days": {"|)" + date + R"(": {"cm": )" +
                                   std::to_string(cm) + R"(, "counts": 900.0}}})");
}

// ---- the tick's arithmetic ----

struct DeltaCase {
  const char* name;
  Counters previous;
  Counters current;
  bool keyStats;
  OdrixEngine::KeyCounts keys;
  std::map<int, int64_t> baseline;
  double counts, cm, wheel;
  int64_t clicks;
  KeyCounts expectKeys;
  bool changed;
};

Counters c(double counts, double cm, double wheel = 0, int64_t clicks = 0) {
  Counters x;
  x.moveCounts = counts;
  x.moveCm = cm;
  x.wheelNotches = wheel;
  x.leftClicks = clicks;
  return x;
}

TEST(TickDeltas, Table) {
  const DeltaCase cases[] = {
      {"first tick counts everything since load",
       c(0, 0),
       c(1200, 30.5, 4, 3),
       false,
       {},
       {},
       1200,
       30.5,
       4,
       3,
       {},
       true},
      {"a lower snapshot gives no movement and the absolute wheel difference",
       c(500, 10, 6, 9),
       c(100, 2, 2, 4),
       false,
       {},
       {},
       0,
       0,
       4,
       0,
       {},
       true},
      {"wheel up and down within one tick cancel",
       c(10, 1, 5),
       c(10, 1, 5),
       false,
       {},
       {},
       0,
       0,
       0,
       0,
       {},
       false},
      {"wheel down counts as notches",
       c(0, 0, 0),
       c(0, 0, -3),
       false,
       {},
       {},
       0,
       0,
       3,
       0,
       {},
       true},
      {"clicks only is a change",
       c(7, 1, 0, 10),
       c(7, 1, 0, 12),
       false,
       {},
       {},
       0,
       0,
       0,
       2,
       {},
       true},
      {"number pad and digit row share one label",
       c(0, 0),
       c(0, 0),
       true,
       {{VK_1, 3}, {VK_NUMPAD1, 2}},
       {},
       0,
       0,
       0,
       0,
       KeyCounts{{"1", 5}},
       true},
      {"only presses since the baseline",
       c(0, 0),
       c(0, 0),
       true,
       {{VK_A, 9}},
       {{VK_A, 7}},
       0,
       0,
       0,
       0,
       KeyCounts{{"A", 2}},
       true},
      {"key statistics off reads no keys",
       c(0, 0),
       c(0, 0),
       false,
       {{VK_A, 9}},
       {},
       0,
       0,
       0,
       0,
       {},
       false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::map<int, int64_t> baseline = k.baseline;
    const TickDeltas d = tickDeltas(k.previous, k.current, k.keyStats, k.keys, baseline);
    EXPECT_DOUBLE_EQ(d.counts, k.counts);
    EXPECT_DOUBLE_EQ(d.cm, k.cm);
    EXPECT_DOUBLE_EQ(d.wheel, k.wheel);
    EXPECT_EQ(d.clicks, k.clicks);
    EXPECT_EQ(d.keys, k.expectKeys);
    EXPECT_EQ(d.changed(), k.changed);
  }
}

TEST(TickDeltas, KeyMissingFromOneReadingIsNotCountedAgain) {
  std::map<int, int64_t> baseline;
  tickDeltas({}, {}, true, {{VK_A, 40}, {VK_1, 5}}, baseline);
  // A reading without A leaves its baseline alone...
  TickDeltas d = tickDeltas({}, {}, true, {{VK_1, 6}}, baseline);
  EXPECT_EQ(d.keys, (KeyCounts{{"1", 1}}));
  EXPECT_EQ(baseline.at(VK_A), 40);
  // ...so when it is back only its new presses count, not its whole lifetime.
  d = tickDeltas({}, {}, true, {{VK_A, 41}, {VK_1, 6}}, baseline);
  EXPECT_EQ(d.keys, (KeyCounts{{"A", 1}}));
}

TEST(ThemeSettings, ParseTable) {
  const std::pair<const char*, ThemeMode> modes[] = {
      {"dark", ThemeMode::dark},  {"system", ThemeMode::system}, {"light", ThemeMode::light},
      {"Dark", ThemeMode::light}, {"SYSTEM", ThemeMode::light},  {"", ThemeMode::light}};
  for (const auto& [text, mode] : modes) EXPECT_EQ(parseThemeMode(text), mode) << text;
  EXPECT_EQ(_parsePalette("green"), AppPalette::green);
  EXPECT_EQ(_parsePalette("Green"), AppPalette::classic);
  EXPECT_EQ(_parsePalette("classic"), AppPalette::classic);
}

// ---- start-up ----

class StartUp : public UiStateTest {};

TEST_F(StartUp, FirstRunShowsTheConsentPageAfterTheSplashFloorAndMeasuresNothing) {
  _state = std::make_unique<NimbrelAppState>(hooks());
  std::vector<std::pair<QString, double>> phases;
  QObject::connect(_state.get(), &NimbrelAppState::rebuilt, [&] {
    if (phases.empty() || phases.back().first != _state->phaseText())
      phases.emplace_back(_state->phaseText(), _state->phaseProgress());
  });
  _state->initState();
  ASSERT_TRUE(spinUntil([&] { return _state->ready(); }));

  EXPECT_EQ(_state->home(), HomeScreen::consent);
  const std::vector<std::pair<QString, double>> expected = {
      {"准备数据目录…", 0.15}, {"读取历史记录…", 0.45}, {"就绪", 1.0}};
  EXPECT_EQ(phases, expected);
  ASSERT_EQ(_sleeps.size(), 1u);
  EXPECT_EQ(_sleeps[0], 550ms);
  EXPECT_EQ(scriptedEngine().startCalls, 0);
  EXPECT_EQ(probe(*_state).sampleTimer(), nullptr);
  EXPECT_EQ(_state->store()->config.deviceId.size(), 36u);
}

TEST_F(StartUp, SplashStaysAtLeast550MsFromTheStart) {
  const std::pair<int, std::optional<int>> rows[] = {
      {0, 550}, {200, 350}, {549, 1}, {700, std::nullopt}};
  for (const auto& [openMs, sleepMs] : rows) {
    SCOPED_TRACE(openMs);
    TempDir dir;
    _sleeps.clear();
    auto h = hooks();
    const QString folder = dir.path();
    h.openStore = [this, folder, ms = openMs] {
      _now += milliseconds(ms);  // the store takes this long to open
      return OdrixStore::open(folder, {.clock = [this] { return _now; }});
    };
    dir.write("config.json", QByteArray::fromStdString(doneConfig()));
    NimbrelAppState state(h);
    state.initState();
    ASSERT_TRUE(spinUntil([&] { return state.ready(); }));
    // The first sleep is the splash floor; the 2 s update timer follows it.
    ASSERT_FALSE(_sleeps.empty());
    if (sleepMs) {
      EXPECT_EQ(_sleeps.front(), milliseconds(*sleepMs));
    } else {
      EXPECT_EQ(_sleeps.front(), 2000ms);
    }
    EXPECT_EQ(state.home(), HomeScreen::shell);
    runTask(state.store()->save());
  }
}

TEST_F(StartUp, AgreeingStoresTheVersionAndStartsMeasuringWithTheOnboardingAtOnce) {
  start();
  ASSERT_EQ(_state->home(), HomeScreen::consent);
  probe(*_state).onPrivacyAgreed();
  EXPECT_EQ(_state->home(), HomeScreen::onboarding);
  ASSERT_TRUE(spinUntil([&] { return probe(*_state).sampleTimer() != nullptr; }));
  EXPECT_EQ(scriptedEngine().startCalls, 1);
  EXPECT_TRUE(scriptedEngine().running);
  EXPECT_EQ(scriptedEngine().imeEnabled, 0);
  drainSaves();
  const json config = readJson(_dir, "config.json");
  EXPECT_EQ(config["privacy_agreed_version"], "1.3");
  const QString at = QString::fromStdString(config["privacy_agreed_at"].get<std::string>());
  EXPECT_TRUE(QRegularExpression(R"(^2026-03-10T12:00:0\d\.\d{3}(\d{3})?$)").match(at).hasMatch())
      << at.toStdString();
  EXPECT_EQ(config["device_id"].get<std::string>().size(), 36u);
}

TEST_F(StartUp, AnOlderPolicyVersionAsksAgainAndRefusingWritesNothing) {
  writeConfig(
      R"({"schema": 1, "privacy_agreed_version": "1.2", "onboarded": true, "device_id": "keep-me"})");
  start();
  EXPECT_EQ(_state->home(), HomeScreen::consent);
  EXPECT_EQ(_state->store()->config.deviceId, "keep-me");
  const QByteArray before = _dir.read("config.json");
  probe(*_state).onPrivacyRefused();
  EXPECT_EQ(_exitCodes, std::vector<int>{0});
  _state.reset();  // the end of the run
  QCoreApplication::processEvents();
  EXPECT_EQ(_dir.read("config.json"), before);
}

// A first run beside the program: the data folder does not exist yet. Until the user
// agrees nothing is made on disk, however the run ends; agreeing makes the folders at once.
TEST_F(StartUp, NothingIsMadeOnDiskBeforeTheUserAgrees) {
  enum class End { refuse, closeWindow, agree };
  for (const End end : {End::refuse, End::closeWindow, End::agree}) {
    SCOPED_TRACE(int(end));
    TempDir beside;
    const QString folder = beside.path() + QStringLiteral("/odrix_data");
    auto h = hooks();
    h.openStore = [this, folder] {
      return OdrixStore::open(folder, {.clock = [this] { return _now; }});
    };
    auto state = std::make_unique<NimbrelAppState>(h);
    state->initState();
    ASSERT_TRUE(spinUntil([&] { return state->ready(); }));
    ASSERT_EQ(state->home(), HomeScreen::consent);
    EXPECT_FALSE(QFileInfo::exists(folder));

    if (end == End::refuse) probe(*state).onPrivacyRefused();
    if (end == End::agree) {
      probe(*state).onPrivacyAgreed();
      EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/daily")).isDir());
    }
    runTask(state->shutdown());  // what the runner does once the event loop has ended
    state.reset();
    QCoreApplication::processEvents();
    if (end == End::agree) {
      EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/config.json")));
    } else {
      EXPECT_EQ(QDir(beside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                QStringList());
    }
  }
}

TEST_F(StartUp, CaptureFailingShowsTheFatalScreenAndRunsNoTimer) {
  writeConfig(doneConfig());
  scriptedEngine().startResult = 0;
  std::strcpy(scriptedEngine().lastError, "odrix_start 失败，错误码 5");
  start();
  EXPECT_EQ(_state->home(), HomeScreen::fatal);
  EXPECT_EQ(_state->fatal().value_or(""), "采集引擎启动失败：odrix_start 失败，错误码 5");
  EXPECT_EQ(_state->engine(), nullptr);
  EXPECT_EQ(probe(*_state).sampleTimer(), nullptr);
  EXPECT_EQ(probe(*_state).persistTimer(), nullptr);
}

// Started minimised, the window comes up unless a tray icon is there to bring it back.
TEST_F(StartUp, StartedHiddenTheWindowShowsWithoutATrayIcon) {
  struct Case {
    const char* name;
    std::string config;
    int32_t trayHost;
    int32_t capture;
    bool shown;
  };
  const Case cases[] = {
      {"tray icon shown", doneConfig(R"("tray_enabled": true)"), 1, 1, false},
      {"no tray host", doneConfig(R"("tray_enabled": true)"), 0, 1, true},
      {"tray switched off", doneConfig(R"("tray_enabled": false)"), 1, 1, true},
      {"consent page", "{}", 1, 1, true},
      {"fatal screen", doneConfig(R"("tray_enabled": true)"), 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeConfig(c.config);
    scriptedEngine().trayEnableResult = c.trayHost;
    scriptedEngine().startResult = c.capture;
    _state = std::make_unique<NimbrelAppState>(hooks());
    int shown = 0;
    probe(*_state).hooks().showWindow = [&] { ++shown; };
    _state->didChangeAppLifecycleState(AppLifecycle::hidden);
    _state->initState();
    ASSERT_TRUE(spinUntil([this] { return _state->ready() || _state->fatal().has_value(); }));
    EXPECT_EQ(shown, c.shown ? 1 : 0);
    EXPECT_EQ(_state->visible(), c.shown);
    drainSaves();  // no save of this run may land in the next case's folder
    _state.reset();
    QCoreApplication::processEvents();
    scriptedEngine() = {};
  }
}

TEST_F(StartUp, MissingLibraryGivesADegradedRunWithTheShell) {
  writeConfig(doneConfig(R"("goal_cm": 100.0)"));
  _engineMissing = true;
  start();
  EXPECT_EQ(_state->home(), HomeScreen::shell);
  EXPECT_EQ(_state->engine(), nullptr);
  ASSERT_NE(probe(*_state).sampleTimer(), nullptr);
  EXPECT_TRUE(probe(*_state).sampleTimer()->isActive());
  EXPECT_TRUE(probe(*_state).persistTimer()->isActive());
  ASSERT_FALSE(_log.empty());
  EXPECT_TRUE(std::any_of(_log.begin(), _log.end(), [](const QString& l) {
    return l.startsWith("[引擎] 采集引擎不可用，降级运行：");
  }));
  // The tick keeps only the bookkeeping.
  probe(*_state).sample();
  probe(*_state).onConfigChanged();
  EXPECT_EQ(_state->home(), HomeScreen::shell);
}

TEST_F(StartUp, AStoreThatCannotOpenEndsOnTheFatalScreen) {
  auto h = hooks();
  h.openStore = []() -> QCoro::Task<std::unique_ptr<OdrixStore>> {
    throw StoreError(QStringLiteral("无法创建数据目录"));
    co_return std::unique_ptr<OdrixStore>{};
  };
  _state = std::make_unique<NimbrelAppState>(h);
  _state->initState();
  ASSERT_TRUE(spinUntil([&] { return _state->fatal().has_value(); }));
  EXPECT_EQ(*_state->fatal(), "启动失败：无法创建数据目录");
  EXPECT_EQ(_state->home(), HomeScreen::fatal);
}

// The store opens on a thread of its own while the splash shows; the user-interface
// thread stays live and nothing of the start-up runs before the open is done.
TEST_F(StartUp, TheStoreOpensOffTheUiThreadAndTheSplashWaitsForIt) {
  writeConfig(doneConfig());
  const auto gate = std::make_shared<OpenGate>();
  auto h = hooks();
  int frames = 0;
  h.firstFrame = [&frames]() -> QCoro::Task<void> {
    ++frames;
    co_return;
  };
  h.openStore = [this, gate, folder = _dir.path()] {
    gate->pass();
    return OdrixStore::open(folder, {.clock = [this] { return _now; }});
  };
  _state = std::make_unique<NimbrelAppState>(h);
  _state->initState();
  ASSERT_TRUE(spinUntil([&] { return gate->entered(); }));
  EXPECT_NE(gate->thread(), std::this_thread::get_id());
  bool fired = false;
  QTimer::singleShot(30, [&] { fired = true; });
  ASSERT_TRUE(spinUntil([&] { return fired; })) << "the user-interface thread waited";
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(_state->home(), HomeScreen::splash);
  EXPECT_EQ(_state->store(), nullptr);
  EXPECT_TRUE(_sleeps.empty()) << "the splash floor was waited before the store opened";
  EXPECT_EQ(scriptedEngine().startCalls, 0);

  gate->release();
  ASSERT_TRUE(spinUntil([&] { return _state->ready(); }));
  EXPECT_EQ(_state->home(), HomeScreen::shell);
  EXPECT_EQ(scriptedEngine().startCalls, 1);
  // Handed over whole: the store's signals live on this thread and reach the state.
  EXPECT_EQ(_state->store()->revision.thread(), QThread::currentThread());
  int cloudStarts = 0;
  probe(*_state).hooks().cloudStartup = [&](OdrixStore&) -> QCoro::Task<void> {
    ++cloudStarts;
    co_return;
  };
  _state->store()->revision.raise();
  EXPECT_EQ(cloudStarts, 1);
}

// Quitting while the store opens: the quit waits for the open, then saves what it read (a
// record filed in another month's file moves to its own); a state that goes mid-open
// leaves the folder as it was.
TEST_F(StartUp, QuittingDuringTheOpenLosesNothing) {
  const QByteArray misfiled =
      R"({"schema": 1, "month": "2026-03", "days": {"|2026-02-20": {"cm": 12.5, "counts": 900.0}}})";
  for (const bool waitForQuit : {true, false}) {
    SCOPED_TRACE(waitForQuit ? "shutdown" : "state destroyed");
    TempDir dir;
    dir.write("config.json", QByteArray::fromStdString(doneConfig()));
    dir.mkdir("daily");
    dir.write("daily/2026-03.json", misfiled);
    const auto gate = std::make_shared<OpenGate>();
    auto h = hooks();
    h.openStore = [this, gate, folder = dir.path()] {
      gate->pass();
      return OdrixStore::open(folder, {.clock = [this] { return _now; }});
    };
    auto state = std::make_unique<NimbrelAppState>(h);
    state->initState();
    ASSERT_TRUE(spinUntil([&] { return gate->entered(); }));
    if (waitForQuit) {
      auto quit = startTask(state->shutdown());
      bool fired = false;
      QTimer::singleShot(50, [&] { fired = true; });
      ASSERT_TRUE(spinUntil([&] { return fired; }));
      EXPECT_FALSE(quit->has_value()) << "the quit did not wait for the open";
      gate->release();
      ASSERT_TRUE(spinUntil([&] { return quit->has_value(); }));
      EXPECT_EQ(scriptedEngine().startCalls, 0) << "capture started after the quit";
      ASSERT_TRUE(dir.exists("daily/2026-02.json"));
      const json feb = json::parse(dir.read("daily/2026-02.json").toStdString());
      EXPECT_DOUBLE_EQ(feb["days"]["|2026-02-20"]["cm"].get<double>(), 12.5);
      state.reset();
    } else {
      state.reset();
      gate->release();
      bool fired = false;
      QTimer::singleShot(100, [&] { fired = true; });
      ASSERT_TRUE(spinUntil([&] { return fired; }));
      EXPECT_EQ(dir.read("daily/2026-03.json"), misfiled);
    }
    QCoreApplication::processEvents();
    scriptedEngine() = {};
  }
}

TEST_F(StartUp, SettingsReachTheEngineAndTheLaterSteps) {
  writeConfig(doneConfig(
      R"("theme_mode": "dark", "theme_palette": "green", "tray_enabled": true, "overlay_enabled": true, "overlay_click_through": true, "key_stats_enabled": true, "auto_login": true)"));
  QWidget context;
  int restores = 0;
  auto h = hooks();
  h.restoreSession = [&](OdrixStore&) -> QCoro::Task<void> {
    ++restores;
    co_return;
  };
  h.openStore = [this, folder = _dir.path()]() -> QCoro::Task<std::unique_ptr<OdrixStore>> {
    auto store = co_await OdrixStore::open(folder, {.clock = [this] { return _now; }});
    fixtureConfig(*store).cloudToken = "tok";
    co_return store;
  };
  _state = std::make_unique<NimbrelAppState>(h);
  std::vector<QWidget*> updateChecks;
  auto* presenter = new StatePresenter(*_state, &context);
  presenter->updateCheck = [&](QWidget* parent) { updateChecks.push_back(parent); };
  _state->initState();
  ASSERT_TRUE(spinUntil([&] { return _state->ready(); }));
  const auto& e = scriptedEngine();
  EXPECT_EQ(_state->themeMode(), ThemeMode::dark);
  EXPECT_EQ(_state->palette(), AppPalette::green);
  EXPECT_TRUE(e.trayEnabled);
  EXPECT_EQ(e.closeToTray, 1);
  EXPECT_TRUE(e.overlayEnabled);
  EXPECT_TRUE(e.overlayClickThrough);
  EXPECT_TRUE(e.keyCapture);
  EXPECT_EQ(e.micaDark, 1);
  EXPECT_EQ(e.autostartCalls, 0);  // only a settings change writes the autostart entry
  EXPECT_DOUBLE_EQ(e.cpiX, _state->store()->sensitivityX());
  // 2 s after the start, the update check runs over the window.
  ASSERT_TRUE(spinUntil([&] { return !updateChecks.empty(); }));
  EXPECT_EQ(updateChecks, std::vector<QWidget*>{&context});
  EXPECT_NE(std::find(_sleeps.begin(), _sleeps.end(), 2000ms), _sleeps.end());
  EXPECT_EQ(restores, 1);
  EXPECT_FALSE(probe(*_state).loginAdopted());
}

TEST_F(StartUp, TheChangeCounterStartsTheCloudStartUpAndAnExpiredLoginSignsOut) {
  writeConfig(doneConfig(R"("cloud_enabled": true, "auto_login": true)"));
  int cloudStarts = 0;
  auto h = hooks();
  h.cloudStartup = [&](OdrixStore&) -> QCoro::Task<void> {
    ++cloudStarts;
    co_return;
  };
  _state = std::make_unique<NimbrelAppState>(h);
  _state->initState();
  ASSERT_TRUE(spinUntil([&] { return _state->ready(); }));
  _state->store()->revision.raise();
  EXPECT_EQ(cloudStarts, 1);

  fixtureConfig(*_state->store()).cloudToken = "tok";
  QSignalSpy rebuilt(_state.get(), &NimbrelAppState::rebuilt);
  // The cloud client's report of a 401 to the login in use reaches the state through the
  // session.
  CloudSession::announceRefused("tok");
  // Signed out at once, then written and shown afresh.
  EXPECT_TRUE(_state->store()->config.cloudToken.empty());
  ASSERT_TRUE(spinUntil([&] { return rebuilt.count() >= 1; }));
  const AppConfig& c = fixtureConfig(*_state->store());
  EXPECT_TRUE(c.cloudToken.empty());
  EXPECT_FALSE(c.autoLogin);
  EXPECT_FALSE(c.cloudEnabled);
  EXPECT_FALSE(_state->store()->configDirty());  // written at once
  EXPECT_GE(rebuilt.count(), 1);
}

// ---- the tick ----

class Tick : public UiStateTest {
 protected:
  NimbrelAppState& startDone(const std::string& extra = "") {
    writeConfig(doneConfig(extra));
    auto& s = start();
    EXPECT_EQ(s.home(), HomeScreen::shell);
    probe(s).sampleTimer()->stop();  // the test runs the ticks
    probe(s).persistTimer()->stop();
    return s;
  }
};

TEST_F(Tick, CountsReachTodaysRecordAndRebuildOnlyWhenSomethingWasCounted) {
  auto& s = startDone();
  QSignalSpy rebuilt(&s, &NimbrelAppState::rebuilt);
  setCounters(2000, 50.0, 3, 2);
  probe(s).sample();
  auto today = s.store()->today();
  EXPECT_DOUBLE_EQ(today->cm, 50.0);
  EXPECT_DOUBLE_EQ(today->counts, 2000);
  EXPECT_DOUBLE_EQ(today->wheel, 3);
  EXPECT_EQ(today->clicks, 2);
  EXPECT_EQ(rebuilt.count(), 1);
  probe(s).sample();  // nothing new
  EXPECT_EQ(rebuilt.count(), 1);
  setCounters(2000, 50.0, 3, 3);  // a click alone
  probe(s).sample();
  EXPECT_EQ(rebuilt.count(), 2);
  // Hidden: counted, not rebuilt.
  s.didChangeAppLifecycleState(AppLifecycle::hidden);
  rebuilt.clear();
  setCounters(2400, 60.0, 3, 3);
  probe(s).sample();
  EXPECT_DOUBLE_EQ(s.store()->today()->cm, 60.0);
  EXPECT_EQ(rebuilt.count(), 0);
}

TEST_F(Tick, KeyStatisticsOffAndOnGiveNoBurst) {
  auto& s = startDone(R"("key_stats_enabled": true)");
  setKeys({{VK_A, 5}, {VK_NUMPAD1, 1}, {VK_1, 2}});
  probe(s).sample();
  EXPECT_EQ(s.store()->today()->keys, (KeyCounts{{"A", 5}, {"1", 3}}));
  fixtureConfig(*s.store()).keyStatsEnabled = false;
  runTask(probe(s).onConfigChanged());
  EXPECT_FALSE(scriptedEngine().keyCapture);
  EXPECT_TRUE(probe(s).lastKeyCounts().empty());
  fixtureConfig(*s.store()).keyStatsEnabled = true;
  runTask(probe(s).onConfigChanged());
  setKeys({{VK_A, 2}});  // the library counts from zero again
  probe(s).sample();
  EXPECT_EQ(s.store()->today()->keys.get("A"), 7);
  EXPECT_EQ(s.store()->today()->keys.get("1"), 3);
}

TEST_F(Tick, AGoalCrossingCountsOncePerDay) {
  auto& s = startDone(R"("goal_cm": 100.0)");
  setCounters(100, 60);
  probe(s).sample();
  EXPECT_EQ(s.goalHitCount(), 0);
  setCounters(200, 120);
  probe(s).sample();
  EXPECT_EQ(s.goalHitCount(), 1);
  // Raising the goal above today and lowering it again the same day counts nothing.
  fixtureConfig(*s.store()).goalCm = 500;
  probe(s).sample();
  fixtureConfig(*s.store()).goalCm = 100;
  probe(s).sample();
  EXPECT_EQ(s.goalHitCount(), 1);
  // The next day it can be reached again.
  advance(24h);
  probe(s).sample();
  setCounters(400, 250);
  probe(s).sample();
  EXPECT_EQ(s.goalHitCount(), 2);
}

// Today holds another account's record beside the signed-in one's: the goal and the
// capsule count the day's records together, as the pages show the day.
TEST_F(Tick, TheGoalAndTheCapsuleCountEveryRecordOfTheDay) {
  _dir.write("daily/2026-03.json",
             R"({"schema": 1, "month": "2026-03", "days": {"acc0|2026-03-10": {"cm": 70.0}}})");
  auto& s = startDone(R"("overlay_enabled": true, "goal_cm": 100.0, "data_owner_id": "acc1")");
  setCounters(100, 40);
  probe(s).sample();
  EXPECT_DOUBLE_EQ(scriptedEngine().overlayToday, 110);
  EXPECT_EQ(s.goalHitCount(), 1);
}

TEST_F(Tick, AGoalAlreadyMetAtStartIsNotCelebrated) {
  writeConfig(doneConfig(R"("goal_cm": 10.0)"));
  _dir.write("daily/2026-03.json", monthFile("2026-03-10", 30));
  auto& s = start();
  EXPECT_EQ(probe(s).goalReachedDate().value_or(""), "2026-03-10");
  setCounters(100, 5);
  probe(s).sample();
  EXPECT_EQ(s.goalHitCount(), 0);
}

TEST_F(Tick, DayRollOverReportsYesterdayOnceAndRereadsTheRecord) {
  auto& s = startDone();
  std::vector<std::string> uploads;
  probe(s).hooks().uploadDay = [&](OdrixStore&, OdrixStore::TimePoint at) -> QCoro::Task<void> {
    uploads.push_back(dateKey(at));
    co_return;
  };
  fixtureConfig(*s.store()).cloudEnabled = true;
  fixtureConfig(*s.store()).cloudToken = "tok";
  setCounters(1000, 80);
  probe(s).sample();
  EXPECT_DOUBLE_EQ(probe(s).recordToBeatCm(), 0);
  advance(24h);
  probe(s).sample();
  probe(s).sample();
  EXPECT_EQ(uploads, std::vector<std::string>{"2026-03-10"});
  EXPECT_EQ(probe(s).dayKey().value_or(""), "2026-03-11");
  EXPECT_DOUBLE_EQ(probe(s).recordToBeatCm(), 80);
}

TEST_F(Tick, ANewRecordIsAnnouncedOnlyWhileVisible) {
  _dir.write("daily/2026-03.json", monthFile("2026-03-09", 50));
  auto& s = startDone();
  QSignalSpy snacks(&s, &NimbrelAppState::recordSnackRequested);
  setCounters(100, 60);
  probe(s).sample();
  ASSERT_EQ(snacks.count(), 1);
  EXPECT_EQ(snacks.at(0).at(0).toString(), QString("新纪录！今天已走 %1，超越了你的历史最佳")
                                               .arg(QString::fromStdString(formatDistance(60))));
  probe(s).sample();
  EXPECT_EQ(snacks.count(), 1);

  // The next day the record is beaten while hidden: never announced that day.
  advance(24h);
  probe(s).sample();
  s.didChangeAppLifecycleState(AppLifecycle::hidden);
  setCounters(200, 130);
  probe(s).sample();
  s.didChangeAppLifecycleState(AppLifecycle::resumed);
  setCounters(300, 200);
  probe(s).sample();
  EXPECT_EQ(snacks.count(), 1);
}

TEST_F(Tick, TrayCommandsShowToggleAndQuit) {
  auto& s = startDone(R"("tray_enabled": true)");
  int shown = 0;
  probe(s).hooks().showWindow = [&] { ++shown; };
  auto& e = scriptedEngine();
  e.trayQueue[0] = 1;
  e.trayQueue[1] = 3;
  e.trayQueue[2] = 7;  // unknown: ignored
  e.trayQueue[3] = 2;
  e.trayQueued = 4;

  s.didChangeAppLifecycleState(AppLifecycle::hidden);
  probe(s).sample();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(e.windowShowCalls, 1);
  EXPECT_TRUE(s.visible());

  probe(s).sample();
  EXPECT_TRUE(s.store()->config.overlayEnabled);
  ASSERT_TRUE(spinUntil([&] { return e.overlayEnabled == 1; }));
  drainSaves();
  EXPECT_EQ(readJson(_dir, "config.json")["overlay_enabled"], true);

  probe(s).sample();
  EXPECT_TRUE(_exitCodes.empty());
  setCounters(500, 12.5);
  probe(s).sample();
  ASSERT_TRUE(spinUntil([&] { return !_exitCodes.empty(); }));
  EXPECT_EQ(_exitCodes, std::vector<int>{0});
  EXPECT_FALSE(e.trayEnabled);
  // What the quitting tick counted was saved before the end.
  EXPECT_DOUBLE_EQ(savedCm(_dir, "2026-03-10"), 12.5);
  // No tick runs once quitting.
  const int snapshots = e.snapshotCalls;
  probe(s).sample();
  EXPECT_EQ(e.snapshotCalls, snapshots);
}

// The save's temporary config.json cannot be made: the user hears of it once in the run,
// whatever the number of failed saves, and the day's motion is saved all the same.
TEST_F(Tick, ASettingsFileThatCannotBeWrittenIsToldOnceAndTheRunGoesOn) {
  _dir.write("config.json.tmp/in-the-way", "x");
  auto& s = startDone();
  QSignalSpy snacks(&s, &NimbrelAppState::snackRequested);
  for (int i = 1; i <= 3; ++i) {
    s.store()->markConfigDirty();
    setCounters(100.0 * i, 5.0 * i);
    probe(s).sample();
    runTask(probe(s).persist());
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(snacks.count(), 1);
  const QString text = snacks.at(0).at(0).toString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("无法保存 config.json："))) << text.toStdString();
  EXPECT_TRUE(s.store()->configDirty());
  EXPECT_DOUBLE_EQ(savedCm(_dir, "2026-03-10"), 15.0);
}

TEST_F(Tick, QuittingWithTheCloudActiveWaitsAtMostTwoSecondsForTheReport) {
  auto& s = startDone();
  fixtureConfig(*s.store()).cloudEnabled = true;
  fixtureConfig(*s.store()).cloudToken = "tok";
  bool reportStarted = false;
  probe(s).hooks().uploadDay = [&](OdrixStore&, OdrixStore::TimePoint) -> QCoro::Task<void> {
    reportStarted = true;
    co_await QCoro::sleepFor(60s);  // the service never answers
  };
  ManualClock clock;
  probe(s).hooks().deadlines = clock.deadlines();
  auto quit = startTask(probe(s).quitFromTray());
  ASSERT_TRUE(spinUntil([&] { return reportStarted; }));  // after the save
  EXPECT_EQ(clock.nextDueIn(), 2000ms);
  advanceAndSettle(clock, 1999ms);
  EXPECT_TRUE(_exitCodes.empty());
  advanceAndSettle(clock, 1ms);
  EXPECT_EQ(_exitCodes, std::vector<int>{0});
  EXPECT_TRUE(quit->has_value());
}

TEST_F(Tick, OverlayHideEntrySwitchesTheSettingOffOnlyIfItWasOn) {
  auto& s = startDone(R"("overlay_enabled": true, "goal_cm": 1000.0)");
  auto& e = scriptedEngine();
  ASSERT_TRUE(e.overlayEnabled);
  setCounters(100, 42);
  probe(s).sample();
  EXPECT_DOUBLE_EQ(e.overlayToday, 42);
  EXPECT_DOUBLE_EQ(e.overlayGoal, 1000);
  EXPECT_EQ(e.overlayDark, 0);

  e.overlayQueue[0] = 1;
  e.overlayQueued = 1;
  QSignalSpy rebuilt(&s, &NimbrelAppState::rebuilt);
  probe(s).sample();
  EXPECT_FALSE(e.overlayEnabled);
  EXPECT_FALSE(s.store()->config.overlayEnabled);
  EXPECT_EQ(rebuilt.count(), 1);
  drainSaves();
  EXPECT_FALSE(readJson(_dir, "config.json").value("overlay_enabled", false));

  // Already off: the capsule is closed, nothing else changes.
  e.overlayEnabled = 1;
  e.overlayQueue[0] = 1;
  e.overlayQueued = 1;
  rebuilt.clear();
  const int calls = e.overlaySetCalls;
  probe(s).sample();
  EXPECT_EQ(e.overlaySetCalls, calls + 1);
  EXPECT_FALSE(e.overlayEnabled);
  EXPECT_EQ(rebuilt.count(), 0);
}

TEST_F(Tick, SavingRefreshesTheTrayTooltipWithTodaysDistance) {
  auto& s = startDone(R"("tray_enabled": true)");
  auto& e = scriptedEngine();
  EXPECT_STREQ(e.tooltip, "Nimbrel");
  setCounters(300, 150);
  probe(s).sample();
  runTask(probe(s).persist());
  EXPECT_EQ(QString::fromUtf8(e.tooltip),
            "Nimbrel · 今日 " + QString::fromStdString(formatDistance(150)));
  EXPECT_DOUBLE_EQ(savedCm(_dir, "2026-03-10"), 150);
}

TEST_F(Tick, HidingTheWindowSavesAtOnce) {
  auto& s = startDone();
  setCounters(300, 33);
  probe(s).sample();
  s.didChangeAppLifecycleState(AppLifecycle::paused);
  drainSaves();
  EXPECT_TRUE(_dir.exists("daily/2026-03.json"));
  EXPECT_FALSE(s.visible());
}

TEST_F(Tick, ShutdownSavesAndStopsCapture) {
  auto& s = startDone();
  setCounters(300, 21);
  probe(s).sample();
  setCounters(400, 28);  // moved after the last tick
  runTask(s.shutdown());
  EXPECT_FALSE(scriptedEngine().running);
  EXPECT_DOUBLE_EQ(savedCm(_dir, "2026-03-10"), 28);
}

TEST_F(Tick, QuittingFromTheTraySavesTheMovementSinceTheLastTick) {
  auto& s = startDone();
  setCounters(300, 21);
  probe(s).sample();
  setCounters(400, 28);
  auto quit = startTask(probe(s).quitFromTray());
  ASSERT_TRUE(spinUntil([&] { return !_exitCodes.empty(); }));
  EXPECT_DOUBLE_EQ(savedCm(_dir, "2026-03-10"), 28);
}

// The saves that end a run (quitting) or may end it (the session logging out) wait at most
// 3 s for a save that hangs, on a test clock.
class SaveBound : public Tick {
 protected:
  // Holds every write of the store while closed, as a disk that stopped answering would.
  struct WriteGate {
    std::mutex m;
    std::condition_variable cv;
    bool closed = false;
    int waiting = 0;
    void pass() {
      std::unique_lock lock(m);
      ++waiting;
      cv.wait(lock, [&] { return !closed; });
      --waiting;
    }
    void close() {
      std::lock_guard lock(m);
      closed = true;
    }
    void open() {
      {
        std::lock_guard lock(m);
        closed = false;
      }
      cv.notify_all();
    }
    int writersHeld() {
      std::lock_guard lock(m);
      return waiting;
    }
  };

  NimbrelAppState& startWithGatedSaves() {
    writeConfig(doneConfig());
    AppStateHooks h = hooks();
    h.openStore = [this, gate = _gate] {
      OdrixStore::Options o;
      o.clock = [this] { return _now; };
      o.writer = [gate](const QString& path, const std::string& text) {
        gate->pass();
        OdrixStore::atomicWriteFile(path, text);
      };
      return OdrixStore::open(_dir.path(), o);
    };
    _state = std::make_unique<NimbrelAppState>(h);
    _state->initState();
    EXPECT_TRUE(spinUntil([this] { return _state->ready(); })) << "start-up did not finish";
    probe(*_state).sampleTimer()->stop();
    probe(*_state).persistTimer()->stop();
    return *_state;
  }
  void TearDown() override {
    _gate->open();
    Tick::TearDown();
  }

  // Starts task with the writes held; checks it ends exactly 3 s after the save began.
  template <typename Start>
  void expectGivenUpAfterThreeSeconds(Start start) {
    _gate->close();
    ManualClock clock;
    probe(*_state).hooks().deadlines = clock.deadlines();
    auto out = startTask(start());
    ASSERT_TRUE(spinUntil([&] { return _gate->writersHeld() > 0; })) << "no save began";
    EXPECT_EQ(clock.nextDueIn(), 3000ms);
    advanceAndSettle(clock, 2999ms);
    EXPECT_FALSE(out->has_value());
    EXPECT_EQ(scriptedEngine().running, 1);
    advanceAndSettle(clock, 1ms);
    EXPECT_TRUE(out->has_value()) << "waited past 3 s for the save";
    probe(*_state).hooks().deadlines = {};
  }

  std::shared_ptr<WriteGate> _gate = std::make_shared<WriteGate>();
};

TEST_F(SaveBound, QuittingStopsCaptureThreeSecondsIntoASaveThatHangs) {
  auto& s = startWithGatedSaves();
  setCounters(300, 21);
  probe(s).sample();
  expectGivenUpAfterThreeSeconds([&] { return s.shutdown(); });
  EXPECT_EQ(scriptedEngine().running, 0);
  // The save itself was not cut short: it lands once the disk answers.
  _gate->open();
  drainSaves();
  EXPECT_DOUBLE_EQ(savedCm(_dir, "2026-03-10"), 21);
}

TEST_F(SaveBound, TheLogoutSaveWritesOrGivesUpAndTheRunGoesOn) {
  auto& s = startWithGatedSaves();
  setCounters(300, 12);
  probe(s).sample();
  runTask(s.saveWithin());
  EXPECT_DOUBLE_EQ(savedCm(_dir, "2026-03-10"), 12);

  setCounters(400, 30);
  probe(s).sample();
  expectGivenUpAfterThreeSeconds([&] { return s.saveWithin(); });
  // The logout may be cancelled: capture and the tick go on.
  EXPECT_EQ(scriptedEngine().running, 1);
  EXPECT_FALSE(probe(s).quitting());
  setCounters(500, 40);
  probe(s).sample();
  EXPECT_DOUBLE_EQ(s.store()->today()->cm, 40);
  _gate->open();
  drainSaves();
  EXPECT_DOUBLE_EQ(savedCm(_dir, "2026-03-10"), 40);
}

// ---- settings ----

class Settings : public Tick {};

TEST_F(Settings, CloudStartUpRunsForANewSignInOrTheSwitchTurningOn) {
  // adopted: the session announced a login change since the last settling.
  struct Row {
    const char* name;
    bool adopted;
    bool knownEnabled;
    std::string token;
    bool enabled;
    bool starts;
  };
  const Row rows[] = {
      {"nothing changed", false, true, "tok", true, false},
      {"a new login", true, true, "new", true, true},
      {"first sign-in", true, false, "tok", false, true},
      {"switch turned on, same login", false, false, "tok", true, true},
      {"switch turned on without a token", false, false, "", true, true},
      {"switch turned off", false, true, "tok", false, false},
      {"signed out", true, true, "", true, false},
  };
  auto& s = startDone();
  int starts = 0;
  probe(s).hooks().cloudStartup = [&](OdrixStore&) -> QCoro::Task<void> {
    ++starts;
    co_return;
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    starts = 0;
    probe(s).loginAdopted() = r.adopted;
    probe(s).knownCloudEnabled() = r.knownEnabled;
    fixtureConfig(*s.store()).cloudToken = r.token;
    fixtureConfig(*s.store()).cloudEnabled = r.enabled;
    runTask(probe(s).onConfigChanged());
    EXPECT_EQ(starts, r.starts ? 1 : 0);
    EXPECT_FALSE(probe(s).loginAdopted());
    EXPECT_EQ(probe(s).knownCloudEnabled(), r.enabled);
    // The same change again starts nothing.
    runTask(probe(s).onConfigChanged());
    EXPECT_EQ(starts, r.starts ? 1 : 0);
  }
}

TEST_F(Settings, ASignInStartsTheCloudWithoutAnyScreenRelayingIt) {
  auto& s = startDone();
  ASSERT_EQ(s.home(), HomeScreen::shell);
  int starts = 0;
  probe(s).hooks().cloudStartup = [&](OdrixStore&) -> QCoro::Task<void> {
    ++starts;
    co_return;
  };
  CloudSession::Login login;
  login.token = "new";
  login.accountId = "ANNA-2345";
  login.nickname = "anna";
  s.store()->session().adopt(login, std::nullopt);
  EXPECT_EQ(starts, 0) << "whoever signed in finishes its own writes first";
  ASSERT_TRUE(spinUntil([&] { return starts == 1; }));
  EXPECT_FALSE(probe(s).loginAdopted());
}

TEST_F(Settings, TrayOverlayAndAutostartFollowTheConfiguration) {
  auto& s = startDone(R"("tray_enabled": true)");
  auto& e = scriptedEngine();
  ASSERT_TRUE(e.trayEnabled);
  fixtureConfig(*s.store()).trayEnabled = false;
  fixtureConfig(*s.store()).overlayEnabled = true;
  fixtureConfig(*s.store()).overlayClickThrough = true;
  fixtureConfig(*s.store()).autostart = true;
  runTask(probe(s).onConfigChanged());
  EXPECT_FALSE(e.trayEnabled);
  EXPECT_EQ(e.closeToTray, 0);
  EXPECT_TRUE(e.overlayEnabled);
  EXPECT_TRUE(e.overlayClickThrough);
  EXPECT_TRUE(e.autostart);
  EXPECT_EQ(e.autostartCalls, 1);

  // Turning the overlay off also ends click-through, whatever the setting says.
  fixtureConfig(*s.store()).overlayEnabled = false;
  runTask(probe(s).onConfigChanged());
  EXPECT_FALSE(e.overlayEnabled);
  EXPECT_FALSE(e.overlayClickThrough);
  EXPECT_EQ(e.autostartCalls, 2);  // rewritten on every change

  // Without a tray host the icon cannot come; the next change tries again.
  e.trayEnableResult = 0;
  fixtureConfig(*s.store()).trayEnabled = true;
  runTask(probe(s).onConfigChanged());
  EXPECT_FALSE(e.trayEnabled);
  e.trayEnableResult = 1;
  runTask(probe(s).onConfigChanged());
  EXPECT_TRUE(e.trayEnabled);
  EXPECT_EQ(QString::fromUtf8(e.tooltip),
            "Nimbrel · 今日 " + QString::fromStdString(formatDistance(0)));

  // Theme and palette changes do not touch the autostart entry.
  const int calls = e.autostartCalls;
  probe(s).setThemeMode(ThemeMode::dark);
  probe(s).setPalette(AppPalette::green);
  EXPECT_EQ(e.autostartCalls, calls);
}

// The state listens once to the store: each announced setting is applied to the engine at
// once, and one the screens change is saved and shown.
TEST_F(Settings, EachAnnouncedSettingReachesTheEngineAndIsSaved) {
  auto& s = startDone(R"("tray_enabled": true)");
  auto& e = scriptedEngine();
  OdrixStore& store = *s.store();
  struct Row {
    const char* name;
    std::function<void()> change;
    std::function<bool()> applied;
  };
  const std::vector<Row> rows = {
      {"tray off", [&] { store.setConfig(&AppConfig::trayEnabled, false); },
       [&] { return !e.trayEnabled && e.closeToTray == 0; }},
      {"autostart", [&] { store.setConfig(&AppConfig::autostart, true); },
       [&] { return e.autostart == 1; }},
      {"key statistics", [&] { store.setConfig(&AppConfig::keyStatsEnabled, true); },
       [&] { return e.keyCapture == 1; }},
      {"overlay", [&] { store.setConfig(&AppConfig::overlayEnabled, true); },
       [&] { return e.overlayEnabled == 1; }},
      {"click-through", [&] { store.setConfig(&AppConfig::overlayClickThrough, true); },
       [&] { return e.overlayClickThrough == 1; }},
      {"mica", [&] { store.setConfig(&AppConfig::micaEnabled, true); },
       [&] { return e.micaBackdrop == 1; }},
      {"goal (no engine part)", [&] { store.setConfig(&AppConfig::goalCm, 12345.0); },
       [] { return true; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QSignalSpy rebuilt(&s, &NimbrelAppState::rebuilt);
    r.change();
    EXPECT_TRUE(r.applied()) << "applied at once";
    EXPECT_GE(rebuilt.count(), 1) << "shown at once";
    EXPECT_TRUE(spinUntil([&] { return !store.configDirty(); })) << "saved";
    // The settle shows the page again once the save is done; let it end before the next
    // row (on a loaded machine it can come after the save is seen).
    spinUntil([&] { return rebuilt.count() >= 2; }, 2000);
  }
  // Bookkeeping is written by the next save: nothing shown or saved for it now.
  QSignalSpy rebuilt(&s, &NimbrelAppState::rebuilt);
  store.setConfig(&AppConfig::weeklyNoticeSunday, std::string("2026-03-15"));
  QCoreApplication::processEvents();
  EXPECT_EQ(rebuilt.count(), 0);
  EXPECT_TRUE(store.configDirty());
}

// Any change runs the whole apply: a goal change (no engine part of its own) rewrites the
// autostart entry and gives the engine its counts per inch, tray and overlay again.
TEST_F(Settings, AnyChangeAppliesTheWholeConfigurationOncePerTurn) {
  auto& s = startDone(R"("tray_enabled": true, "autostart": true)");
  auto& e = scriptedEngine();
  OdrixStore& store = *s.store();
  // What went astray outside the program: the entry deleted, the tray host restarted.
  e.autostart = 0;
  e.trayEnabled = 0;
  e.cpiX = e.cpiY = 0;
  const int calls = e.autostartCalls;
  store.setConfig(&AppConfig::goalCm, 4321.0);
  EXPECT_EQ(e.autostartCalls, calls + 1);
  EXPECT_EQ(e.autostart, 1);
  EXPECT_EQ(e.trayEnabled, 1);
  EXPECT_DOUBLE_EQ(e.cpiX, store.sensitivityX());
  EXPECT_DOUBLE_EQ(e.cpiY, store.sensitivityY());

  // Switched off, the entry is deleted at the next change of anything.
  fixtureConfig(store).autostart = false;
  store.setConfig(&AppConfig::rangeDays, 30);
  QCoreApplication::processEvents();
  EXPECT_EQ(e.autostart, 0);

  // Several keys in one turn share the runs, and the last of them still arrives.
  QCoreApplication::processEvents();
  const int before = e.autostartCalls;
  store.setConfig(&AppConfig::goalCm, 5000.0);
  store.setConfig(&AppConfig::keyStatsEnabled, true);
  store.setConfig(&AppConfig::overlayEnabled, true);
  store.setConfig(&AppConfig::overlayClickThrough, true);
  QCoreApplication::processEvents();
  EXPECT_LE(e.autostartCalls - before, 2);
  EXPECT_EQ(e.keyCapture, 1);
  EXPECT_EQ(e.overlayEnabled, 1);
  EXPECT_EQ(e.overlayClickThrough, 1);
  spinUntil([&] { return !store.configDirty(); });

  // The bookkeeping of a quit's last report does not bring back the tray the quit took down.
  probe(s).quitting() = true;
  e.trayEnabled = 0;
  store.setConfig(&AppConfig::reportedUpTo, std::string("2026-03-10"));
  QCoreApplication::processEvents();
  EXPECT_EQ(e.trayEnabled, 0);
  probe(s).quitting() = false;
}

// The guide's mouse choice is kept in the profile at once, but the engine counts with the
// old counts per inch until the guide is done; a tray or overlay command still works.
TEST_F(Settings, TheOnboardingsCountsPerInchReachTheEngineWhenItIsDone) {
  auto& s = startDone();
  auto& e = scriptedEngine();
  OdrixStore& store = *s.store();
  const double before = e.cpiX;
  probe(s).restartOnboarding();
  ASSERT_EQ(s.home(), HomeScreen::onboarding);
  store.setActiveProfileCpi(1600, 1600, ProfileSource::preset, "游戏鼠标");
  store.setConfig(&AppConfig::overlayEnabled, true);
  QCoreApplication::processEvents();
  EXPECT_EQ(store.activeProfile()->cpiX, 1600);
  EXPECT_EQ(e.cpiX, before);
  EXPECT_EQ(e.overlayEnabled, 1);
  store.setConfig(&AppConfig::onboarded, true);
  probe(s).onOnboardingDone(false);
  EXPECT_EQ(e.cpiX, 1600);
  EXPECT_EQ(e.cpiY, 1600);
  drainSaves();
}

// Onboarding, settings and calibration change the counts per inch through the one store
// operation; each reaches the active profile, the files and the engine the same way.
TEST_F(Settings, TheCountsPerInchReachTheEngineFromEachOfTheirThreePlaces) {
  struct Row {
    const char* name;
    std::function<const Profile*(OdrixStore&)> change;
    double cpiX, cpiY;
    ProfileSource source;
    const char* profileName;  // null: as it was
  };
  const std::vector<Row> rows = {
      {"a preset's pick",
       [](OdrixStore& st) {
         return st.setActiveProfileCpi(1600, 1600, ProfileSource::preset, "游戏鼠标");
       },
       1600, 1600, ProfileSource::preset, "游戏鼠标"},
      {"settings' field",
       [](OdrixStore& st) { return st.setActiveProfileCpi(950.5, 950.5, ProfileSource::manual); },
       950.5, 950.5, ProfileSource::manual, nullptr},
      {"calibration's save",
       [](OdrixStore& st) {
         return st.setActiveProfileCpi(Profile{.id = "p_measured",
                                               .name = "测量的",
                                               .cpiX = 1234,
                                               .cpiY = 1250,
                                               .source = ProfileSource::measured});
       },
       1234, 1250, ProfileSource::measured, "测量的"},
  };
  auto& s = startDone();
  OdrixStore& store = *s.store();
  auto& e = scriptedEngine();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string nameBefore = store.activeProfile()->name;
    const Profile* active = r.change(store);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active, store.activeProfile());
    EXPECT_EQ(active->cpiX, r.cpiX);
    EXPECT_EQ(active->cpiY, r.cpiY);
    EXPECT_EQ(active->source, r.source);
    EXPECT_EQ(active->name, r.profileName ? std::string(r.profileName) : nameBefore);
    EXPECT_EQ(e.cpiX, r.cpiX) << "the engine has them at once";
    EXPECT_EQ(e.cpiY, r.cpiY);
    EXPECT_TRUE(spinUntil([&] { return !store.profilesDirty(); })) << "saved";
  }
}

TEST_F(Settings, ThemeModeAndPaletteAreStoredAndTheTitleBarFollowsTheSystem) {
  auto& s = startDone();
  auto& e = scriptedEngine();
  _systemDark = true;
  probe(s).setThemeMode(ThemeMode::system);
  EXPECT_EQ(e.micaDark, 1);
  EXPECT_EQ(s.store()->config.themeMode, "system");
  // A later change of the system's brightness is seen by the watch and re-applied.
  ASSERT_NE(probe(s).brightnessTimer(), nullptr);
  EXPECT_TRUE(probe(s).brightnessTimer()->isActive());
  _systemDark = false;
  probe(s).checkSystemBrightness();
  EXPECT_EQ(e.micaDark, 0);
  const int calls = e.micaCalls;
  probe(s).checkSystemBrightness();  // no change: nothing re-applied
  EXPECT_EQ(e.micaCalls, calls);
  // The sidebar toggle: from system to dark, from dark to light.
  probe(s).toggleTheme();
  EXPECT_EQ(s.themeMode(), ThemeMode::dark);
  EXPECT_FALSE(probe(s).brightnessTimer()->isActive());
  probe(s).toggleTheme();
  EXPECT_EQ(s.themeMode(), ThemeMode::light);
  probe(s).setPalette(AppPalette::green);
  drainSaves();
  const json config = readJson(_dir, "config.json");
  EXPECT_EQ(config["theme_mode"], "light");
  EXPECT_EQ(config["theme_palette"], "green");
}

TEST_F(Settings, RestartingTheOnboardingAndFinishingItOnTheCalibrationPage) {
  auto& s = startDone();
  probe(s).section() = NavSection::settings;
  probe(s).restartOnboarding();
  EXPECT_EQ(s.home(), HomeScreen::onboarding);
  EXPECT_EQ(s.section(), NavSection::overview);
  fixtureConfig(*s.store()).onboarded = true;  // what the onboarding does before it calls back
  s.store()->markConfigDirty();
  probe(s).onOnboardingDone(true);
  EXPECT_EQ(s.home(), HomeScreen::shell);
  EXPECT_EQ(s.section(), NavSection::calibrate);
  EXPECT_EQ(shellArgsFor(s).initialSection, NavSection::calibrate);
  drainSaves();
  EXPECT_EQ(readJson(_dir, "config.json")["onboarded"], true);
}

TEST_F(Settings, ClosingHidesToTheTrayOnlyWhileItsIconIsShown) {
  auto& s = startDone(R"("tray_enabled": true)");
  auto& e = scriptedEngine();
  EXPECT_TRUE(s.closeHidesToTray());
  e.trayEnabled = 0;  // no tray host took the icon
  EXPECT_FALSE(s.closeHidesToTray());
  e.trayEnabled = 1;
  fixtureConfig(*s.store()).trayEnabled = false;
  EXPECT_FALSE(s.closeHidesToTray());
  fixtureConfig(*s.store()).trayEnabled = true;
  probe(s).fatal() = QStringLiteral("启动失败：x");
  EXPECT_FALSE(s.closeHidesToTray());
}

}  // namespace
