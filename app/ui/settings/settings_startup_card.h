// Start-up and tray: the switches for the tray, autostart, key counts, the place search,
// the cloud features and the desktop overlay.
#pragma once

#include <QCoroTask>

#include "state/app_dialogs.h"
#include "ui/settings/settings_card.h"

class SettingsStartupCard : public SettingsCard {
 public:
  SettingsStartupCard(OdrixStore* store, std::function<void()> refreshPage);
  void refresh() override;

  // The sign-in dialog the cloud switch opens; none opens nothing.
  void setDialogs(Guarded<AppDialogs> dialogs) { _dialogs = dialogs; }

 private:
  QCoro::Task<void> _toggleCloud(bool value);

  Guarded<AppDialogs> _dialogs;
  settings_parts::SwitchRow* _trayRow = nullptr;
  settings_parts::SwitchRow* _autostartRow = nullptr;
  settings_parts::SwitchRow* _keyStatsRow = nullptr;
  settings_parts::SwitchRow* _geocodeRow = nullptr;
  settings_parts::SwitchRow* _cloudRow = nullptr;
  settings_parts::SwitchRow* _overlayRow = nullptr;
  settings_parts::SwitchRow* _clickThroughRow = nullptr;
};
