// The colour scheme and palette, and the Mica background.
#pragma once

#include <utility>
#include <vector>

#include "theme/theme.h"
#include "ui/settings/settings_card.h"

class ChoiceChip;

class SettingsAppearanceCard : public SettingsCard {
 public:
  // `setThemeMode` and `setPalette` apply a pick; the card shows its own pick at once.
  SettingsAppearanceCard(OdrixStore* store, std::function<void()> refreshPage, ThemeMode themeMode,
                         AppPalette palette, std::function<void(ThemeMode)> setThemeMode,
                         std::function<void(AppPalette)> setPalette);
  void refresh() override;

  // The shell built the page again with new theme inputs: a changed value reaches the
  // card's own pick, an unchanged one leaves the pick alone.
  void setThemeInputs(ThemeMode themeMode, AppPalette palette);

 private:
  void _pickThemeMode(ThemeMode mode);
  void _pickPalette(AppPalette palette);

  std::function<void(ThemeMode)> _onSetThemeMode;
  std::function<void(AppPalette)> _onSetPalette;
  ThemeMode _themeModeInput;
  AppPalette _paletteInput;
  ThemeMode _themeMode;
  AppPalette _palette;
  std::vector<std::pair<ThemeMode, ChoiceChip*>> _themeChips;
  std::vector<std::pair<AppPalette, ChoiceChip*>> _paletteChips;
  settings_parts::SwitchRow* _micaRow = nullptr;
};
