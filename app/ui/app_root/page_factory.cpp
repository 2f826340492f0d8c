#include "ui/app_root/page_factory.h"

#include "ui/about/about_page.h"
#include "ui/calibration/calibration_page.h"
#include "ui/cloud/friends_page.h"
#include "ui/cloud/leaderboard_page.h"
#include "ui/pages/history_page.h"
#include "ui/pages/hours_page.h"
#include "ui/pages/input_stats_page.h"
#include "ui/pages/journey_page.h"
#include "ui/pages/overview_page.h"
#include "ui/pages/weekly_report_page.h"
#include "ui/settings/settings_page.h"
#include "ui/shell/nav_entries.h"
#include "ui/shell/placeholder_page.h"

namespace {
ShellPage placeholder(NavSection section, QWidget* parent) {
  auto* page = new PlaceholderPage(navLabel(section), parent);
  return {page, [page] { page->refresh(); }, {}, {}};
}
}  // namespace

ShellPage buildPage(NavSection section, const PageContext& context, QWidget* parent) {
  switch (section) {
    case NavSection::settings: {
      SettingsActions actions{context.onSetThemeMode, context.onSetPalette,
                              context.onChanged,      context.onResendAllDays,
                              context.onReconcile,    context.onRestartOnboarding};
      auto* page = new SettingsPage(context.store, context.themeMode, context.palette,
                                    std::move(actions), parent);
      page->setDialogs(context.dialogs);
      return {page,
              [page] { page->refresh(); },
              {},
              [page](ThemeMode mode, AppPalette palette) { page->setThemeInputs(mode, palette); }};
    }
    case NavSection::calibrate: {
      auto* page = new CalibrationPage(context.store, context.engine, context.onChanged, parent);
      return {page, [page] { page->refresh(); }, {}, {}};
    }
    case NavSection::about: {
      auto* page = new AboutPage(context.store, parent);
      return {page, [page] { page->refresh(); }, {}, {}};
    }
    case NavSection::overview: {
      auto* page = new OverviewPage(context.store, context.engine, context.onRange,
                                    context.goalHitCount, parent);
      return {page, [page] { page->refresh(); }, [page](int n) { page->setGoalHitCount(n); }, {}};
    }
    case NavSection::journey: {
      auto* page = new JourneyPage(context.store, context.engine, parent);
      return {page, [page] { page->refresh(); }, {}, {}};
    }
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
      auto* page = new InputStatsPage(context.store, parent);
      return {page, [page] { page->refresh(); }, {}, {}};
    }
    case NavSection::leaderboard: {
      auto* page = new LeaderboardPage(context.store, context.engine, parent);
      page->setDialogs(context.dialogs);
      return {page, [page] { page->refresh(); }, {}, {}};
    }
    case NavSection::friends: {
      FriendsPageOptions options;
      options.engine = context.engine;
      options.watchVisibility = context.watchVisibility;
      auto* page = new FriendsPage(context.store, std::move(options), parent);
      return {page, [page] { page->refresh(); }, {}, {}};
    }
  }
  return placeholder(section, parent);
}
