// The store on a data folder of ten years of days for two owners, each day with 24 hour
// slots and 30 key labels: opening it, the work of one sampling tick (a sample plus the
// statistics the overview reads), and a save with only today's month dirty.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QCoroTask>
#include <chrono>
#include <memory>

#include "data/store.h"
#include "support/run_task.h"

namespace {

using namespace std::chrono;

constexpr int kYears = 10;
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

// Made once: a folder with 3650 dates × 2 owners in 120 month files.
QString dataFolder() {
  static QTemporaryDir tmp;
  static bool made = false;
  if (!made) {
    app();
    auto store = finished(OdrixStore::open(tmp.path(), fixedClock()));
    std::vector<DayRecord> records;
    const sys_days last = floor<days>(kNow + hours{8});
    for (int d = 0; d < kYears * 365; ++d) {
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
    made = true;
  }
  return tmp.path();
}

void BM_Open(benchmark::State& state) {
  const QString folder = dataFolder();
  size_t dates = 0;
  for (auto _ : state) {
    auto store = finished(OdrixStore::open(folder, fixedClock()));
    dates = store->dayBuckets().size();
    benchmark::DoNotOptimize(store.get());
  }
  state.counters["dates"] = double(dates);
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TickIngestAndStatistics(benchmark::State& state) {
  auto store = finished(OdrixStore::open(dataFolder(), fixedClock()));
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
BENCHMARK(BM_TickIngestAndStatistics)->Unit(benchmark::kMicrosecond);

// Not a goal: what a page pays for the per-date view of all ten years.
void BM_PerDateView(benchmark::State& state) {
  auto store = finished(OdrixStore::open(dataFolder(), fixedClock()));
  for (auto _ : state) benchmark::DoNotOptimize(store->days());
}
BENCHMARK(BM_PerDateView)->Unit(benchmark::kMillisecond);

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

