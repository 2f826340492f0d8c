/*
 * Offers 7, 14 and 30 days as chips and writes the pick to rangeDays in the config. refresh() then
 * selects the chip that equals the stored value, so the config decides what is shown.
 */
#include "ui/settings/settings_range_card.h"

#include "data/store.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_parts.h"

using namespace settings_parts;

SettingsRangeCard::SettingsRangeCard(OdrixStore* store, std::function<void()> refreshPage)
    : SettingsCard(QString::fromUtf8("图表默认范围"),
                   QString::fromUtf8("打开应用时概览默认显示多少天"), store,
                   std::move(refreshPage)) {
  auto* card = this;
  auto* row = hrow();
  for (int days : {7, 14, 30}) {
    auto* chip = new ChoiceChip(QString::fromUtf8("%1 天").arg(days),
                                [this, days] { _set(&AppConfig::rangeDays, days); });
    row->addWidget(chip);
    _rangeChips.emplace_back(days, chip);
  }
  row->addStretch(1);
  card->body()->addLayout(row);
}

void SettingsRangeCard::refresh() {
  // A stored value outside the three, say 10, leaves every chip unselected.
  for (auto& [days, chip] : _rangeChips) chip->setSelected(_store->config.rangeDays == days);
}
