// A hoverable card with one labelled figure: an icon chip and a label, the value (22 px,
// bold, tabular digits) and a footnote, each one line cut with an ellipsis.
//
//   auto* c = new StatCard("schedule_outlined", "活跃时长", "3 小时", "比昨天多 20 分钟",
//                          /*highlight=*/true, parent);
//   c->setValue("4 小时");   // a rebuild updates the texts in place
#pragma once

#include "ui/widgets/app_card.h"

class ElidedLabel;
class IconTile;

class StatCard : public AppCard {
  Q_OBJECT
 public:
  StatCard(const QString& icon, const QString& label, const QString& value, const QString& footnote,
           bool highlight = false, QWidget* parent = nullptr);

  void setIcon(const QString& icon);
  void setLabel(const QString& label);
  void setValue(const QString& value);
  void setFootnote(const QString& footnote);
  void setHighlight(bool highlight);
  // All five at once, as a rebuild gives them.
  void set(const QString& icon, const QString& label, const QString& value, const QString& footnote,
           bool highlight);

  QString label() const;
  QString value() const;
  QString footnote() const;
  bool highlight() const { return _highlight; }
  ElidedLabel* labelView() const { return _label; }
  ElidedLabel* valueView() const { return _value; }
  ElidedLabel* footnoteView() const { return _footnote; }

 private:
  QString _icon;
  IconTile* _chip;
  ElidedLabel* _label;
  ElidedLabel* _value;
  ElidedLabel* _footnote;
  bool _highlight;
};
