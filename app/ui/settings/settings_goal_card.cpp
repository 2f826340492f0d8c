#include "ui/settings/settings_page.h"

#include <cmath>

#include "data/store.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_parts.h"

using namespace settings_parts;

QWidget* SettingsPage::_buildGoalCard() {
  auto* card =
      new Section(QString::fromUtf8("每日目标"), QString::fromUtf8("完成度会显示在概览的圆环上"));
  auto* chipsBox = new QWidget(card);
  auto* flow = new FlowLayout(chipsBox, 8);
  static const std::vector<std::pair<QString, double>> goals = {
      {QString::fromUtf8("500 米"), 50000},
      {QString::fromUtf8("1 公里"), 100000},
      {QString::fromUtf8("2 公里"), 200000},
      {QString::fromUtf8("5 公里"), 500000},
      {QString::fromUtf8("不设目标"), 0}};
  for (const auto& [label, value] : goals) {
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
  auto* label = makeLabel(QString::fromUtf8("自定义："), 12.5, QFont::Normal, card, "main");
  label->setWordWrap(false);
  _labels.push_back(label);
  row->addWidget(label);
  _goalField = new NumberField(
      QString::fromUtf8("米"), [this](const QString& t) { _submitGoal(t); }, card);
  _goalField->setObjectName(QString::fromUtf8("goalField"));
  _goalField->edit()->setAccessibleName(QString::fromUtf8("自定义"));
  _goalField->setFixedWidth(110);
  row->addWidget(_goalField);
  _goalStatus = makeLabel({}, 12, QFont::Normal, card);
  _goalStatus->setObjectName(QString::fromUtf8("goalStatus"));
  _labels.push_back(_goalStatus);
  row->addWidget(_goalStatus, 1);
  card->body()->addLayout(row);
  return card;
}


void SettingsPage::_refreshGoalCard() {
  const AppConfig& c = _store->config;
  for (auto& [value, chip] : _goalChips) chip->setSelected(c.goalCm == value);
  _goalStatus->setText(c.goalCm > 0 ? QString::fromUtf8("当前 ") + q(formatDistance(c.goalCm))
                                    : QString::fromUtf8("当前未设目标"));
}

void SettingsPage::_submitGoal(const QString& text) {
  // A text that is no finite number leaves the goal as it was: an infinite goal could not
  // even be written to the configuration file.
  const std::optional<double> metres = parseFiniteNumber(text);
  if (!metres || *metres < 0) return;
  const double cm = *metres * 100;
  if (!std::isfinite(cm)) return;
  _set(&AppConfig::goalCm, cm);
}
