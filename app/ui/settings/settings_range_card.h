// How many days the overview's chart shows when the application opens.
#pragma once

#include <utility>
#include <vector>

#include "ui/settings/settings_card.h"

class ChoiceChip;

class SettingsRangeCard : public SettingsCard {
 public:
  SettingsRangeCard(OdrixStore* store, std::function<void()> refreshPage);
  void refresh() override;

 private:
  std::vector<std::pair<int, ChoiceChip*>> _rangeChips;
};
