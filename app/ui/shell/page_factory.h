// The one place the shell's content column builds the page of a section. Each later page
// replaces its own case in page_factory.cpp; until then a placeholder names the section.
//
// A page is a QWidget with a refresh() that re-reads the store and updates its existing
// children (the shell calls it at every rebuild while the section stays); the factory
// wraps it in a ShellPage. Pages own nothing they are given.
#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/shell/shell_args.h"

struct PageContext {
  OdrixStore* store = nullptr;
  OdrixEngine* engine = nullptr;  // may be null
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

struct ShellPage {
  QWidget* widget = nullptr;
  std::function<void()> refresh;                        // a rebuild of the shown page
  std::function<void(int)> setGoalHitCount;             // the overview page only
  std::function<void(ThemeMode, AppPalette)> setTheme;  // the settings page only
};

ShellPage buildPage(NavSection section, const PageContext& context, QWidget* parent);
