// What the application root hands the main window shell, and what the shell hands the page
// of a section: the borrowed store and engine, the theme inputs, the account dialogs and
// the callbacks into the application state. Below every screen, so the shell, the pages
// and the root share it without including one another.
#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

#include "core/lifetime.h"
#include "data/cloud.h"
#include "data/owner.h"
#include "state/app_dialogs.h"
#include "state/nav_section.h"
#include "theme/theme.h"

class OdrixStore;
class OdrixEngine;
class QObject;
class QWidget;

// Hears whether the main window is shown (false while it is hidden or minimised): calls
// onChange for as long as receiver lives, and answers whether it is shown now.
using VisibilityWatch =
    std::function<bool(QObject* receiver, std::function<void(bool shown)> onChange)>;

// What the page of a section is built from. Pages own nothing they are given.
struct PageContext {
  OdrixStore* store = nullptr;
  OdrixEngine* engine = nullptr;  // may be null
  Guarded<AppDialogs> dialogs{};  // the account dialogs; null: none are shown
  ThemeMode themeMode = ThemeMode::light;
  AppPalette palette = AppPalette::classic;
  int goalHitCount = 0;
  std::function<void(ThemeMode)> onSetThemeMode;
  std::function<void(AppPalette)> onSetPalette;
  // Calibration (as its profile-saved callback), the leaderboard and settings (for what
  // changes the store beyond one setting: an account, a folder, restored or pruned
  // records): rebuilds the shell, then runs the application's handling. A setting itself
  // goes through the store's setter, which the application listens to.
  std::function<void()> onChanged;
  // The overview page's chart range: stores the number of days (the application saves it)
  // and rebuilds the shell.
  std::function<void(int days)> onRange;
  std::function<QCoro::Task<ResendResult>()> onResendAllDays;
  std::function<QCoro::Task<std::optional<ReconcileReport>>()> onReconcile;
  std::function<void()> onRestartOnboarding;
  VisibilityWatch watchVisibility;  // the friends page pauses while the window is hidden
};

// A built page: a QWidget with a refresh() that re-reads the store and updates its existing
// children (the shell calls it at every rebuild while the section stays).
struct ShellPage {
  QWidget* widget = nullptr;
  std::function<void()> refresh;                        // a rebuild of the shown page
  std::function<void(int)> setGoalHitCount;             // the overview page only
  std::function<void(ThemeMode, AppPalette)> setTheme;  // the settings page only
};

// Builds the page of a section (the root's page factory, ui/app_root/page_factory.h).
using PageBuilder =
    std::function<ShellPage(NavSection section, const PageContext& context, QWidget* parent)>;

struct ShellArgs {
  OdrixStore* store = nullptr;    // borrowed; never null once the shell shows
  OdrixEngine* engine = nullptr;  // borrowed; null in a run without the engine library
  Guarded<AppDialogs> dialogs{};  // the account dialogs; null: the account card opens none
  PageBuilder buildPage{};        // unset: every section shows a placeholder naming it
  ThemeMode themeMode = ThemeMode::light;
  AppPalette palette = AppPalette::classic;
  std::function<void()> onToggleTheme{};
  std::function<void(ThemeMode)> onSetThemeMode{};
  std::function<void(AppPalette)> onSetPalette{};
  std::function<void()> onConfigChanged{};
  std::function<void()> onRestartOnboarding{};
  std::function<QCoro::Task<ResendResult>()> onResendAllDays{};
  std::function<QCoro::Task<std::optional<ReconcileReport>>()> onReconcile{};
  VisibilityWatch watchVisibility{};  // unset: always shown
  NavSection initialSection = NavSection::overview;
  int goalHitCount = 0;
  bool micaEnabled = false;
};
