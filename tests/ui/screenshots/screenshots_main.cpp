// Renders the registered screens from a fixture data folder in the four colour sets.
//   nimbrel_screenshots [--out DIR] [--list] [screen ...]
#include <QAbstractAnimation>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantAnimation>
#include <cstdio>
#include <random>

#include "data/store.h"
#include "screen_registry.h"
#include "support/config_door.h"
#include "theme/theme.h"
#include "ui/qt_translations.h"
#include "ui/widgets/grow_bar.h"
#include "ui/widgets/line_breaks.h"
#include "ui/widgets/widget_clock.h"

// Gathers the screens that static registrations add before main runs, then builds each chosen one
// in the wanted colour sets and writes it as a PNG. One store, filled once with generated days at
// a fixed time, serves all screens in turn, so a configuration change made by one screen reaches
// the next unless it is put back. The list is a function-local static because registrations in
// different source files run in no fixed order; the first call creates it.
std::vector<ScreenEntry>& screenRegistry() {
  static std::vector<ScreenEntry> entries;
  return entries;
}

namespace {

using namespace std::chrono;

// The fixed "now" of every screenshot: a Sunday afternoon, so the weekly banner can show.
system_clock::time_point fixtureNow() {
  std::tm tm{};
  tm.tm_year = 2025 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 16;
  tm.tm_hour = 15;
  tm.tm_min = 20;
  // -1 lets mktime work out daylight saving itself, so the result is 15:20 local time in any zone.
  tm.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&tm));
}

// 120 days of varied records: quiet and busy days, a best day, weekends, some empty days,
// clicks, wheel and keys, spread over the hours of a working day.
void fillFixture(OdrixStore& store) {
  // A constant seed repeats the same days on each run, so two sets of images can be compared.
  std::mt19937 rng(20250316);
  std::uniform_real_distribution<double> u(0, 1);
  const auto now = fixtureNow();
  for (int back = 119; back >= 0; --back) {
    // 15:20 minus 15 hours is 00:20, so the sample for hour 9 below lands at 09:40.
    const auto dayStart = now - hours(24 * back) - hours(15);
    // Leaves out 5, 22, 39, 56, 73, 90 and 107 days back: 7 gaps, 113 days with records.
    const bool empty = back % 17 == 5;
    if (empty) continue;
    // Scales run from 0.4 to 1.6, but from 2.9 to 4.1 for the day 23 back, which makes it stand
    // out.
    const double dayScale = 0.4 + 1.2 * u(rng) + (back == 23 ? 2.5 : 0);
    for (int h = 7; h < 24; ++h) {
      if (back == 0 && h > 15) break;
      const double busy = (h >= 9 && h <= 11) || (h >= 14 && h <= 17) ? 1.0 : 0.25;
      // At scale 1 a busy hour gives 400 to 2000 cm and a quiet one a quarter of that.
      const double cm = dayScale * busy * (400 + 1600 * u(rng));
      IngestExtras extras;
      extras.at = dayStart + hours(h) + minutes(20);
      extras.clicks = int64_t(cm / 6);
      extras.wheel = cm / 40;
      extras.keys = KeyCounts{
          {"A", int64_t(cm / 30)}, {"空格", int64_t(cm / 20)}, {"回车", int64_t(cm / 90)}};
      // The second argument is 400 for each inch travelled: 2.54 cm gives 400.
      store.ingest(cm, cm * 400 / 2.54, extras);
    }
  }
  fixtureConfig(store).goalCm = 300000;
  fixtureConfig(store).nickname = "小明";
  fixtureConfig(store).cloudId = "a1b2c3";
}

// Repeats three times because a fired delay or a finished animation can start another one, which
// only the next round finds.
void finishAnimations(QWidget* root) {
  for (int round = 0; round < 3; ++round) {
    for (GrowBar* bar : root->findChildren<GrowBar*>()) bar->fireDelay();
    for (QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>()) {
      if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->totalDuration());
    }
    QCoreApplication::processEvents();
  }
}

QString paletteName(AppPalette p) { return p == AppPalette::green ? "green" : "classic"; }

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed; a value
  // already set wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  installFontFallbacks();
  line_breaks::installParagraphBreaking();
  installQtChineseTranslations();
  QStringList args = app.arguments().mid(1);
  QString out = QStringLiteral("build/screenshots");
  QStringList wanted;
  bool list = false;
  bool onlyFirst = false;  // one colour set (classic light), expanded only
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--out" && i + 1 < args.size())
      out = args[++i];
    else if (args[i] == "--list")
      list = true;
    else if (args[i] == "--only-first")
      onlyFirst = true;
    else
      wanted << args[i];
  }
  if (list) {
    for (const auto& e : screenRegistry()) std::printf("%s\n", qPrintable(e.name));
    return 0;
  }
  QDir().mkpath(out);
  QTemporaryDir data;
  // Widgets and store read separate clocks; both get the same time so that they agree on what
  // today is.
  WidgetClock::setOverride(fixtureNow);
  OdrixStore::Options options;
  options.clock = fixtureNow;
  std::unique_ptr<OdrixStore> store = QCoro::waitFor(OdrixStore::open(data.path(), options));
  fillFixture(*store);

  int failures = 0;
  for (const ScreenEntry& entry : screenRegistry()) {
    if (!wanted.isEmpty() && !wanted.contains(entry.name)) continue;
    for (AppPalette palette : {AppPalette::classic, AppPalette::green}) {
      for (AppBrightness b : {AppBrightness::light, AppBrightness::dark}) {
        // 0 is the plain shot, 1 the collapsed sidebar, 2 the minimum window. A dialog entry thus
        // gives 4 colour sets × 2 sizes = 8 files.
        for (int variant : {0, 1, 2}) {
          const bool collapsed = variant == 1;
          const bool minimum = variant == 2;
          if (collapsed && !entry.collapsible) continue;
          if (minimum && !entry.dialog) continue;
          if (onlyFirst &&
              (collapsed || minimum || palette != AppPalette::classic || b != AppBrightness::light))
            continue;
          // The theme is installed before the factory runs because some screens read appColors()
          // while they build.
          const AppTheme theme = buildTheme(b, false, palette);
          ThemeBus::instance().setBrightness(b);
          ThemeBus::instance().setColors(theme.colors);
          installAppTheme(theme);
          app.setFont(appFont(13));
          ScreenContext ctx{store.get(), palette, b, collapsed, entry.name};
          QWidget* w = entry.make(ctx);
          if (!w) {
            ++failures;
            continue;
          }
          w->setAttribute(Qt::WA_DontShowOnScreen);
          w->setAutoFillBackground(true);
          // An invalid size such as kOwnSize leaves the widget the size it gave itself.
          if (minimum || entry.size.isValid()) w->resize(minimum ? kMinimumWindow : entry.size);
          w->show();
          // Zero-delay timers queued by the factories, which open dialogs, get their first chance
          // to run here, with the page shown and sized.
          QCoreApplication::processEvents();
          // A page builds what lies below its first frame right after that frame.
          w->grab();
          QCoreApplication::processEvents();
          finishAnimations(w);
          const QString file = QStringLiteral("%1/%2-%3-%4%5.png")
                                   .arg(out, entry.name, paletteName(palette),
                                        b == AppBrightness::dark ? "dark" : "light",
                                        collapsed ? "-collapsed"
                                        : minimum ? "-min"
                                                  : "");
          if (!w->grab().save(file))
            ++failures;
          else
            std::printf("%s\n", qPrintable(QDir(file).absolutePath()));
          // Deleted before the next shot, since the destructors put the shared configuration back.
          delete w;
          QCoreApplication::processEvents();
        }
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
