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
  bool highlight() const { return highlight_; }
  ElidedLabel* labelView() const { return label_; }
  ElidedLabel* valueView() const { return value_; }
  ElidedLabel* footnoteView() const { return footnote_; }

 private:
  QString icon_;
  IconTile* chip_;
  ElidedLabel* label_;
  ElidedLabel* value_;
  ElidedLabel* footnote_;
  bool highlight_;
};
