// Shared by the theme change tests: a store with one day recorded, the shell built on a
// given page in a given theme, and the pages it is tried on.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include "data/store.h"
#include "support/run_task.h"
#include "theme/theme.h"
#include "ui/app_root/page_factory.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/widgets/widget_test_app.h"

namespace themeswitch {

using namespace std::chrono;

// Gives each parameterised test a private store in a temporary directory, with its clock frozen,
// and builds a shell on the page named by the test parameter. SetUp fills the store before a test
// body runs; a body then calls show to make a theme current and makeShell to build a page under
// it.
class ThemeSwitch : public ::testing::TestWithParam<NavSection> {
 protected:
  void SetUp() override {
    ensureWidgetApp();
    OdrixStore::Options options;
    // Two hours before 15:00 is 13:00 in the same zone, so the ingested activity falls on the
    // clock's own day.
    const auto now = system_clock::time_point(
        milliseconds(QDateTime(QDate(2025, 3, 16), QTime(15, 0), QTimeZone("Asia/Shanghai"))
                         .toMSecsSinceEpoch()));
    options.clock = [now] { return now; };
    auto opened = runTask(OdrixStore::open(_dir.path(), options));
    // A failed open ends SetUp here, before the result is dereferenced.
    ASSERT_TRUE(opened.ok()) << opened.what();
    _store = std::move(*opened.value);
    IngestExtras extras;
    extras.at = now - hours(2);
    extras.clicks = 40;
    _store->ingest(5000, 5000 * 400 / 2.54, extras);
    shellCloudHooks() = placeholderCloudHooks();
  }

  static void show(const AppTheme& theme) {
    ThemeBus::instance().setColors(theme.colors);
    installAppTheme(theme);
  }

  std::unique_ptr<AppShell> makeShell(ThemeMode mode) {
    ShellArgs args;
    args.buildPage = &buildPage;
    // The shell gets a raw pointer, so it must be destroyed before the fixture's store.
    args.store = _store.get();
    args.themeMode = mode;
    args.initialSection = GetParam();
    auto shell = std::make_unique<AppShell>(args);
    shell->resize(1100, 720);
    shell->show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return shell;
  }

  // Declared before the store so that it is destroyed after it: the store goes first, then its
  // directory.
  QTemporaryDir _dir;
  std::unique_ptr<OdrixStore> _store;
};

// The pages a change is tried on.
inline auto shownPages() {
  return ::testing::Values(NavSection::overview, NavSection::journey, NavSection::history,
                           NavSection::weekly, NavSection::hours, NavSection::inputStats,
                           NavSection::calibrate, NavSection::settings, NavSection::about);
}

}  // namespace themeswitch
