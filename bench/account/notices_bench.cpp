// Opening the notifications dialog with 60 notices over the shown shell: from the call
// until the dialog's first frame has been painted. The notices are handed over directly,
// so no network answer is waited for; first_open_ms is the process's first opening alone
// (one-time costs included), first_open_cpu_ms its processor time on the user-interface
// thread. A process has one first opening: run this benchmark on its own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <ctime>
#include <memory>

#include "data/store.h"
#include "ui/app_root/page_factory.h"
#include "ui/bench_store.h"
#include "ui/cloud/notifications_panel.h"
#include "ui/first_frame_watch.h"
#include "ui/shell/app_shell.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {

std::vector<Notice> sixtyNotices() {
  static const QString kinds[] = {QStringLiteral("profile"), QStringLiteral("moderation"),
                                  QStringLiteral("friend"), QStringLiteral("system")};
  std::vector<Notice> items;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (int i = 0; i < 60; ++i) {
    Notice n;
    n.id = 1000 - i;
    n.type = kinds[i % 4];
    n.text = QStringLiteral("第 %1 条通知：你的资料已通过审核，好友“跑步的猫”向你发来了好友请求。")
                 .arg(i + 1);
    n.at = now - qint64(i) * 3600 * 1000;
    items.push_back(std::move(n));
  }
  return items;
}

QCoro::Task<void> open(QWidget* over, bool* done) {
  co_await showNoticeDialog(QPointer<QWidget>(over), sixtyNotices());
  *done = true;
}

void BM_NoticesFirstFrameOverTheShell(benchmark::State& state) {
  std::unique_ptr<OdrixStore> store = openTenYearStore(false, 1);
  ShellArgs args;
  args.buildPage = &buildPage;
  args.store = store.get();
  AppShell shell(args);
  shell.resize(1100, 720);
  shell.show();
  untilTheOverviewRests();
  DialogPaintWatch watch;
  qApp->installEventFilter(&watch);
  static double firstMs = -1, firstCpuMs = -1;  // the process's first opening
  for (auto _ : state) {
    bool done = false;
    watch.arm();
    open(&shell, &done);
    while (!watch.framed) QCoreApplication::processEvents();
    state.SetIterationTime(watch.ms / 1e3);
    if (firstMs < 0) {
      firstMs = watch.ms;
      firstCpuMs = watch.cpuMs;
    }
    state.PauseTiming();
    for (QWidget* d : DialogHost::openDialogs(&shell))
      if (auto* frame = qobject_cast<SafeAlertDialog*>(d)) frame->closeWith(false);
    while (!done) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  qApp->removeEventFilter(&watch);
  state.counters["first_open_ms"] = firstMs;
  state.counters["first_open_cpu_ms"] = firstCpuMs;
}
BENCHMARK(BM_NoticesFirstFrameOverTheShell)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
