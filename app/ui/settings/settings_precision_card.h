// The mouse's precision: preset chips, the user's quick values (added with the add chip,
// removed from their menu) and a typed value.
#pragma once

#include <QCoroTask>
#include <QPoint>
#include <utility>
#include <vector>

#include "ui/settings/settings_card.h"

class AppButton;
class ChoiceChip;

class SettingsPrecisionCard : public SettingsCard {
 public:
  SettingsPrecisionCard(OdrixStore* store, std::function<void()> refreshPage);
  void refresh() override;

 private:
  void _rebuildQuickChips();
  QCoro::Task<void> _changeSensitivity(double value);
  void _submitCpi(const QString& text);
  void _beginAddCpi();
  void _cancelAddCpi();
  void _commitAddCpi();
  QCoro::Task<void> _showQuickCpiMenu(QPoint globalPos, double value);

  bool _addingCpi = false;
  QWidget* _cpiChipBox = nullptr;
  settings_parts::FlowLayout* _cpiFlow = nullptr;
  std::vector<std::pair<double, ChoiceChip*>> _presetChips;
  std::vector<std::pair<double, ChoiceChip*>> _quickChips;
  std::vector<double> _shownQuick;
  AppButton* _addChip = nullptr;
  settings_parts::CpiAddField* _cpiAddField = nullptr;
  settings_parts::NumberField* _cpiField = nullptr;
};
