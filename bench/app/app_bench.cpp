// One tick's work on the user-interface thread (snapshot, deltas, key counts, ingest,
// commands, overlay refresh, bookkeeping) with ten years of days for two owners in the
// store, key statistics and the overlay on. The screen rebuild is left out: the state
// only asks for it.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

#include "core/format.h"
#include "fixture/bench_data.h"
#include "state/nimbrel_app.h"
#include "support/app_state_probe.h"
#include "support/fake_engine.h"
#include "ui/app_root/main_window.h"

namespace {

using namespace std::chrono;

// Ten years back from today, so a folder made here also serves the real program.
const system_clock::time_point kNow = system_clock::now();

QApplication& app() {
  static int argc = 1;
  static char name[] = "app_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

FakeEngineState& engineState() {
  static FakeEngineState* s = [] {
    const QByteArray path = QDir(SCRIPTED_ENGINE_DIR).filePath("libodrix_engine.so").toUtf8();
    void* lib = dlopen(path.constData(), RTLD_NOW);
    if (!lib) qFatal("%s", dlerror());
    return reinterpret_cast<FakeEngineState* (*)()>(dlsym(lib, "fake_engine_state"))();
  }();
  return *s;
}

// The shared ten-year, two-owner days, ending on kNow's date.
QCoro::Task<void> fill(QString dir) {
  benchdata::fill(dir, {.years = 10, .keys = true, .lastDay = keyDayOf(kNow)});
  co_return;
}

void BM_Tick(benchmark::State& bs) {
  app();
  QTemporaryDir dir;
  QCoro::waitFor(fill(dir.path()));
  QFile config(QDir(dir.path()).filePath("config.json"));
  config.open(QIODevice::WriteOnly);
  config.write(
      R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true, "key_stats_enabled": true,)"
      R"( "overlay_enabled": true, "goal_cm": 500000.0})");
  config.close();

  FakeEngineState& e = engineState();
  e = FakeEngineState{};
  AppStateHooks hooks;
  const QString folder = dir.path();
  hooks.clock = [] { return kNow; };
  hooks.openStore = [folder] { return OdrixStore::open(folder, {.clock = [] { return kNow; }}); };
  hooks.openEngine = [] { return OdrixEngine::openFrom(SCRIPTED_ENGINE_DIR); };
  hooks.sleep = [](milliseconds) -> QCoro::Task<void> { co_return; };
  hooks.systemPrefersDark = [] { return std::optional<bool>{}; };
  NimbrelAppState state(hooks);
  state.initState();
  while (!state.ready() && !state.fatal())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (state.fatal()) qFatal("%s", qPrintable(*state.fatal()));
  probe(state).sampleTimer()->stop();
  probe(state).persistTimer()->stop();
  probe(state).visible() = false;  // no rebuild: the screens have their own benchmarks

  e.keyEntries = 12;
  for (int i = 0; i < 12; ++i) e.keyCodes[i] = 0x41 + i;
  uint64_t n = 0;
  for (auto _ : bs) {
    ++n;
    e.counters.moveCounts += 40;
    e.counters.moveCm += 0.8;
    e.counters.wheelNotches += (n % 3 == 0) ? 1 : 0;
    e.counters.leftClicks += (n % 5 == 0) ? 1 : 0;
    e.keyValues[n % 12] += 1;
    probe(state).sample();
  }
  bs.counters["days"] = double(state.store()->dayCount());
}
BENCHMARK(BM_Tick)->Unit(benchmark::kMicrosecond);

// The first frames of a start: the main window made and shown until the splash has
// painted, and the start-up begun until the shell's first paint, with the real 550 ms
// splash floor and a ten-year store. Milliseconds; run once. With NIMBREL_BENCH_FOLDER
// naming a folder made by BM_MakeFolder, the start reads that folder in a process that
// has read nothing yet (as the program does); otherwise it makes one first.
// floor_gap_ms: the shell's first paint after the end of the splash floor (550 ms from
// the start-up's begin); ui_gap_ms: the longest the user-interface thread did not turn
// its event loop while the splash showed; cpu_ms / ui_cpu_ms: the process's and the
// user-interface thread's CPU time from the start-up's begin to the shell's paint.
class FirstPaint : public QObject {
 public:
  std::optional<steady_clock::time_point> splash, shell;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      const QString name = o->objectName();
      if (!splash && name == "splashScreen") splash = steady_clock::now();
      if (!shell && o->inherits("AppShell")) shell = steady_clock::now();
    }
    return false;
  }
};

double cpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_FirstFrames(benchmark::State& bs) {
  app();
  const QString given = qEnvironmentVariable("NIMBREL_BENCH_FOLDER");
  QTemporaryDir made;
  const QString folder = given.isEmpty() ? made.path() : given;
  if (given.isEmpty()) QCoro::waitFor(fill(folder));
  QFile config(QDir(folder).filePath("config.json"));
  config.open(QIODevice::WriteOnly);
  config.write(R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true})");
  config.close();
  engineState() = FakeEngineState{};
  for (auto _ : bs) {
    AppStateHooks hooks;
    hooks.openStore = [folder] { return OdrixStore::open(folder); };
    hooks.openEngine = [] { return OdrixEngine::openFrom(SCRIPTED_ENGINE_DIR); };
    hooks.systemPrefersDark = [] { return std::optional<bool>{}; };
    FirstPaint paints;
    app().installEventFilter(&paints);
    const auto t0 = steady_clock::now();
    MainWindow* windowRef = nullptr;
    hooks.firstFrame = [&windowRef]() -> QCoro::Task<void> {
      if (windowRef) co_await windowRef->firstFrame();
    };
    NimbrelAppState state(hooks);
    MainWindow window(state);
    windowRef = &window;
    window.show();
    const auto shown = steady_clock::now();
    const double cpu0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID), uiCpu0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    state.initState();
    const auto booted = steady_clock::now();
    // The event loop's turns while the splash shows, by a timer that asks every 2 ms.
    auto lastTurn = booted;
    double longestGap = 0;
    QTimer turns;
    turns.setInterval(2);
    QObject::connect(&turns, &QTimer::timeout, [&] {
      const auto t = steady_clock::now();
      if (!paints.shell)
        longestGap = std::max(longestGap, duration<double, std::milli>(t - lastTurn).count());
      lastTurn = t;
    });
    turns.start();
    // Waits for events (the 2 ms timer among them) rather than spinning, so the loop's
    // own turns take no core from the start-up.
    while (!paints.shell) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0,
                 uiCpu = cpuMs(CLOCK_THREAD_CPUTIME_ID) - uiCpu0;
    turns.stop();
    app().removeEventFilter(&paints);
    bs.counters["splash_ms"] = duration<double, std::milli>(*paints.splash - t0).count();
    bs.counters["shell_ms"] = duration<double, std::milli>(*paints.shell - t0).count();
    bs.counters["floor_gap_ms"] =
        duration<double, std::milli>(*paints.shell - (shown + milliseconds(550))).count();
    bs.counters["ui_gap_ms"] = longestGap;
    bs.counters["cpu_ms"] = cpu;
    bs.counters["ui_cpu_ms"] = uiCpu;
    bs.counters["days"] = double(state.store()->dayCount());
    bs.counters["show_ms"] = duration<double, std::milli>(shown - t0).count();
    bs.counters["boot_call_ms"] = duration<double, std::milli>(booted - shown).count();
  }
}
BENCHMARK(BM_FirstFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keeps a ten-year data folder for measuring the program by hand:
// NIMBREL_BENCH_FOLDER=<empty folder> app_bench --benchmark_filter=BM_MakeFolder
void BM_MakeFolder(benchmark::State& bs) {
  app();
  const QString target = qEnvironmentVariable("NIMBREL_BENCH_FOLDER");
  for (auto _ : bs) {
    if (target.isEmpty()) {
      bs.SkipWithError("NIMBREL_BENCH_FOLDER is not set");
      break;
    }
    QCoro::waitFor(fill(target));
  }
}
BENCHMARK(BM_MakeFolder)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
