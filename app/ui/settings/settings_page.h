// The settings section of the main window: a column of cards (goal, appearance, chart
// range, start-up and tray, mouse precision, the data folder with backups, cloud checks
// and clean-up, and about). The page keeps only view state; every value a card shows is
// read from the store on each refresh, and every change goes back through the actions.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "state/app_dialogs.h"
#include "theme/theme.h"
#include "ui/settings/settings_actions.h"
#include "ui/settings/settings_card.h"
#include "ui/settings/settings_data_card.h"

class OdrixStore;
class OdrixEngine;
class QLabel;
class QVBoxLayout;

class SettingsAboutCard;
class SettingsAppearanceCard;
class SettingsStartupCard;

class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  SettingsPage(OdrixStore* store, ThemeMode themeMode, AppPalette palette, SettingsActions actions,
               QWidget* parent = nullptr);
  ~SettingsPage() override;

  // The account dialogs the account row and the cloud switch open; none opens nothing.
  void setDialogs(Guarded<AppDialogs> dialogs);

  // Reads the store again and updates the shown controls (the text fields keep their text).
  void refresh();

  // The shell built the page again with new theme inputs: a changed value reaches the
  // page's own copy, an unchanged one leaves the page's pick alone.
  void setThemeInputs(ThemeMode themeMode, AppPalette palette);

 private:
  // Tests check the report line's date preview through it.
  friend struct SettingsPageProbe;

  // The date preview of a report line: up to six dates joined by "、", then " 等 n 天".
  static QString _preview(const std::vector<std::string>& dates) {
    return reportDatePreview(dates);
  }

  // The cards the first frame shows are built with the page, the rest right after that
  // frame (_buildRest), in the same order, focus chain and look.
  void _build();
  void _addCard(size_t index);
  void _buildRest();

  OdrixStore* _store;
  Guarded<AppDialogs> _dialogs;
  SettingsActions _actions;
  // The latest theme inputs, for an appearance card built after they came.
  ThemeMode _themeModeInput;
  AppPalette _paletteInput;

  QVBoxLayout* _column = nullptr;
  QLabel* _title = nullptr;           // recoloured on theme changes
  std::vector<SettingsCard*> _cards;  // the cards built so far, in the page's order
  SettingsAppearanceCard* _appearanceCard = nullptr;
  SettingsStartupCard* _startupCard = nullptr;
  SettingsAboutCard* _aboutCard = nullptr;
};
