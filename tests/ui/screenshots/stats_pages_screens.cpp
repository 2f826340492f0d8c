// The hours, history, input statistics and weekly pages on the fixture store and on an
// empty one.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTimer>

#include "data/store.h"
#include "screen_registry.h"
#include "support/config_door.h"
#include "ui/pages/history_page.h"
#include "ui/pages/hours_page.h"
#include "ui/pages/input_stats_page.h"
#include "ui/pages/weekly_report_page.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/widget_clock.h"

namespace {

// One empty data folder for the whole run, at the fixture's time like every other screen;
// the store outlives every screen.
OdrixStore* emptyStore() {
  static QTemporaryDir dir;
  static std::unique_ptr<OdrixStore> store = [] {
    OdrixStore::Options options;
    options.clock = [] { return WidgetClock::now(); };
    return QCoro::waitFor(OdrixStore::open(dir.path(), options));
  }();
  return store.get();
}

OdrixStore* withKeys(OdrixStore* store) {
  fixtureConfig(*store).keyStatsEnabled = true;
  fixtureConfig(*store).cloudEnabled = false;
  return store;
}

NIMBREL_SCREEN("hours", QSize(900, 900),
               [](ScreenContext& ctx) -> QWidget* { return new HoursPage(ctx.store); });
NIMBREL_SCREEN("hours-empty", QSize(900, 600),
               [](ScreenContext&) -> QWidget* { return new HoursPage(emptyStore()); });
NIMBREL_SCREEN("history", QSize(900, 1500),
               [](ScreenContext& ctx) -> QWidget* { return new HistoryPage(ctx.store); });
NIMBREL_SCREEN("history-empty", QSize(700, 1100),
               [](ScreenContext&) -> QWidget* { return new HistoryPage(emptyStore()); });
NIMBREL_DIALOG_SCREEN("history-picker", [](ScreenContext& ctx) -> QWidget* {
  auto* page = new HistoryPage(ctx.store);
  page->selector()->segment(2)->click();
  QTimer::singleShot(0, page->startButton(), [b = page->startButton()] { b->click(); });
  return page;
});
// The picker in a short window, moved from a five-week month to a six-week one: the
// dialog grows to show every week and the summary.
NIMBREL_DIALOG_SCREEN("history-picker-six-weeks", [](ScreenContext& ctx) -> QWidget* {
  auto* page = new HistoryPage(ctx.store);
  page->selector()->segment(2)->click();
  QTimer::singleShot(0, page, [page] {
    page->startButton()->click();
    QCoreApplication::processEvents();
    if (auto* picker = page->findChild<DatePickerDialog*>()) {
      picker->showMonth(2025, 2);
      QCoreApplication::processEvents();
      picker->showMonth(2025, 3);
    }
  });
  return page;
});
NIMBREL_SCREEN("input-stats", QSize(900, 900), [](ScreenContext& ctx) -> QWidget* {
  return new InputStatsPage(withKeys(ctx.store), {});
});
NIMBREL_SCREEN("input-stats-empty", QSize(900, 700), [](ScreenContext&) -> QWidget* {
  fixtureConfig(*emptyStore()).keyStatsEnabled = false;
  return new InputStatsPage(emptyStore(), {});
});
NIMBREL_SCREEN("weekly", QSize(900, 1000), [](ScreenContext& ctx) -> QWidget* {
  fixtureConfig(*ctx.store).cloudEnabled = false;
  return new WeeklyReportPage(ctx.store, true);
});
NIMBREL_SCREEN("weekly-empty", QSize(900, 600),
               [](ScreenContext&) -> QWidget* { return new WeeklyReportPage(emptyStore(), true); });

}  // namespace
