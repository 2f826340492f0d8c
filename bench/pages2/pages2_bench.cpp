// Rebuilds of the hours, history, input statistics and weekly pages over a ten-year store,
// and painting the 366-row history table as it scrolls.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>

#include "core/format.h"
#include "data/json.h"
#include "data/store.h"
#include "data/weekly_report.h"
#include "ui/bench_store.h"
#include "ui/pages/history_page.h"
#include "ui/pages/hours_page.h"
#include "ui/pages/input_stats_page.h"
#include "ui/pages/weekly_report_page.h"

struct HistoryPageProbe {
  static std::vector<OdrixStore::DayRef> customDays(const OdrixStore& store,
                                                    const std::optional<QDateTime>& from,
                                                    const std::optional<QDateTime>& to) {
    return HistoryPage::_customDays(store, from, to);
  }
};

namespace {

using namespace std::chrono;

QApplication* app() { return benchApp(); }

OdrixStore& tenYearStore() {
  static std::unique_ptr<OdrixStore> store = openTenYearStore(/*withKeys=*/true);
  return *store;
}

// A store of that many years with key labels, one per length.
OdrixStore& storeOfYears(int years) {
  if (years == 10) return tenYearStore();
  static std::map<int, std::unique_ptr<OdrixStore>> stores;
  auto& store = stores[years];
  if (!store) store = openTenYearStore(/*withKeys=*/true, years);
  return *store;
}

template <typename Page, typename Setup>
void rebuild(benchmark::State& state, Page& page, Setup setup) {
  page.resize(1000, 800);
  setup(page);
  for (auto _ : state) {
    page.refresh();
    app()->processEvents();
  }
}

void BM_HoursPageAllRange(benchmark::State& state) {
  HoursPage page(&tenYearStore());
  rebuild(state, page, [](HoursPage& p) { p.selector()->segment(4)->click(); });
}
void BM_InputStatsPageAllRange(benchmark::State& state) {
  InputStatsPage page(&tenYearStore(), {});
  rebuild(state, page, [](InputStatsPage& p) { p.selector()->segment(4)->click(); });
}
void BM_HistoryPageMonth(benchmark::State& state) {
  HistoryPage page(&tenYearStore());
  rebuild(state, page, [](HistoryPage& p) { p.selector()->segment(1)->click(); });
}
void BM_HistoryPage366Dates(benchmark::State& state) {
  // The longest custom range: the store's days are looked up for every date.
  for (auto _ : state) {
    auto days = HistoryPageProbe::customDays(tenYearStore(), QDate(2020, 1, 1).startOfDay(),
                                             QDate(2021, 6, 1).startOfDay());
    benchmark::DoNotOptimize(days);
  }
}
// The page made and its local report loaded, over 1, 3 and 10 years: the streak runs back
// over every active day, so this is where the years would show.
void BM_WeeklyPageLocal(benchmark::State& state) {
  OdrixStore& store = storeOfYears(int(state.range(0)));
  for (auto _ : state) {
    WeeklyReportPage page(&store, true);
    app()->processEvents();
    benchmark::DoNotOptimize(page.loading());
  }
}
// One frame of the 366-row table scrolled by 40 px: the viewport's rows are painted.
void BM_HistoryDetailScrollFrame(benchmark::State& state) {
  app();
  HistoryDetailList list;
  std::vector<HistoryDetailList::Row> rows(366);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i] = {QStringLiteral("03-%1").arg(i % 28 + 1),
               QStringLiteral("周三"),
               i == 0,
               QStringLiteral("123.45 米"),
               QStringLiteral("12 圈"),
               QStringLiteral("1024"),
               0.01};
  }
  list.setRows(std::move(rows));
  list.resize(900, list.height());
  QPixmap target(900, 800);
  int offset = 0;
  for (auto _ : state) {
    offset = (offset + 40) % (list.height() - 800);
    QPainter p(&target);
    list.render(&p, QPoint(0, 0), QRegion(0, offset, 900, 800));
  }
}

BENCHMARK(BM_HoursPageAllRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputStatsPageAllRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryPageMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryPage366Dates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeeklyPageLocal)
    ->Arg(1)
    ->Arg(3)
    ->Arg(10)
    ->ArgName("years")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryDetailScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// The part of the weekly page's load that reads the store.
void BM_StoreDaysMap(benchmark::State& state) {
  for (auto _ : state) {
    auto days = tenYearStore().days();
    benchmark::DoNotOptimize(days);
  }
}
BENCHMARK(BM_StoreDaysMap)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// A shell rebuild of the shown weekly page (the report is loaded once per page).
void BM_WeeklyPageRefresh(benchmark::State& state) {
  WeeklyReportPage page(&tenYearStore(), true);
  page.resize(1000, 800);
  app()->processEvents();
  for (auto _ : state) {
    page.refresh();
    app()->processEvents();
  }
}
BENCHMARK(BM_WeeklyPageRefresh)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// The report alone over the store's per-date view, today as the end: the streak's one date
// key per active day is its cost.
jsonio::Json reportOf(OdrixStore& store, const std::string& today) {
  std::vector<OdrixStore::DayRef> looked;
  return computeWeeklyReport(
      [&](const std::string& date) -> const DayRecord* {
        OdrixStore::DayRef ref = store.dayView(date);
        if (!ref) return nullptr;
        looked.push_back(std::move(ref));
        return looked.back().get();
      },
      today);
}

void BM_WeeklyReportCompute(benchmark::State& state) {
  OdrixStore& store = storeOfYears(int(state.range(0)));
  const std::string today = dateKey(std::chrono::system_clock::now());
  for (auto _ : state) benchmark::DoNotOptimize(reportOf(store, today));
  state.counters["streak"] = reportOf(store, today)["streakDays"].get<double>();
}
BENCHMARK(BM_WeeklyReportCompute)
    ->Arg(1)
    ->Arg(3)
    ->Arg(10)
    ->ArgName("years")
    ->Unit(benchmark::kMillisecond);
}  // namespace
