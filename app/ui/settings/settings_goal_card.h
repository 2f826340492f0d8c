// The daily goal: preset chips and a custom distance in metres.
#pragma once

#include <utility>
#include <vector>

#include "ui/settings/settings_card.h"

class ChoiceChip;

class SettingsGoalCard : public SettingsCard {
 public:
  SettingsGoalCard(OdrixStore* store, std::function<void()> refreshPage);
  void refresh() override;

 private:
  void _submitGoal(const QString& text);

  std::vector<std::pair<double, ChoiceChip*>> _goalChips;
  settings_parts::NumberField* _goalField = nullptr;
  QLabel* _goalStatus = nullptr;
};
