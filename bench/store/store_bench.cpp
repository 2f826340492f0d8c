// The store on the shared data folder of 1, 3 and 10 years of days for two owners, with
// key labels (bench/fixture/bench_data.h): opening it (beside a bare parse of the same files by
// simdjson and by nlohmann, as yardsticks), the work of one sampling tick (a sample plus
// the statistics the overview reads), and a save with only today's month dirty.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "data/json.h"
#if NIMBREL_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "core/format.h"
#include "data/store.h"
#include "fixture/bench_data.h"
#include "support/run_task.h"

namespace {

using namespace std::chrono;

// 12:00 at UTC+8 on the newest generated day.
const system_clock::time_point kNow = sys_days{year{2026} / 12 / 16} + hours{4};

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "store_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

// Runs a task to its end; a failure ends the benchmark.
template <typename T>
auto finished(QCoro::Task<T> task) {
  auto out = runTask(std::move(task));
  if (out.error) qFatal("%s", out.what().c_str());
  return std::move(*out.value);
}

OdrixStore::Options fixedClock() {
  return {.clock = [] { return kNow; }};
}

// The shared folder of that many years, ending on kNow's date, with key labels.
QString dataFolder(int years = 10) {
  app();
  return benchdata::benchFolder({.years = years, .keys = true, .lastDay = keyDayOf(kNow)});
}

using benchdata::monthFiles;

// Reads a file into one buffer kept for every file, with room after the text.
void readInto(const QString& path, std::string& buffer, size_t& size, size_t padding) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
  size = size_t(f.size());
  if (buffer.size() < size + padding) buffer.resize(size + padding);
  size = size_t(f.read(buffer.data(), qint64(size)));
}

// Minor page faults of the process so far: the open's fresh memory is touched page by page.
long pageFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// The open as the program makes it: on a thread of its own, not the user interface's.
// The process's CPU time is measured, whichever threads the open uses.
void openStores(benchmark::State& state, const QString& folder) {
  size_t dates = 0;
  long faults = 0;
  for (auto _ : state) {
    const long before = pageFaults();
    auto store = finished(OdrixStore::open(folder, fixedClock()));
    dates = store->dayBuckets().size();
    benchmark::DoNotOptimize(store.get());
    faults += pageFaults() - before;
    state.PauseTiming();  // the store is made once per run: its end is not the open's
    store.reset();
    state.ResumeTiming();
  }
  state.counters["dates"] = double(dates);
  state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}

void BM_Open(benchmark::State& state) {
  const QString folder = dataFolder(int(state.range(0)));
  std::thread([&] { openStores(state, folder); }).join();
}
BENCHMARK(BM_Open)
    ->Arg(1)
    ->Arg(3)
    ->Arg(10)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The same on the user-interface thread, where the month files are read on a worker.
void BM_OpenOnTheUiThread(benchmark::State& state) {
  openStores(state, dataFolder(int(state.range(0))));
}
BENCHMARK(BM_OpenOnTheUiThread)
    ->Arg(10)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The open as a start has it: once, in a fresh process, where all of the store's memory
// is touched for the first time (on this machine each new page costs some 10–20 µs).
// Wall time from the process's own clock; its CPU time and page faults as counters.
void openInFreshProcess(benchmark::State& state, const QStringList& args) {
  double cpu = 0, faults = 0;
  for (auto _ : state) {
    QProcess p;
    p.start(QStringLiteral(STORE_OPEN_ONCE), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
      state.SkipWithError("store_open_once failed");
      break;
    }
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(' ');
    state.SetIterationTime(out.value(0).toDouble() / 1e3);
    cpu += out.value(1).toDouble();
    faults += out.value(2).toDouble();
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}

void BM_OpenInFreshProcess(benchmark::State& state) {
  openInFreshProcess(state, {dataFolder(int(state.range(0)))});
}
BENCHMARK(BM_OpenInFreshProcess)
    ->Arg(1)
    ->Arg(3)
    ->Arg(10)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

#if NIMBREL_HAVE_SIMDJSON
void BM_OpenYardstickSimdjsonInFreshProcess(benchmark::State& state) {
  openInFreshProcess(state, {QStringLiteral("--simdjson"), dataFolder(int(state.range(0)))});
}
BENCHMARK(BM_OpenYardstickSimdjsonInFreshProcess)
    ->Arg(10)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
#endif

#if NIMBREL_HAVE_SIMDJSON
// The yardstick: the same month files read into one buffer and parsed by simdjson, every
// record reached (its distance read) so that nothing is left unparsed.
double simdjsonParse(const QStringList& files, simdjson::dom::parser& parser, std::string& buffer) {
  double sum = 0;
  for (const QString& path : files) {
    size_t size = 0;
    readInto(path, buffer, size, simdjson::SIMDJSON_PADDING);
    simdjson::dom::element doc;
    if (parser.parse(buffer.data(), size, false).get(doc)) qFatal("simdjson failed");
    for (auto [name, record] : doc["days"].get_object()) {
      double cm = 0;
      if (!record["cm"].get(cm)) sum += cm;
    }
  }
  return sum;
}

void BM_OpenYardstickSimdjson(benchmark::State& state) {
  const QStringList files = monthFiles(dataFolder(int(state.range(0))));
  simdjson::dom::parser parser;
  std::string buffer;
  double sum = 0;
  for (auto _ : state) sum += simdjsonParse(files, parser, buffer);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_OpenYardstickSimdjson)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Wall and process CPU time now, in milliseconds.
std::pair<double, double> clocks() {
  timespec cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  const double wall = duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
  return {wall, double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6};
}

// The open (as the program makes it, off the user-interface thread) and the yardstick in
// turns, one of each per iteration, so that both meet the same load: a run's ratios of
// their summed times, wall and CPU. Run with repetitions for the ratio of each pass.
void BM_OpenAgainstSimdjson(benchmark::State& state) {
  const QString folder = dataFolder(int(state.range(0)));
  const QStringList files = monthFiles(folder);
  std::thread([&] {
    simdjson::dom::parser parser;
    std::string buffer;
    double sum = 0, openWall = 0, openCpu = 0, parseWall = 0, parseCpu = 0;
    for (auto _ : state) {
      const auto [w0, c0] = clocks();
      auto store = finished(OdrixStore::open(folder, fixedClock()));
      const auto [w1, c1] = clocks();
      store.reset();
      const auto [w2, c2] = clocks();
      sum += simdjsonParse(files, parser, buffer);
      const auto [w3, c3] = clocks();
      openWall += w1 - w0;
      openCpu += c1 - c0;
      parseWall += w3 - w2;
      parseCpu += c3 - c2;
    }
    benchmark::DoNotOptimize(sum);
    const double n = double(state.iterations());
    state.counters["open_ms"] = openWall / n;
    state.counters["simdjson_ms"] = parseWall / n;
    state.counters["wall_ratio"] = openWall / parseWall;
    state.counters["cpu_ratio"] = openCpu / parseCpu;
  }).join();
}
BENCHMARK(BM_OpenAgainstSimdjson)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

// A bare nlohmann parse of the same files into a tree, for comparison.
void BM_OpenYardstickNlohmann(benchmark::State& state) {
  const QStringList files = monthFiles(dataFolder(int(state.range(0))));
  std::string buffer;
  for (auto _ : state) {
    for (const QString& path : files) {
      size_t size = 0;
      readInto(path, buffer, size, 0);
      auto doc = jsonio::Json::parse(buffer.data(), buffer.data() + size);
      benchmark::DoNotOptimize(doc);
    }
  }
}
BENCHMARK(BM_OpenYardstickNlohmann)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TickIngestAndStatistics(benchmark::State& state) {
  auto store = finished(OdrixStore::open(dataFolder(int(state.range(0))), fixedClock()));
  int streak = 0;
  for (auto _ : state) {
    store->ingest(0.8, 25.0, {.clicks = 1, .keys = {{"Key3", 1}}});
    benchmark::DoNotOptimize(store->today());
    benchmark::DoNotOptimize(store->recordToBeat());
    streak = store->streak();
    benchmark::DoNotOptimize(store->lastDays(30));
  }
  state.counters["streak"] = streak;
}
BENCHMARK(BM_TickIngestAndStatistics)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);

// The first tick of each new day: the kept statistics move on by one day.
void BM_TickOnANewDay(benchmark::State& state) {
  auto store = finished(OdrixStore::open(dataFolder(int(state.range(0))), fixedClock()));
  auto at = kNow;
  store->setClock([&at] { return at; });
  benchmark::DoNotOptimize(store->streak());
  int streak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    at += hours{24};
    state.ResumeTiming();
    store->ingest(0.8, 25.0, {.clicks = 1, .keys = {{"A", 1}}});
    benchmark::DoNotOptimize(store->today());
    benchmark::DoNotOptimize(store->recordToBeat());
    streak = store->streak();
    benchmark::DoNotOptimize(store->lastDays(30));
  }
  state.counters["streak"] = streak;
}
BENCHMARK(BM_TickOnANewDay)
    ->Arg(1)
    ->Arg(3)
    ->Arg(10)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// The statistics made afresh, as after an edit of a past date (and, before they moved on
// by themselves, on the first tick of every day).
void BM_StatisticsAfterAPastEdit(benchmark::State& state) {
  auto store = finished(OdrixStore::open(dataFolder(int(state.range(0))), fixedClock()));
  for (auto _ : state) {
    store->recordFor(kNow - hours{24 * 40});  // a handle to a past record: it may change
    benchmark::DoNotOptimize(store->recordToBeat());
    benchmark::DoNotOptimize(store->streak());
  }
}
BENCHMARK(BM_StatisticsAfterAPastEdit)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);

// What a page pays for the per-date view after a tick has changed today.
void BM_PerDateViewAfterTick(benchmark::State& state) {
  auto store = finished(OdrixStore::open(dataFolder(int(state.range(0))), fixedClock()));
  for (auto _ : state) {
    store->ingest(0.8, 25.0);
    benchmark::DoNotOptimize(store->days().size());
  }
}
BENCHMARK(BM_PerDateViewAfterTick)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);

// The per-date view made afresh, once per opened store (and after a change to many dates,
// such as a claim).
void BM_PerDateViewFresh(benchmark::State& state) {
  const QString folder = dataFolder(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto store = finished(OdrixStore::open(folder, fixedClock()));
    state.ResumeTiming();
    benchmark::DoNotOptimize(store->days().size());
  }
}
BENCHMARK(BM_PerDateViewFresh)->Arg(10)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SaveTodaysMonth(benchmark::State& state) {
  auto store = finished(OdrixStore::open(dataFolder(), fixedClock()));
  finished(store->save());
  for (auto _ : state) {
    store->ingest(0.8, 25.0);
    finished(store->save());
  }
}
BENCHMARK(BM_SaveTodaysMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
