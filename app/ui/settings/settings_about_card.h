// About: what is recorded, the privacy policy, the account and the first-run guide again.
#pragma once

#include <QCoroTask>

#include "ui/settings/settings_card.h"

class OdrixEngine;

class SettingsAboutCard : public SettingsCard {
 public:
  // `configChanged` hears of a changed account, `restartOnboarding` runs the guide again.
  SettingsAboutCard(OdrixStore* store, std::function<void()> refreshPage,
                    std::function<void()> configChanged, std::function<void()> restartOnboarding);

  // The engine the account dialogs switch the input method on; none leaves it alone.
  void setEngine(OdrixEngine* engine) { _engine = engine; }

 private:
  QCoro::Task<void> _openAccount();
  QCoro::Task<void> _confirmRestartOnboarding();

  std::function<void()> _onConfigChanged;
  std::function<void()> _onRestartOnboarding;
  OdrixEngine* _engine = nullptr;
};
