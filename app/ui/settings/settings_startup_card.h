// Start-up and tray: the switches for the tray, autostart, key counts, the place search,
// the cloud features and the desktop overlay.
#pragma once

#include <QCoroTask>

#include "ui/settings/settings_card.h"

class OdrixEngine;

class SettingsStartupCard : public SettingsCard {
 public:
  SettingsStartupCard(OdrixStore* store, std::function<void()> refreshPage);
  void refresh() override;

  // The engine the sign-in dialog switches the input method on; none leaves it alone.
  void setEngine(OdrixEngine* engine) { _engine = engine; }

 private:
  QCoro::Task<void> _toggleCloud(bool value);

  OdrixEngine* _engine = nullptr;
  settings_parts::SwitchRow* _trayRow = nullptr;
  settings_parts::SwitchRow* _autostartRow = nullptr;
  settings_parts::SwitchRow* _keyStatsRow = nullptr;
  settings_parts::SwitchRow* _geocodeRow = nullptr;
  settings_parts::SwitchRow* _cloudRow = nullptr;
  settings_parts::SwitchRow* _overlayRow = nullptr;
  settings_parts::SwitchRow* _clickThroughRow = nullptr;
};
