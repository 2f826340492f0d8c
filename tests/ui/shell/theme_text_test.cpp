// A theme change while a page is shown: every text on it takes the new colours at once,
// just as the page built afresh in that theme shows them.
#include <QLabel>
#include <QLineEdit>

#include "ui/shell/theme_switch_fixture.h"

namespace {

using themeswitch::ThemeSwitch;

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

INSTANTIATE_TEST_SUITE_P(Pages, ThemeSwitch, themeswitch::shownPages());

}  // namespace
