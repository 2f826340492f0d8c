// Clicks sidebar rows of a shown shell in the order given and prints each click's time to
// its first frame (made, laid out and painted into an image). The store has `years` of
// days for two owners with key labels and no cloud, as in bench/app/click_frames.sh, so
// a page that would compute from local records does so inside the click.
//
//   click_steps YEARS STEP...   e.g. click_steps 10 weekly weekly journey journey
//
// A step is a section's name, or "ahead": the journey and weekly pages painted ahead, as
// the program does a while after start-up (timed and dumped on its own).
//
// Under valgrind --tool=callgrind --collect-atstart=no each click is one dump, named after
// its section and its place in the run.
#include <QApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstring>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(x)
#endif

#include "theme/theme.h"
#include "ui/app_root/page_factory.h"
#include "ui/bench_store.h"
#include "ui/pages/journey_page.h"
#include "ui/pages/weekly_report_page.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/sidebar_button.h"
#include "ui/widgets/line_breaks.h"

namespace {
const char* const kNames[] = {"overview",  "journey",  "leaderboard", "friends",
                              "history",   "weekly",   "hours",       "inputStats",
                              "calibrate", "settings", "about"};
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: click_steps YEARS SECTION...\n");
    return 2;
  }
  benchApp();
  installFontFallbacks();
  line_breaks::installParagraphBreaking();
  std::unique_ptr<OdrixStore> store = openTenYearStore(true, std::atoi(argv[1]));
  ShellArgs args;
  args.buildPage = &buildPage;
  args.store = store.get();
  AppShell shell(args);
  shell.resize(1100, 720);
  shell.show();
  QCoreApplication::processEvents();
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "ahead") == 0) {
      const auto t0 = std::chrono::steady_clock::now();
      CALLGRIND_TOGGLE_COLLECT;
      JourneyPage::paintAhead(store.get(), shell.size(), 1.0);
      WeeklyReportPage::paintAhead(store.get(), shell.size(), 1.0);
      CALLGRIND_TOGGLE_COLLECT;
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      const QByteArray name = "ahead-" + QByteArray::number(i - 1);
      CALLGRIND_DUMP_STATS_AT(name.constData());
      std::printf("%s %.2f ms\n", name.constData(), ms);
      continue;
    }
    int s = -1;
    for (int k = 0; k < int(std::size(kNames)); ++k)
      if (std::strcmp(argv[i], kNames[k]) == 0) s = k;
    if (s < 0) qFatal("no section %s", argv[i]);
    SidebarButton* target = shell.navRow(NavSection(s));
    SidebarButton* away = shell.navRow(
        NavSection(s) == NavSection::overview ? NavSection::history : NavSection::overview);
    if (!target) {
      std::printf("%s: no row\n", argv[i]);
      continue;
    }
    away->click();
    for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
    const auto t0 = std::chrono::steady_clock::now();
    CALLGRIND_TOGGLE_COLLECT;
    target->click();
    QImage frame(shell.size(), QImage::Format_ARGB32_Premultiplied);
    shell.render(&frame);
    CALLGRIND_TOGGLE_COLLECT;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const QByteArray name = QByteArray(argv[i]) + "-" + QByteArray::number(i - 1);
    CALLGRIND_DUMP_STATS_AT(name.constData());
    std::printf("%s %.2f ms\n", name.constData(), ms);
    for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
  }
  return 0;
}
