/*
 * Turns a section into a page widget plus the callbacks that drive it. Four sections get a page
 * over the context's store; the others get a placeholder titled through navLabel. Each branch
 * wraps the page's own refresh() in a closure, because the QWidget pointer in ShellPage no longer
 * knows the concrete type.
 */
#include "ui/shell/page_factory.h"

#include "ui/pages/history_page.h"
#include "ui/pages/hours_page.h"
#include "ui/pages/input_stats_page.h"
#include "ui/pages/weekly_report_page.h"
#include "ui/shell/nav_entries.h"
#include "ui/shell/placeholder_page.h"

namespace {
ShellPage placeholder(NavSection section, QWidget* parent) {
  auto* page = new PlaceholderPage(navLabel(section), parent);
  // The closure holds a bare pointer, so it may run only while the widget lives. The two empty
  // functions are setGoalHitCount and setTheme: calling an empty std::function throws, so test
  // them first.
  return {page, [page] { page->refresh(); }, {}, {}};
}
}  // namespace

ShellPage buildPage(NavSection section, const PageContext& context, QWidget* parent) {
  switch (section) {
    case NavSection::history: {
      auto* page = new HistoryPage(context.store, parent);
      return {page, [page] { page->refresh(); }, {}, {}};
    }
    case NavSection::weekly: {
      auto* page = new WeeklyReportPage(context.store, /*embedded=*/true, parent);
      return {page, [page] { page->refresh(); }, {}, {}};
    }
    case NavSection::hours: {
      auto* page = new HoursPage(context.store, parent);
      return {page, [page] { page->refresh(); }, {}, {}};
    }
    case NavSection::inputStats: {
      auto* page = new InputStatsPage(context.store, context.onChanged, parent);
      return {page, [page] { page->refresh(); }, {}, {}};
    }
    case NavSection::overview:     // OverviewPage(store, engine, onRange, goalHitCount)
    case NavSection::journey:      // JourneyPage(store, engine)
    case NavSection::leaderboard:  // LeaderboardPage(store)
    case NavSection::friends:      // FriendsPage(store)
    case NavSection::calibrate:    // CalibrationPage(store, engine, onChanged)
    case NavSection::settings:     // SettingsPage(store, themeMode, palette, onSetThemeMode,
                                   //   onSetPalette, onChanged, onResendAllDays, onReconcile,
                                   //   onRestartOnboarding)
    case NavSection::about:        // AboutPage(store)
      return placeholder(section, parent);
  }
  // Reached only by a value that matches no case. Without a default, a compiler that checks enum
  // switches can report a section added without one.
  return placeholder(section, parent);
}
