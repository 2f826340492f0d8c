// About: what is recorded, the privacy policy, the account and the first-run guide again.
#pragma once

#include <QCoroTask>

#include "state/app_dialogs.h"
#include "ui/settings/settings_card.h"

class SettingsAboutCard : public SettingsCard {
 public:
  // `configChanged` hears of a changed account, `restartOnboarding` runs the guide again.
  SettingsAboutCard(OdrixStore* store, std::function<void()> refreshPage,
                    std::function<void()> configChanged, std::function<void()> restartOnboarding);

  // The account dialogs the account row opens; none opens nothing.
  void setDialogs(Guarded<AppDialogs> dialogs) { _dialogs = dialogs; }

 private:
  QCoro::Task<void> _openAccount();
  QCoro::Task<void> _confirmRestartOnboarding();

  std::function<void()> _onConfigChanged;
  std::function<void()> _onRestartOnboarding;
  Guarded<AppDialogs> _dialogs;
};
