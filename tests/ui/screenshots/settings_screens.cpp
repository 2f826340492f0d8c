// The settings page: signed out, with the cloud on, with the quick-value input open, and
// each of its dialogs over it.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "data/backup.h"
#include "data/store.h"
#include "screen_registry.h"
#include "support/config_door.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/settings_platform.h"

namespace {

// The page on the fixture store; `setup` adjusts the configuration for this shot only
// (it is put back when the page goes), `then` runs once the page is shown.
QWidget* settingsPage(ScreenContext& ctx, std::function<void(AppConfig&)> setup = {},
                      std::function<void(SettingsPage*)> then = {}) {
  OdrixStore* store = ctx.store;
  // Copied before setup runs, so what comes back later is the configuration as this screen found
  // it.
  const AppConfig saved = store->config;
  if (setup) setup(fixtureConfig(*store));
  // The callbacks are stand-alone answers: pressing a button changes no theme and sends nothing.
  SettingsActions actions;
  actions.setThemeMode = [](ThemeMode) {};
  actions.setPalette = [](AppPalette) {};
  actions.configChanged = [] {};
  actions.resendAllDays = []() -> QCoro::Task<ResendResult> { co_return ResendResult{}; };
  actions.reconcile = []() -> QCoro::Task<std::optional<ReconcileReport>> {
    ReconcileReport report;
    // Eight dates are more than the six the report lists by name, so the shortened form with a
    // total is shown.
    report.localOnly = {"2026-01-03", "2026-01-04", "2026-01-09", "2026-01-10",
                        "2026-01-11", "2026-01-17", "2026-01-18", "2026-02-01"};
    report.cloudOnly = {"2025-12-30"};
    co_return report;
  };
  actions.restartOnboarding = [] {};
  auto* page = new SettingsPage(
      store, ctx.brightness == AppBrightness::dark ? ThemeMode::dark : ThemeMode::light,
      ctx.palette, std::move(actions));
  // Captures the store and the copy by value and leaves the page alone, which is already being
  // destroyed when the signal comes. The platform functions are reset too, because some screens
  // below replace the file and folder choosers. The store has to outlive the page.
  QObject::connect(page, &QObject::destroyed, [store, saved] {
    fixtureConfig(*store) = saved;
    SettingsPlatform::current() = SettingsPlatform::defaults();
  });
  // Runs from the event loop once the page is shown; with the page as context, the call is dropped
  // if the page goes first.
  if (then) QTimer::singleShot(0, page, [page, then] { then(page); });
  return page;
}

// The page builds its lower sections after its first frame: frames are drawn until the
// button is there (at most 5 s).
void press(QWidget* page, const QString& text) {
  // The button is looked for before the first frame is drawn, so one that is already there is
  // pressed without waiting.
  QDeadlineTimer deadline(5000);
  do {
    for (auto* b : page->findChildren<QAbstractButton*>())
      if (b->text() == text || b->accessibleName() == text) {
        // Returns straight after the click, which may change the page's children; only the first
        // match is pressed.
        b->click();
        return;
      }
    // Drawing the page is what makes it build the lower sections; the event loop then gets up to
    // 20 ms to do it.
    page->grab();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  } while (!deadline.hasExpired());
  // Only a message: the shot is still taken, without the dialog, and the exit code does not
  // change.
  std::fprintf(stderr, "no button %s\n", qPrintable(text));
}

// The account and the data owner are the same id because the page shows its cloud block only when
// the two match.
void signedIn(AppConfig& c) {
  c.cloudEnabled = true;
  c.cloudToken = "screenshot-token";
  c.cloudId = "u_1024";
  c.dataOwnerId = "u_1024";
  c.nickname = "晨跑的鼠标";
}

const QSize kWhole(820, 2450);

}  // namespace

NIMBREL_SCREEN("settings", kWhole, [](ScreenContext& ctx) { return settingsPage(ctx); });

NIMBREL_SCREEN("settings-cloud", kWhole, [](ScreenContext& ctx) {
  // Runs before the page is constructed, so the page builds its sections from these values and
  // needs no refresh.
  return settingsPage(ctx, [](AppConfig& c) {
    signedIn(c);
    c.overlayEnabled = true;
    c.quickCpis = {600, 750, 3200};
  });
});

NIMBREL_SCREEN("settings-add-cpi", kWhole, [](ScreenContext& ctx) {
  return settingsPage(
      ctx, [](AppConfig& c) { c.quickCpis = {600}; },
      [](SettingsPage* p) { press(p, QStringLiteral("加一个常用的精度")); });
});

NIMBREL_DIALOG_SCREEN("settings-dialog-restart", [](ScreenContext& ctx) {
  return settingsPage(ctx, {},
                      [](SettingsPage* p) { press(p, QStringLiteral("重新运行首次引导")); });
});

// The press opens the confirmation and nothing answers it, so the shared fixture keeps its days
// for later screens. The clear-all screen below relies on the same.
NIMBREL_DIALOG_SCREEN("settings-dialog-cleanup", [](ScreenContext& ctx) {
  return settingsPage(ctx, {}, [](SettingsPage* p) { press(p, QStringLiteral("保留 7 天")); });
});

NIMBREL_DIALOG_SCREEN("settings-dialog-clear-all", [](ScreenContext& ctx) {
  return settingsPage(ctx, {}, [](SettingsPage* p) { press(p, QStringLiteral("清理全部数据")); });
});

// Needs the signed-in setup, without which the check button is hidden; the report comes from the
// canned reconcile answer.
NIMBREL_DIALOG_SCREEN("settings-dialog-report", [](ScreenContext& ctx) {
  return settingsPage(ctx, signedIn,
                      [](SettingsPage* p) { press(p, QStringLiteral("检查云端是否缺天")); });
});

NIMBREL_DIALOG_SCREEN("settings-dialog-resend", [](ScreenContext& ctx) {
  return settingsPage(ctx, signedIn,
                      [](SettingsPage* p) { press(p, QStringLiteral("重新上传本机记录")); });
});

NIMBREL_DIALOG_SCREEN("settings-dialog-move", [](ScreenContext& ctx) {
  return settingsPage(ctx, {}, [](SettingsPage* p) {
    // Set before the press, because the click calls it. It answers at once with a path, so no
    // system folder dialog opens and waits for a user.
    SettingsPlatform::current().chooseFolder = [](QWidget*,
                                                  QString) -> QCoro::Task<std::optional<QString>> {
      co_return QStringLiteral("D:/便携/Nimbrel数据");
    };
    press(p, QStringLiteral("更改数据位置…"));
  });
});

NIMBREL_DIALOG_SCREEN("settings-dialog-restore-list", [](ScreenContext& ctx) {
  OdrixStore* store = ctx.store;
  // Two backups in the fixture's data folder to choose from.
  if (QCoro::waitFor(listBackups(store->dir())).empty()) {
    QCoro::waitFor(exportBackup(*store));
    QCoro::waitFor(exportBackup(*store));
  }
  return settingsPage(ctx, {}, [](SettingsPage* p) { press(p, QStringLiteral("从备份恢复")); });
});

NIMBREL_DIALOG_SCREEN("settings-dialog-restore", [](ScreenContext& ctx) {
  return settingsPage(ctx, {}, [](SettingsPage* p) {
    SettingsPlatform::current().chooseOpenFile =
        [](QWidget*) -> QCoro::Task<std::optional<QString>> {
      co_return QStringLiteral("/home/user/桌面/nimbrel_backup_2026-03-07_0905.json");
    };
    press(p, QStringLiteral("从文件恢复"));
  });
});

// Built in the other brightness, then switched to this one while shown, as the theme
// button does: every heading, subtitle and banner takes the new colours at once.
NIMBREL_SCREEN("settings-theme-switched", QSize(820, 1400), [](ScreenContext& ctx) {
  const AppBrightness other =
      ctx.brightness == AppBrightness::dark ? AppBrightness::light : AppBrightness::dark;
  const AppTheme before = buildTheme(other, false, ctx.palette);
  const AppTheme after = buildTheme(ctx.brightness, false, ctx.palette);
  // Replaces the theme the main loop has just installed, so the page is built in the other
  // brightness.
  ThemeBus::instance().setColors(before.colors);
  installAppTheme(before);
  return settingsPage(ctx, {}, [before, after](SettingsPage* page) {
    auto* animator = new ThemeAnimator(page);
    // Shared with the animator's clock function, which lives on after this function returns.
    auto clock = std::make_shared<qint64>(0);
    animator->setClock([clock] { return *clock; });
    // The starting theme goes in first; the second target is the one to move to.
    animator->setTarget(before);
    animator->setTarget(after);
    // Time advances by hand, 16 ms a step, so the transition runs to its end without real waiting.
    // Events are handled between steps so that widgets take each change.
    while (animator->step()) {
      *clock += 16;
      QCoreApplication::processEvents();
    }
    page->setThemeInputs(
        after.brightness == AppBrightness::dark ? ThemeMode::dark : ThemeMode::light,
        after.palette);
  });
});
