// The cloud screens as a signed-in person opens them from the shell over the ten-year,
// two-owner store, against the test service on 127.0.0.1 seeded with a full leaderboard
// (200 accounts with a distance today), 500 friends (a 2,000-message conversation with the
// first) and 60 notifications: a click on a
// row, the bell or the account card, until the first frame that shows its result has been
// painted. For the dialogs that is the dialog's first frame after the service's answer;
// for the pages the frame of the click (the page made, laid out and painted), with the
// frame that shows the service's answer as the counter answer_ms. first_open_ms is the
// process's first opening, which also pays one-time costs: run one benchmark per process
// (--benchmark_filter) for it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "data/cloud.h"
#include "data/store.h"
#include "fixture/cloud_seed.h"
#include "support/cloud_probes.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/fake_dialogs.h"
#include "ui/app_root/cloud_shell_hooks.h"
#include "ui/app_root/page_factory.h"
#include "ui/bench_store.h"
#include "ui/cloud/chat_view.h"
#include "ui/cloud/friends_page.h"
#include "ui/cloud/leaderboard_page.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/first_frame_watch.h"
#include "ui/shell/account_card.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/shell/sidebar_button.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/spinner.h"

namespace {

using Json = jsonio::Json;

// The service, the signed-in store and the shell over it, once per process.
struct World {
  FakeCloudService cloud;
  std::unique_ptr<OdrixStore> store;
  FakeDialogs dialogs;  // the root's door: the account card opens the real profile dialog
  std::unique_ptr<AppShell> shell;

  World() {
    benchApp();
    if (!cloud.start()) qFatal("the test service did not start");
    store = openTenYearStore(false, 10);
    benchdata::seedCloud(cloud, kBenchAccount, dateKey(store->now()));
    AppConfig& c = fixtureConfig(*store);
    c.cloudEnabled = true;
    c.cloudToken = cloud.signIn(kBenchAccount, "dev-bench");
    c.cloudId = kBenchAccount;
    c.cloudAccount = "alice";
    c.nickname = cloud.accountById(kBenchAccount)->nickname;
    c.cloudEmail = cloud.accountById(kBenchAccount)->email;
    installCloudShellHooks();
    ShellArgs args;
    args.store = store.get();
    args.buildPage = &buildPage;  // the real pages, not the placeholders
    args.dialogs = dialogs.guard();
    dialogs.onProfile = [this]() -> QCoro::Task<bool> {
      return showProfileDialog(QPointer<QWidget>(shell.get()), nullptr, *store);
    };
    shell = std::make_unique<AppShell>(args);
    shell->resize(1100, 720);
    shell->show();
    settle();
    untilTheOverviewRests();
  }
  ~World() {
    shell.reset();
    shellCloudHooks() = placeholderCloudHooks();
  }
  // Until the service has answered everything asked so far (the shell's unread and account
  // refreshes, a page's calls).
  void settle() {
    QElapsedTimer quiet;
    quiet.start();
    qsizetype seen = cloud.requests().size();
    while (quiet.elapsed() < 150) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      if (cloud.requests().size() != seen) {
        seen = cloud.requests().size();
        quiet.restart();
      }
    }
  }
};

World& world() {
  static World w;
  return w;
}

void closeDialogs(World& w) {
  for (QWidget* d : DialogHost::openDialogs(w.shell.get()))
    if (auto* frame = qobject_cast<SafeAlertDialog*>(d)) frame->closeWith(false);
  w.settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A click on `button` of the shell until a dialog's first frame has been painted.
void clickUntilDialog(benchmark::State& state, QAbstractButton* button) {
  World& w = world();
  DialogPaintWatch watch;
  qApp->installEventFilter(&watch);
  double firstMs = -1, firstCpuMs = -1;
  for (auto _ : state) {
    watch.arm();
    button->click();
    while (!watch.framed) QCoreApplication::processEvents();
    state.SetIterationTime(watch.ms / 1e3);
    if (firstMs < 0) {
      firstMs = watch.ms;
      firstCpuMs = watch.cpuMs;
    }
    state.PauseTiming();
    closeDialogs(w);
    state.ResumeTiming();
  }
  qApp->removeEventFilter(&watch);
  state.counters["first_open_ms"] = firstMs;
  state.counters["first_open_cpu_ms"] = firstCpuMs;
}

void BM_NotificationsPanelClick(benchmark::State& state) {
  clickUntilDialog(state, world().shell->bellButton());
}
BENCHMARK(BM_NotificationsPanelClick)->Unit(benchmark::kMillisecond)->UseManualTime();

// The yardstick under the panel: the notifications call alone, until its answer is read.
void BM_NotificationsCall(benchmark::State& state) {
  World& w = world();
  const std::string token = w.store->config.cloudToken;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    const CloudResult r = QCoro::waitFor(CloudApi::notifications(token));
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (!r.ok()) state.SkipWithError("the notifications call failed");
  }
}
BENCHMARK(BM_NotificationsCall)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ProfileDialogClick(benchmark::State& state) {
  clickUntilDialog(state, world().shell->accountCard());
}
BENCHMARK(BM_ProfileDialogClick)->Unit(benchmark::kMillisecond)->UseManualTime();

// The page shows the service's answer (or its error) in place of its spinner.
bool answered(LeaderboardPage* page) { return !page->findChild<Spinner*>()->isVisibleTo(page); }
bool answered(FriendsPage* page) { return !page->findChild<Spinner*>()->isVisibleTo(page); }

// A click on a page's row from the overview: the frame of the click, and (answer_ms) from
// the click until the frame that shows the service's answer; answer_frame_ms (the median)
// is that frame alone, from the event-loop pass that took the answer in. The test service
// answers on the same thread, so that pass also holds the service's own work on the
// answer: an upper bound (friends_bench has the page's part alone).
template <typename Page>
void clickPage(benchmark::State& state, SidebarButton* target) {
  World& w = world();
  SidebarButton* away = w.shell->navRow(NavSection::overview);
  double answerMs = 0, firstMs = -1;
  std::vector<double> answerFrameMs;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    away->click();
    w.settle();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    target->click();
    QImage frame(w.shell->size(), QImage::Format_ARGB32_Premultiplied);
    w.shell->render(&frame);
    benchmark::DoNotOptimize(frame.bits());
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (firstMs < 0) firstMs = clock.nsecsElapsed() / 1e6;
    state.PauseTiming();
    auto* page = qobject_cast<Page*>(w.shell->currentPage());
    // The answer frame: the pass of the event loop that took the answer in, and the frame
    // painted after it.
    QElapsedTimer pass;
    while (page && !answered(page)) {
      pass.start();
      QCoreApplication::processEvents();
    }
    w.shell->render(&frame);
    if (pass.isValid()) answerFrameMs.push_back(pass.nsecsElapsed() / 1e6);
    answerMs += clock.nsecsElapsed() / 1e6;
    ++runs;
    w.settle();
    state.ResumeTiming();
  }
  state.counters["answer_ms"] = runs ? answerMs / runs : 0;
  if (!answerFrameMs.empty()) {
    std::sort(answerFrameMs.begin(), answerFrameMs.end());
    state.counters["answer_frame_ms"] = answerFrameMs[answerFrameMs.size() / 2];
  }
  state.counters["first_open_ms"] = firstMs;
}

void BM_LeaderboardClick(benchmark::State& state) {
  clickPage<LeaderboardPage>(state, world().shell->navRow(NavSection::leaderboard));
}
BENCHMARK(BM_LeaderboardClick)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FriendsClick(benchmark::State& state) {
  clickPage<FriendsPage>(state, world().shell->friendsButton());
}
BENCHMARK(BM_FriendsClick)->Unit(benchmark::kMillisecond)->UseManualTime();

// Opening the 2,000-message conversation from the friends list: from the event-loop pass
// that took the messages in through the frame that shows them (with the service's own
// work in that pass, as above).
void BM_FriendsChatAnswerFrame(benchmark::State& state) {
  World& w = world();
  w.shell->friendsButton()->click();
  auto* page = qobject_cast<FriendsPage*>(w.shell->currentPage());
  if (!page) qFatal("no friends page");
  w.settle();
  auto* chat = page->findChild<ChatView*>();
  QImage frame(w.shell->size(), QImage::Format_ARGB32_Premultiplied);
  const QString peer = QString::fromStdString(benchdata::friendId(0));
  for (auto _ : state) {
    state.PauseTiming();
    FriendsPageProbe::openChat(*page, QStringLiteral("ZZZZ-2345"));  // another one: the messages go
    w.settle();
    FriendsPageProbe::openChat(*page, peer);
    QElapsedTimer pass;
    while (chat->model()->rowCount() < 2000) {
      pass.start();
      state.ResumeTiming();
      QCoreApplication::processEvents();
      state.PauseTiming();
    }
    state.ResumeTiming();
    w.shell->render(&frame);
    benchmark::DoNotOptimize(frame.bits());
    state.SetIterationTime(pass.nsecsElapsed() / 1e9);
  }
}
BENCHMARK(BM_FriendsChatAnswerFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
