// The store on a data folder of 1, 3 and 10 years of days for two owners, each day with 24
// hour slots and 30 key labels: opening it (beside a bare parse of the same files by
// simdjson and by nlohmann, as yardsticks), the work of one sampling tick (a sample plus
// the statistics the overview reads), and a save with only today's month dirty.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QCoroTask>
#include <chrono>
#include <QDir>
#include <QFile>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#if NIMBREL_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "data/store.h"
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

// Made once per length: a folder with years × 365 dates × 2 owners, 12 month files a year.
QString dataFolder(int years = 10) {
  static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
  auto& tmp = folders[years];
  if (!tmp) {
    tmp = std::make_unique<QTemporaryDir>();
    app();
    auto store = finished(OdrixStore::open(tmp->path(), fixedClock()));
    std::vector<DayRecord> records;
    const sys_days last = floor<days>(kNow + hours{8});
    for (int d = 0; d < years * 365; ++d) {
      const year_month_day ymd{last - days{d}};
      char key[16];
      std::snprintf(key, sizeof key, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                    unsigned(ymd.day()));
      for (const char* owner : {"", "acc-0123456789"}) {
        DayRecord r{.date = key, .counts = 123456.0, .clicks = 1234, .profileId = "p_default",
                    .ownerId = owner};
        for (size_t h = 0; h < DayRecord::kHours; ++h) {
          r.byHour[h] = 100.25 + double(h) + d % 7;
          r.cm += r.byHour[h];
        }
        r.wheel = 321.5;
        for (int k = 0; k < 30; ++k) r.keys.add("Key" + std::to_string(k), 10 + k + d % 5);
        records.push_back(std::move(r));
      }
    }
    store->importBackupRecords(records);
    finished(store->save());
  }
  return tmp->path();
}

QStringList monthFiles(const QString& folder) {
  QStringList out;
  const QDir daily(QDir(folder).filePath("daily"));
  for (const QString& name : daily.entryList({"*.json"}, QDir::Files, QDir::Name)) {
    out << daily.filePath(name);
  }
  return out;
}

// Reads a file into one buffer kept for every file, with room after the text.
void readInto(const QString& path, std::string& buffer, size_t& size, size_t padding) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
  size = size_t(f.size());
  if (buffer.size() < size + padding) buffer.resize(size + padding);
  size = size_t(f.read(buffer.data(), qint64(size)));
}

void BM_Open(benchmark::State& state) {
  const QString folder = dataFolder(int(state.range(0)));
  size_t dates = 0;
  for (auto _ : state) {
    auto store = finished(OdrixStore::open(folder, fixedClock()));
    dates = store->dayBuckets().size();
    benchmark::DoNotOptimize(store.get());
    state.PauseTiming();  // the store is made once per run: its end is not the open's
    store.reset();
    state.ResumeTiming();
  }
  state.counters["dates"] = double(dates);
}
BENCHMARK(BM_Open)->Arg(1)->Arg(3)->Arg(10)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

#if NIMBREL_HAVE_SIMDJSON
// The yardstick: the same month files read into one buffer and parsed by simdjson, every
// record reached (its distance read) so that nothing is left unparsed.
void BM_OpenYardstickSimdjson(benchmark::State& state) {
  const QStringList files = monthFiles(dataFolder(int(state.range(0))));
  simdjson::dom::parser parser;
  std::string buffer;
  double sum = 0;
  for (auto _ : state) {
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
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_OpenYardstickSimdjson)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

// A bare nlohmann parse of the same files into a tree, for comparison.
void BM_OpenYardstickNlohmann(benchmark::State& state) {
  const QStringList files = monthFiles(dataFolder(int(state.range(0))));
  std::string buffer;
  for (auto _ : state) {
    for (const QString& path : files) {
      size_t size = 0;
      readInto(path, buffer, size, 0);
      auto doc = nlohmann::ordered_json::parse(buffer.data(), buffer.data() + size);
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

