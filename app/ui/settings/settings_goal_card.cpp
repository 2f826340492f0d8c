/*
 * Lets the user set a daily distance, stored in centimetres, by tapping a preset chip or typing
 * metres. Both ways end in _set on goalCm. A chip also rewrites the text field, while refresh
 * brings the chips and the status label in line with the store and leaves the field's text alone.
 * The constructor selects no chip and leaves the status empty, so refresh has to run before the
 * card looks right.
 */
#include "ui/settings/settings_goal_card.h"

#include <cmath>

#include "data/store.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_parts.h"

using namespace settings_parts;

SettingsGoalCard::SettingsGoalCard(OdrixStore* store, std::function<void()> refreshPage)
    : SettingsCard(QString::fromUtf8("每日目标"), QString::fromUtf8("完成度会显示在概览的圆环上"),
                   store, std::move(refreshPage)) {
  auto* card = this;
  auto* chipsBox = new QWidget(card);
  auto* flow = new FlowLayout(chipsBox, 8);
  static const std::vector<std::pair<QString, double>> goals = {
      {QString::fromUtf8("500 米"), 50000},
      {QString::fromUtf8("1 公里"), 100000},
      {QString::fromUtf8("2 公里"), 200000},
      {QString::fromUtf8("5 公里"), 500000},
      {QString::fromUtf8("不设目标"), 0}};
  for (const auto& [label, value] : goals) {
    // A plain copy, since a C++17 lambda cannot capture a structured binding.
    const double v = value;
    auto* chip = new ChoiceChip(label, [this, v] {
      _set(&AppConfig::goalCm, v);
      _goalField->edit()->setText(noDecimals(v / 100));
    });
    flow->addWidget(chip);
    _goalChips.emplace_back(v, chip);
  }
  card->body()->addWidget(chipsBox);
  card->body()->addSpacing(14);
  auto* row = hrow(10);
  auto* label = _label(QString::fromUtf8("自定义："), 12.5, QFont::Normal, card, "main");
  label->setWordWrap(false);
  row->addWidget(label);
  _goalField = new NumberField(
      QString::fromUtf8("米"), [this](const QString& t) { _submitGoal(t); }, card);
  _goalField->setObjectName(QString::fromUtf8("goalField"));
  _goalField->edit()->setAccessibleName(QString::fromUtf8("自定义"));
  _goalField->setFixedWidth(110);
  row->addWidget(_goalField);
  _goalStatus = _label({}, 12, QFont::Normal, card);
  _goalStatus->setObjectName(QString::fromUtf8("goalStatus"));
  row->addWidget(_goalStatus, 1);
  card->body()->addLayout(row);
  _quietOnClose(_goalField->edit());
  // Filled once, when made, and afterwards only by its own handlers.
  _goalField->edit()->setText(noDecimals(_store->config.goalCm / 100));
}

void SettingsGoalCard::refresh() {
  const AppConfig& c = _store->config;
  // Exact comparison works because whole metres typed by hand give the same double as a preset:
  // 500 * 100 is 50000, which selects the first chip. A goal of 750 m selects none.
  for (auto& [value, chip] : _goalChips) chip->setSelected(c.goalCm == value);
  _goalStatus->setText(c.goalCm > 0 ? QString::fromUtf8("当前 ") + q(formatDistance(c.goalCm))
                                    : QString::fromUtf8("当前未设目标"));
}

void SettingsGoalCard::_submitGoal(const QString& text) {
  // A text that is no finite number leaves the goal as it was: an infinite goal could not
  // even be written to the configuration file.
  const std::optional<double> metres = parseFiniteNumber(text);
  // Zero passes and means no goal, as with the last chip.
  if (!metres || *metres < 0) return;
  const double cm = *metres * 100;
  // Finite metres can still overflow to infinity once multiplied by 100.
  if (!std::isfinite(cm)) return;
  _set(&AppConfig::goalCm, cm);
}
