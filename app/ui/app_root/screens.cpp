#include "ui/app_root/screens.h"

#include "ui/first_run/onboarding_page.h"
#include "ui/first_run/privacy_gate_page.h"
#include "ui/shell/app_shell.h"

ShellScreen makeShellScreen(ShellArgs args, QWidget* parent) {
  auto* shell = new AppShell(std::move(args), parent);
  return {shell, [shell] { shell->refresh(); }, [shell](int n) { shell->setGoalHitCount(n); },
          [shell](ThemeMode mode, AppPalette palette, bool mica) {
            shell->setThemeMode(mode);
            shell->setPalette(palette);
            shell->setMicaEnabled(mica);
          }};
}

QWidget* makeConsentScreen(std::function<void()> onAgree, std::function<void()> onRefuse,
                           QWidget* parent) {
  return new PrivacyGatePage(std::move(onAgree), std::move(onRefuse), parent);
}

QWidget* makeOnboardingScreen(OdrixStore* store, std::function<void(bool goCalibrate)> onDone,
                              QWidget* parent) {
  return new OnboardingPage(store, std::move(onDone), parent);
}
