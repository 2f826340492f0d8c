/*
 * Shows the theme and palette choices as chips and the Mica background as a switch. The card keeps
 * its own pick beside the last value handed in from outside, so a click shows at once and a later
 * rebuild with old inputs doesn't undo it. Chips are stored with their values, and refresh derives
 * every selection from the current picks.
 */
#include "ui/settings/settings_appearance_card.h"

#include <tuple>

#include "data/store.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_parts.h"

using namespace settings_parts;

SettingsAppearanceCard::SettingsAppearanceCard(OdrixStore* store, std::function<void()> refreshPage,
                                               ThemeMode themeMode, AppPalette palette,
                                               std::function<void(ThemeMode)> setThemeMode,
                                               std::function<void(AppPalette)> setPalette)
    : SettingsCard(QString::fromUtf8("外观"), QString::fromUtf8("切换后立即生效，并记住你的选择"),
                   store, std::move(refreshPage)),
      _onSetThemeMode(std::move(setThemeMode)),
      _onSetPalette(std::move(setPalette)),
      _themeModeInput(themeMode),
      _paletteInput(palette),
      _themeMode(themeMode),
      _palette(palette) {
  auto* card = this;
  auto* themes = hrow();
  for (const auto& [mode, label] : std::vector<std::pair<ThemeMode, QString>>{
           {ThemeMode::light, QString::fromUtf8("浅色")},
           {ThemeMode::dark, QString::fromUtf8("深色")},
           {ThemeMode::system, QString::fromUtf8("跟随系统")}}) {
    // A plain copy for the lambda: structured bindings can't be captured before C++20, and the
    // list being looped over is gone by the time of a click.
    const ThemeMode m = mode;
    auto* chip = new ChoiceChip(label, [this, m] { _pickThemeMode(m); });
    themes->addWidget(chip);
    _themeChips.emplace_back(m, chip);
  }
  themes->addStretch(1);
  card->body()->addLayout(themes);
  card->body()->addSpacing(12);
  auto* palettes = hrow();
  for (const auto& [pal, label, dot] : std::vector<std::tuple<AppPalette, QString, QRgb>>{
           {AppPalette::classic, QString::fromUtf8("经典橙"), 0xFFFF7A45},
           {AppPalette::green, QString::fromUtf8("护眼绿"), 0xFF3E9B4F}}) {
    const AppPalette p = pal;
    auto* chip = new ChoiceChip(
        label, [this, p] { _pickPalette(p); }, ChoiceChip::Look::compact(), dot);
    palettes->addWidget(chip);
    _paletteChips.emplace_back(p, chip);
  }
  palettes->addStretch(1);
  card->body()->addLayout(palettes);
  card->body()->addSpacing(16);
  _micaRow = new SwitchRow(
      QString::fromUtf8("sparkle"), QString::fromUtf8("Mica 云母背景"),
      QString::fromUtf8("Windows 11 原生质感，窗口背景随桌面壁纸柔和变化。需要 Win11 22H2 "
                        "以上，不支持时会静默保持纯色背景"),
      [this](bool v) { _set(&AppConfig::micaEnabled, v); }, card);
  card->body()->addWidget(_micaRow);
}

// Compares with the previous input, not with the pick. If the input was light and the user picked
// dark, another call with light leaves dark in place; a call with system changes the input and
// replaces the pick.
void SettingsAppearanceCard::setThemeInputs(ThemeMode themeMode, AppPalette palette) {
  if (themeMode != _themeModeInput) _themeMode = themeMode;
  if (palette != _paletteInput) _palette = palette;
  _themeModeInput = themeMode;
  _paletteInput = palette;
}

void SettingsAppearanceCard::refresh() {
  // Selection follows from equality with the pick, so choosing one chip clears the others without
  // further bookkeeping.
  for (auto& [mode, chip] : _themeChips) chip->setSelected(mode == _themeMode);
  for (auto& [pal, chip] : _paletteChips) chip->setSelected(pal == _palette);
  _micaRow->setValue(_store->config.micaEnabled);
}

void SettingsAppearanceCard::_pickThemeMode(ThemeMode mode) {
  if (mode != _themeMode) {
    _themeMode = mode;
    _refreshPage();
  }
  // Runs even when the mode was already picked; only the redraw above is skipped then. An unset
  // callback is allowed, as in _pickPalette.
  if (_onSetThemeMode) _onSetThemeMode(mode);
}

void SettingsAppearanceCard::_pickPalette(AppPalette palette) {
  if (palette != _palette) {
    _palette = palette;
    _refreshPage();
  }
  if (_onSetPalette) _onSetPalette(palette);
}
