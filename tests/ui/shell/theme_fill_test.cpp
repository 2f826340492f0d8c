// A theme change while a page is shown: no scroll area's content keeps painting the
// background of the theme before.
#include <QScrollArea>

#include "ui/shell/theme_switch_fixture.h"

namespace {

using themeswitch::ThemeSwitch;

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

INSTANTIATE_TEST_SUITE_P(Pages, ThemeSwitch, themeswitch::shownPages());

}  // namespace
