// What the application root hands the main window shell: the borrowed store and engine,
// the theme inputs and the callbacks into the application state.
#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

#include "data/cloud.h"
#include "data/owner.h"
#include "state/nav_section.h"
#include "theme/theme.h"

class OdrixStore;
class OdrixEngine;
class QObject;

// Hears whether the main window is shown (false while it is hidden or minimised): calls
// onChange for as long as receiver lives, and answers whether it is shown now.
using VisibilityWatch =
    std::function<bool(QObject* receiver, std::function<void(bool shown)> onChange)>;

struct ShellArgs {
  OdrixStore* store = nullptr;    // borrowed; never null once the shell shows
  OdrixEngine* engine = nullptr;  // borrowed; null in a run without the engine library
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
