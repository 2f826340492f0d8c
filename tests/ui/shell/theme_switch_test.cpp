// A theme change while a page is shown: every text on it takes the new colours at once,
// just as the page built afresh in that theme shows them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimeZone>

#include "data/store.h"
#include "support/run_task.h"
#include "theme/theme.h"
#include "ui/app_root/page_factory.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/widgets/widget_test_app.h"

namespace {

using namespace std::chrono;

struct Ink {
  QString what;
  QColor color;
};

// What a person reads: every shown label and text field, with the colour it is drawn in.
std::vector<Ink> inks(QWidget* root) {
  std::vector<Ink> out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty()) continue;
      label->grab();  // some labels take their colour as they paint
      out.push_back({label->text(), label->palette().color(label->foregroundRole())});
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      out.push_back({edit->text(), edit->palette().color(QPalette::Text)});
    }
  }
  return out;
}

class ThemeSwitch : public ::testing::TestWithParam<NavSection> {
 protected:
  void SetUp() override {
    ensureWidgetApp();
    OdrixStore::Options options;
    const auto now = system_clock::time_point(
        milliseconds(QDateTime(QDate(2025, 3, 16), QTime(15, 0), QTimeZone("Asia/Shanghai"))
                         .toMSecsSinceEpoch()));
    options.clock = [now] { return now; };
    auto opened = runTask(OdrixStore::open(_dir.path(), options));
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
    args.store = _store.get();
    args.themeMode = mode;
    args.initialSection = GetParam();
    auto shell = std::make_unique<AppShell>(args);
    shell->resize(1100, 720);
    shell->show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return shell;
  }

  QTemporaryDir _dir;
  std::unique_ptr<OdrixStore> _store;
};

TEST_P(ThemeSwitch, EveryTextTakesTheNewColoursWhileThePageIsShown) {
  for (AppBrightness from : {AppBrightness::light, AppBrightness::dark}) {
    const AppBrightness to =
        from == AppBrightness::light ? AppBrightness::dark : AppBrightness::light;
    const AppTheme before = buildTheme(from, false, AppPalette::classic);
    const AppTheme after = buildTheme(to, false, AppPalette::classic);
    const auto modeOf = [](AppBrightness b) {
      return b == AppBrightness::dark ? ThemeMode::dark : ThemeMode::light;
    };

    show(before);
    auto switched = makeShell(modeOf(from));
    // The change as the program runs it: animated frames, then the theme installed.
    qint64 clock = 0;
    ThemeAnimator animator;
    animator.setClock([&clock] { return clock; });
    animator.setTarget(before);
    animator.setTarget(after);
    for (clock = 0; animator.step(); clock += 16) QCoreApplication::processEvents();
    switched->setThemeMode(modeOf(to));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const std::vector<Ink> seen = inks(switched.get());
    switched.reset();

    auto fresh = makeShell(modeOf(to));
    const std::vector<Ink> expected = inks(fresh.get());
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].color.name(QColor::HexArgb), expected[i].color.name(QColor::HexArgb))
          << "\"" << seen[i].what.toStdString() << "\" after switching to "
          << (to == AppBrightness::dark ? "dark" : "light");
    }
  }
}

// The scroll areas whose content paints a background other than the colour the root paints
// behind the page now: a content either lets it through or fills with that very colour.
std::vector<std::string> strayFills(QWidget* root) {
  std::vector<std::string> out;
  const QColor bg = roleColor(appColors().bg);
  for (QScrollArea* scroll : root->findChildren<QScrollArea*>()) {
    QWidget* content = scroll->widget();
    if (!content || !content->autoFillBackground()) continue;
    const QColor fill = content->palette().color(content->backgroundRole());
    if (fill != bg)
      out.push_back(scroll->objectName().toStdString() + " " + content->metaObject()->className() +
                    " fills " + fill.name().toStdString() + " over " + bg.name().toStdString());
  }
  return out;
}

// In each colour set, and on every frame of a live change to the next one, no page scroll's
// content covers the page's background with another palette's colour.
TEST_P(ThemeSwitch, NoScrollContentFillsWithAnotherThemesColour) {
  const AppTheme sets[] = {buildTheme(AppBrightness::light, false, AppPalette::classic),
                           buildTheme(AppBrightness::dark, false, AppPalette::classic),
                           buildTheme(AppBrightness::light, false, AppPalette::green),
                           buildTheme(AppBrightness::dark, false, AppPalette::green)};
  for (size_t i = 0; i < std::size(sets); ++i) {
    const AppTheme& from = sets[i];
    const AppTheme& to = sets[(i + 1) % std::size(sets)];
    const auto modeOf = [](const AppTheme& t) {
      return t.brightness == AppBrightness::dark ? ThemeMode::dark : ThemeMode::light;
    };
    show(from);
    auto shell = makeShell(modeOf(from));
    shell->grab();  // what a page builds after its first frame
    QCoreApplication::processEvents();
    EXPECT_EQ(strayFills(shell.get()), std::vector<std::string>{}) << "set " << i;

    qint64 clock = 0;
    ThemeAnimator animator;
    animator.setClock([&clock] { return clock; });
    animator.setTarget(from);
    animator.setTarget(to);
    bool running = true;
    for (clock = 0; running; clock += 16) {
      running = animator.step();
      QCoreApplication::processEvents();
      EXPECT_EQ(strayFills(shell.get()), std::vector<std::string>{})
          << "set " << i << " at " << clock << " ms of the change";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, ThemeSwitch,
                         ::testing::Values(NavSection::overview, NavSection::journey,
                                           NavSection::history, NavSection::weekly,
                                           NavSection::hours, NavSection::inputStats,
                                           NavSection::calibrate, NavSection::settings,
                                           NavSection::about));

}  // namespace
