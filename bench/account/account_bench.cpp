// Opening the profile dialog of a signed-in account: from the call until the first frame of
// the dialog has been painted, over a bare window, over one that drew a line of text, and
// over the shown shell of an empty store (which has drawn few texts: glyphs the dialog
// needs are still loaded in its frame; cloud_bench opens it over the ten-year shell). The
// opening refresh, which the dialog starts once its first frame is painted, goes to a
// closed loopback port and is not part of the frame. first_open_ms is the process's first
// opening alone, which also pays one-time costs (widget classes, fonts, icons);
// first_open_cpu_ms is the user-interface thread's processor time for it, which a loaded
// machine disturbs far less than the wall time; first_build_ms the part of it until the
// dialog is built and shown (the rest is polish, layout and the first paint). A process
// has one first opening: run one benchmark at a time (--benchmark_filter) for these.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <ctime>
#include <memory>
#include <optional>

#include "data/cloud.h"
#include "data/store.h"
#include "support/config_door.h"
#include "ui/app_root/page_factory.h"
#include "ui/bench_store.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/first_frame_watch.h"
#include "ui/shell/app_shell.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {

OdrixStore& signedInStore() {
  static QTemporaryDir dir;
  static std::unique_ptr<OdrixStore> store = [] {
    benchApp();
    auto s = QCoro::waitFor(OdrixStore::open(dir.path()));
    AppConfig& c = fixtureConfig(*s);
    c.cloudEnabled = true;
    c.cloudToken = "bench-token";
    c.cloudId = "AAAA-2222";
    c.cloudAccount = "alice";
    c.nickname = "跑步的猫";
    c.bio = "每天走一万步";
    c.intro = "周末去爬山，工作日骑车上班。";
    c.statusMode = 2;
    c.statusText = "专注工作中";
    c.dataOwnerId = "AAAA-2222";
    return s;
  }();
  return *store;
}

QCoro::Task<void> openDialog(QWidget* over, OdrixStore& store, std::optional<bool>* result) {
  const QPointer<QWidget> context(over);
  *result = co_await showProfileDialog(context, nullptr, store);
}

// The process's first opening: its wall and processor time, kept by each benchmark.
struct FirstOpen {
  double ms = -1, cpuMs = -1, buildMs = -1;
};

void openUntilFirstFrame(benchmark::State& state, QWidget& window, FirstOpen& first) {
  OdrixStore& store = signedInStore();
  DialogPaintWatch watch;
  qApp->installEventFilter(&watch);
  for (auto _ : state) {
    std::optional<bool> result;
    watch.arm();
    QElapsedTimer clock;
    clock.start();
    openDialog(&window, store, &result);
    const double buildMs = clock.nsecsElapsed() / 1e6;
    while (!watch.framed) QCoreApplication::processEvents();
    state.SetIterationTime(watch.ms / 1e3);
    if (first.ms < 0) {
      first.ms = watch.ms;
      first.cpuMs = watch.cpuMs;
      first.buildMs = buildMs;
    }
    state.PauseTiming();
    for (QWidget* d : DialogHost::openDialogs(&window))
      if (auto* frame = qobject_cast<SafeAlertDialog*>(d)) frame->closeWith(false);
    while (!result) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  qApp->removeEventFilter(&watch);
  state.counters["first_open_ms"] = first.ms;
  state.counters["first_open_cpu_ms"] = first.cpuMs;
  state.counters["first_build_ms"] = first.buildMs;
}

void BM_ProfileDialogFirstFrame(benchmark::State& state) {
  signedInStore();
  CloudApi::setEndpointForTesting({.base = QUrl(QStringLiteral("http://127.0.0.1:9"))});
  QWidget window;
  window.resize(900, 720);
  window.show();
  QCoreApplication::processEvents();
  static FirstOpen first;
  openUntilFirstFrame(state, window, first);
  CloudApi::resetEndpoint();
}
BENCHMARK(BM_ProfileDialogFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// A bare window whose first frame drew one line of Chinese text, as any first window does:
// the font system has started (its configuration read, the regular face open), nothing
// more. Against BM_ProfileDialogFirstFrame it tells the font system's start from the
// dialog's own first-time work.
void BM_ProfileDialogAfterOneLine(benchmark::State& state) {
  signedInStore();
  CloudApi::setEndpointForTesting({.base = QUrl(QStringLiteral("http://127.0.0.1:9"))});
  QWidget window;
  window.resize(900, 720);
  auto* line = new QLabel(QStringLiteral("今天"), &window);
  line->move(8, 8);
  window.show();
  while (!line->isVisible()) QCoreApplication::processEvents();
  window.repaint();
  static FirstOpen first;
  openUntilFirstFrame(state, window, first);
  CloudApi::resetEndpoint();
}
BENCHMARK(BM_ProfileDialogAfterOneLine)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ProfileDialogOverTheShell(benchmark::State& state) {
  ShellArgs args;
  args.buildPage = &buildPage;
  args.store = &signedInStore();
  CloudApi::setEndpointForTesting({.base = QUrl(QStringLiteral("http://127.0.0.1:9"))});
  AppShell shell(args);
  shell.resize(1100, 720);
  shell.show();
  QCoreApplication::processEvents();
  static FirstOpen first;
  openUntilFirstFrame(state, shell, first);
  CloudApi::resetEndpoint();
}
BENCHMARK(BM_ProfileDialogOverTheShell)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
