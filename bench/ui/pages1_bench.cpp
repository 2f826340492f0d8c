// A tick's rebuild of the shown overview and journey pages over a ten-year store.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "bench_store.h"
#include "data/store.h"
#include "support/config_door.h"
#include "ui/pages/journey_page.h"
#include "ui/pages/overview_page.h"

namespace {
using namespace std::chrono;

OdrixStore& tenYearStore() {
  // Built on first call and kept for the process, so both benchmarks share one store and its
  // opening stays outside their timed loops.
  static std::unique_ptr<OdrixStore> store = [] {
    auto s = openTenYearStore();
    for (int i = 0; i < 20; ++i) {
      // Twenty legs, c_0 at 0 km up to c_19 at 950 km, all sharing one name; only the ids tell
      // them apart.
      fixtureConfig(*s).customLegs.push_back(
          CustomLeg{.id = "c_" + std::to_string(i), .name = "目的地", .km = 50.0 * i});
    }
    fixtureConfig(*s).rangeDays = 30;
    return s;
  }();
  return *store;
}

void BM_JourneyRebuild(benchmark::State& state) {
  OdrixStore& store = tenYearStore();
  JourneyPage page(&store, nullptr);
  page.resize(1000, 720);
  page.show();
  // Handles the events of the first show before the loop, so that the iterations time rebuilds
  // alone.
  QCoreApplication::processEvents();
  for (auto _ : state) {
    page.refresh();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_JourneyRebuild)->Unit(benchmark::kMillisecond);

void BM_OverviewRebuild(benchmark::State& state) {
  OdrixStore& store = tenYearStore();
  OverviewPage page(&store, nullptr, {}, 0);
  page.resize(1100, 900);
  page.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    page.refresh();
    // Inside the timed loop, so events the refresh has posted count towards its own iteration.
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_OverviewRebuild)->Unit(benchmark::kMillisecond);
}  // namespace
