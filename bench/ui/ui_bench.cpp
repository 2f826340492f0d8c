// The shell over a ten-year store: switching sections and a full rebuild of what is shown,
// and one painted frame of the day chart with 90 bars.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "bench_store.h"
#include "data/store.h"
#include "support/config_door.h"
#include "ui/app_root/page_factory.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/sidebar_button.h"
#include "ui/widgets/daily_bar_chart.h"
#include "ui/widgets/grow_bar.h"

namespace {

using namespace std::chrono;

// A store of `years` (ten unless said) with the account's cloud on, one per length.
OdrixStore& storeOfYears(int years = 10) {
  static std::map<int, std::unique_ptr<OdrixStore>> stores;
  auto& store = stores[years];
  if (!store) {
    store = openTenYearStore(false, years);
    fixtureConfig(*store).cloudEnabled = true;
    fixtureConfig(*store).cloudToken = "bench";
    fixtureConfig(*store).nickname = "小明";
  }
  return *store;
}
OdrixStore& tenYearStore() { return storeOfYears(10); }

// The shell over the store, shown at a common window size.
std::unique_ptr<AppShell> shownShell(int years = 10) {
  ShellArgs args;
  args.buildPage = &buildPage;
  args.store = &storeOfYears(years);
  auto shell = std::make_unique<AppShell>(args);
  shell->resize(1100, 720);
  shell->show();
  QCoreApplication::processEvents();
  return shell;
}

void BM_ShellSwitchSection(benchmark::State& state) {
  const std::unique_ptr<AppShell> shell = shownShell();
  SidebarButton* rows[] = {shell->navRow(NavSection::history), shell->navRow(NavSection::overview)};
  int i = 0;
  for (auto _ : state) {
    rows[i++ % 2]->click();
    QImage frame(shell->size(), QImage::Format_ARGB32_Premultiplied);
    shell->render(&frame);  // the frame the switch shows
    benchmark::DoNotOptimize(frame.bits());
  }
}
BENCHMARK(BM_ShellSwitchSection)->Unit(benchmark::kMillisecond);

// A click on one section's row from another section, until its first frame: the page
// made and laid out, then painted. Every section, one by one, over 1, 3 and 10 years of
// days. What a page builds after its first frame runs in the untimed part, before the
// next click. Under callgrind (--collect-atstart=no) only the timed part is counted.
void BM_SectionClick(benchmark::State& state) {
  const auto section = NavSection(state.range(0));
  const std::unique_ptr<AppShell> shell = shownShell(int(state.range(1)));
  SidebarButton* target = shell->navRow(section);
  SidebarButton* away =
      shell->navRow(section == NavSection::overview ? NavSection::journey : NavSection::overview);
  if (!target || !away) {
    state.SkipWithError("no row for this section");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    away->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    CALLGRIND_TOGGLE_COLLECT;
    target->click();
    QImage frame(shell->size(), QImage::Format_ARGB32_Premultiplied);
    shell->render(&frame);
    benchmark::DoNotOptimize(frame.bits());
    CALLGRIND_TOGGLE_COLLECT;
    state.PauseTiming();
    QCoreApplication::processEvents();  // what the page builds after its first frame
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SectionClick)
    ->ArgsProduct({benchmark::CreateDenseRange(int(NavSection::overview), int(NavSection::about),
                                               1),
                   {1, 3, 10}})
    ->ArgNames({"section", "years"})
    ->Unit(benchmark::kMillisecond);

void BM_ShellFullRebuild(benchmark::State& state) {
  const std::unique_ptr<AppShell> shell = shownShell();
  for (auto _ : state) {
    shell->refresh();
    QImage frame(shell->size(), QImage::Format_ARGB32_Premultiplied);
    shell->render(&frame);
    benchmark::DoNotOptimize(frame.bits());
  }
}
BENCHMARK(BM_ShellFullRebuild)->Unit(benchmark::kMillisecond);

// One frame of the bars' growth: every bar at a new height, then the chart painted into
// an image. The chart is not shown, so the offscreen platform's window flushes stay out of
// the figure.
void BM_DailyBarChartFrame90(benchmark::State& state) {
  OdrixStore& store = tenYearStore();
  std::vector<DayRecord> days;
  for (const auto& d : store.lastDays(90)) days.push_back(*d);
  DailyBarChart chart(days, 210, 10,
                      store.bestDay() ? std::optional(store.bestDay()->date) : std::nullopt);
  chart.resize(1000, 210);
  const auto bars = chart.findChildren<GrowBar*>();
  for (GrowBar* bar : bars) bar->fireDelay();
  QImage frame(chart.size(), QImage::Format_ARGB32_Premultiplied);
  int t = 0;
  for (auto _ : state) {
    for (GrowBar* bar : bars) bar->animation()->setCurrentTime(t % 420);
    t += 16;
    frame.fill(Qt::transparent);
    chart.render(&frame);
    benchmark::DoNotOptimize(frame.bits());
  }
}
BENCHMARK(BM_DailyBarChartFrame90)->Unit(benchmark::kMillisecond);

}  // namespace
