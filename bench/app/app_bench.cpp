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
#include <optional>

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

QCoro::Task<void> fill(QString dir) {
  auto store = co_await OdrixStore::open(dir, {.clock = [] { return kNow; }});
  std::vector<DayRecord> records;
  const sys_days last = floor<days>(kNow + hours{8});
  for (int d = 1; d < 3650; ++d) {
    const year_month_day ymd{last - days{d}};
    char key[16];
    std::snprintf(key, sizeof key, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()));
    for (const char* owner : {"", "acc-0123456789"}) {
      DayRecord r{.date = key,
                  .counts = 123456.0,
                  .clicks = 1234,
                  .profileId = "p_default",
                  .ownerId = owner};
      for (size_t h = 0; h < DayRecord::kHours; ++h) {
        r.byHour[h] = 100.25 + double(h) + d % 7;
        r.cm += r.byHour[h];
      }
      for (int k = 0; k < 30; ++k) r.keys.add("Key" + std::to_string(k), 10 + k);
      records.push_back(std::move(r));
    }
  }
  store->importBackupRecords(records);
  co_await store->save();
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
    state._sample();
  }
  bs.counters["days"] = double(state.store()->days().size());
}
BENCHMARK(BM_Tick)->Unit(benchmark::kMicrosecond);

// The first frames of a start: the main window made and shown until the splash has
// painted, and the start-up begun until the shell's first paint, with the real 550 ms
// splash floor and a ten-year store. Milliseconds; run once.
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

void BM_FirstFrames(benchmark::State& bs) {
  app();
  QTemporaryDir dir;
  QCoro::waitFor(fill(dir.path()));
  QFile config(QDir(dir.path()).filePath("config.json"));
  config.open(QIODevice::WriteOnly);
  config.write(R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true})");
  config.close();
  engineState() = FakeEngineState{};
  for (auto _ : bs) {
    AppStateHooks hooks;
    const QString folder = dir.path();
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
    state.initState();
    const auto booted = steady_clock::now();
    while (!paints.shell) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    app().removeEventFilter(&paints);
    bs.counters["splash_ms"] = duration<double, std::milli>(*paints.splash - t0).count();
    bs.counters["shell_ms"] = duration<double, std::milli>(*paints.shell - t0).count();
    bs.counters["days"] = double(state.store()->days().size());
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
