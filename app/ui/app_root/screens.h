// The screens the root shows that other parts of the program build: the main window
// shell, the consent page and the onboarding. Each is made here and only here, so the
// real page replaces its stand-in in one place.
#pragma once

#include <QWidget>
#include <functional>

#include "ui/shell/shell_args.h"

class OdrixStore;

// The shell as the root uses it: the widget, its rebuild and the goal counter.
struct ShellScreen {
  QWidget* widget = nullptr;
  std::function<void()> refresh{};
  std::function<void(int)> setGoalHitCount{};
};

ShellScreen makeShellScreen(ShellArgs args, QWidget* parent);
QWidget* makeConsentScreen(std::function<void()> onAgree, std::function<void()> onRefuse,
                           QWidget* parent);
QWidget* makeOnboardingScreen(OdrixStore* store, std::function<void(bool goCalibrate)> onDone,
                              QWidget* parent);
