// The overview and journey pages on the fixture's 120 days, on an empty history, and the
// journey with custom destinations.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "data/store.h"
#include "screen_registry.h"
#include "support/config_door.h"
#include "ui/pages/journey_leg_dialog.h"
#include "ui/pages/journey_page.h"
#include "ui/pages/overview_page.h"

namespace {
// Puts the shared fixture's configuration back when the screen goes, for the next screens.
struct RestoreConfig : QObject {
  RestoreConfig(OdrixStore* s, QObject* owner) : store(s), saved(s->config) { setParent(owner); }
  ~RestoreConfig() override { fixtureConfig(*store) = saved; }
  OdrixStore* store;
  AppConfig saved;
};

// A store with no days, at the fixture's time.
OdrixStore* emptyStore(const OdrixStore& fixture) {
  static QTemporaryDir dir;
  static std::unique_ptr<OdrixStore> store;
  if (!store) {
    OdrixStore::Options options;
    options.clock = [t = fixture.now()] { return t; };
    store = QCoro::waitFor(OdrixStore::open(dir.path(), options));
    fixtureConfig(*store).goalCm = fixture.config.goalCm;
  }
  return store.get();
}

NIMBREL_SCREEN("overview", QSize(1100, 900), [](ScreenContext& ctx) -> QWidget* {
  return new OverviewPage(ctx.store, nullptr, {}, 0);
});
NIMBREL_SCREEN("overview-narrow", QSize(700, 1250), [](ScreenContext& ctx) -> QWidget* {
  auto* w = new OverviewPage(ctx.store, nullptr, {}, 0);
  new RestoreConfig(ctx.store, w);
  fixtureConfig(*ctx.store).rangeDays = 30;
  w->refresh();
  return w;
});
NIMBREL_SCREEN("overview-empty", QSize(1100, 900), [](ScreenContext& ctx) -> QWidget* {
  return new OverviewPage(emptyStore(*ctx.store), nullptr, {}, 0);
});
NIMBREL_SCREEN("journey", QSize(1000, 720),
               [](ScreenContext& ctx) -> QWidget* { return new JourneyPage(ctx.store, nullptr); });
NIMBREL_DIALOG_SCREEN("journey-custom", [](ScreenContext& ctx) -> QWidget* {
  auto* w = new JourneyPage(ctx.store, nullptr);
  new RestoreConfig(ctx.store, w);
  fixtureConfig(*ctx.store).customLegs = {
      CustomLeg{.id = "c_1", .name = "北京→上海", .km = 1068},
      CustomLeg{.id = "c_2", .name = "楼下便利店", .km = 0.2},
      CustomLeg{.id = "c_3", .name = "公司", .km = 12.5},
  };
  w->refresh();
  // The custom-destination dialog over the page, with the three destinations listed.
  QTimer::singleShot(0, w, [w] {
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("自定义目的地")) b->click();
  });
  return w;
});
// The custom-destination dialog over the page, with its list and an error line: it grows
// to show the line, with no scroll bar over the fields.
NIMBREL_DIALOG_SCREEN("journey-custom-error", [](ScreenContext& ctx) -> QWidget* {
  auto* w = new JourneyPage(ctx.store, nullptr);
  new RestoreConfig(ctx.store, w);
  fixtureConfig(*ctx.store).customLegs = {CustomLeg{.id = "c_1", .name = "北京→上海", .km = 1068},
                                          CustomLeg{.id = "c_2", .name = "公司", .km = 12.5}};
  w->refresh();
  QTimer::singleShot(0, w, [w] {
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("自定义目的地")) b->click();
    QCoreApplication::processEvents();
    if (auto* dialog = w->findChild<CustomLegDialog*>()) {
      dialog->fromField()->setText(QStringLiteral("北京"));
      // No name yet: the error line shows.
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("添加")) b->click();
    }
  });
  return w;
});
NIMBREL_SCREEN("journey-empty", QSize(1000, 720), [](ScreenContext& ctx) -> QWidget* {
  return new JourneyPage(emptyStore(*ctx.store), nullptr);
});
}  // namespace
