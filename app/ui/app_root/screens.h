// The screens the root shows that other parts of the program build: the main window
// shell, the consent page and the onboarding, each made here and only here.
#pragma once

#include <QWidget>
#include <functional>

#include "ui/widgets/shell_args.h"

class OdrixStore;

// The shell as the root uses it: the widget, its rebuild and the goal counter.
struct ShellScreen {
  QWidget* widget = nullptr;
  std::function<void()> refresh{};
  std::function<void(int)> setGoalHitCount{};
  // The theme inputs the shell shows in its buttons (the mode, the palette, the backdrop).
  std::function<void(ThemeMode, AppPalette, bool mica)> setTheme{};
};

ShellScreen makeShellScreen(ShellArgs args, QWidget* parent);
QWidget* makeConsentScreen(std::function<void()> onAgree, std::function<void()> onRefuse,
                           QWidget* parent);
QWidget* makeOnboardingScreen(OdrixStore* store, std::function<void(bool goCalibrate)> onDone,
                              QWidget* parent);
