// Opening the profile dialog of a signed-in account: from the call until the first frame of
// the dialog has been painted. The opening refresh goes to a closed loopback port, so the
// network answers nothing while the frame is measured. first_open_ms is the process's first
// opening alone, which also pays one-time costs (widget classes, fonts, icons).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "ui/bench_store.h"
#include "data/cloud.h"
#include "data/store.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {

// Notes the first paint of any widget of the dialog.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->findChild<ProfileDialog*>())
      painted = true;
    return false;
  }
};

OdrixStore& signedInStore() {
  static QTemporaryDir dir;
  static std::unique_ptr<OdrixStore> store = [] {
    benchApp();
    auto s = QCoro::waitFor(OdrixStore::open(dir.path()));
    AppConfig& c = s->config;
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

void BM_ProfileDialogFirstFrame(benchmark::State& state) {
  OdrixStore& store = signedInStore();
  CloudApi::setEndpointForTesting({.base = QUrl(QStringLiteral("http://127.0.0.1:9"))});
  QWidget window;
  window.resize(900, 720);
  window.show();
  QCoreApplication::processEvents();
  PaintWatch watch;
  qApp->installEventFilter(&watch);
  static double firstOpenMs = -1;
  for (auto _ : state) {
    watch.painted = false;
    std::optional<bool> result;
    QElapsedTimer clock;
    clock.start();
    openDialog(&window, store, &result);
    while (!watch.painted) QCoreApplication::processEvents();
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (firstOpenMs < 0) firstOpenMs = clock.nsecsElapsed() / 1e6;
    state.PauseTiming();
    for (QWidget* d : DialogHost::openDialogs(&window))
      if (auto* frame = qobject_cast<SafeAlertDialog*>(d)) frame->closeWith(false);
    while (!result) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  qApp->removeEventFilter(&watch);
  state.counters["first_open_ms"] = firstOpenMs;
  CloudApi::resetEndpoint();
}
BENCHMARK(BM_ProfileDialogFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
