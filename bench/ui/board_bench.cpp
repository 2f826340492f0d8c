// The leaderboard page with a board of 200 rows: building the list from an answer, one
// painted scroll frame, switching to a cached day, and the per-tick rebuild of the shown
// page. Answers come from a function that is ready at once, so no network is measured.
#include <benchmark/benchmark.h>

#include <QListView>
#include <QScrollBar>

#include "bench_store.h"
#include "data/json.h"
#include "support/cloud_probes.h"
#include "support/config_door.h"
#include "ui/cloud/leaderboard_page.h"

namespace {

using Json = jsonio::Json;

int gRequests = 0;

QCoro::Task<CloudResult> answer200(std::string, std::string, CloudApi::Token) {
  ++gRequests;
  Json top = Json::array();
  for (int i = 0; i < 200; ++i)
    top.push_back(Json::object({{"id", "U" + std::to_string(1000 + i)},
                                {"nickname", "用户" + std::to_string(i)},
                                {"bio", i % 2 ? "每天一万步" : ""},
                                {"cm", 900000.0 - i * 3000},
                                {"av", 0},
                                {"frame", ""}}));
  co_return CloudResult::success(Json::object(
      {{"top", top}, {"live", true}, {"me", {{"rank", 5}, {"cm", 885000.0}, {"av", 0}}}}));
}

struct Board {
  OdrixStore& store;
  LeaderboardPage page;
  explicit Board(OdrixStore& s) : store(s), page(&s, nullptr, {}) {
    page.resize(1000, 720);
    page.show();
    QCoreApplication::processEvents();
  }
};

OdrixStore& boardStore() {
  static std::unique_ptr<OdrixStore> store = [] {
    benchApp();
    static QTemporaryDir dir;
    auto s = QCoro::waitFor(OdrixStore::open(dir.path()));
    fixtureConfig(*s).cloudEnabled = true;
    fixtureConfig(*s).cloudToken = "tok";
    fixtureConfig(*s).cloudId = "U1004";
    fixtureConfig(*s).cloudPromptDismissed = true;
    LeaderboardPage::setFetchOverride(answer200);
    return s;
  }();
  return *store;
}

void BM_BoardBuildList(benchmark::State& state) {
  Board b(boardStore());
  for (auto _ : state) {
    // Ready at once: the answer is read and the list rebuilt.
    LeaderboardPageProbe::fetch(b.page, true);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_BoardBuildList)->Unit(benchmark::kMillisecond);

void BM_BoardScrollFrame(benchmark::State& state) {
  Board b(boardStore());
  auto* list = b.page.findChild<QListView*>();
  QScrollBar* bar = list->verticalScrollBar();
  int step = 0;
  for (auto _ : state) {
    bar->setValue((step++ * 54) % bar->maximum());
    list->viewport()->repaint();
  }
}
BENCHMARK(BM_BoardScrollFrame)->Unit(benchmark::kMillisecond);

void BM_BoardSwitchToCachedDay(benchmark::State& state) {
  Board b(boardStore());
  // Yesterday and the day before are cached (past days are kept for the page's life).
  LeaderboardPageProbe::shift(b.page, +1);
  LeaderboardPageProbe::shift(b.page, +1);
  LeaderboardPageProbe::shift(b.page, -1);
  QCoreApplication::processEvents();
  const int before = gRequests;
  for (auto _ : state) {
    LeaderboardPageProbe::shift(b.page, +1);
    LeaderboardPageProbe::shift(b.page, -1);
    QCoreApplication::processEvents();
  }
  state.counters["requests"] = gRequests - before;  // 0: every switch came from the cache
  // Two switches per iteration.
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_BoardSwitchToCachedDay)->Unit(benchmark::kMillisecond);

void BM_BoardTickRefresh(benchmark::State& state) {
  Board b(boardStore());
  // The list is rebuilt by resetting its model.
  int builds = 0;
  QObject::connect(b.page.findChild<QListView*>()->model(), &QAbstractItemModel::modelReset,
                   [&builds] { ++builds; });
  for (auto _ : state) b.page.refresh();
  state.counters["list_rebuilds"] = builds;
}
BENCHMARK(BM_BoardTickRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
