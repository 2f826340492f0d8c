/*
 * Builds a card of three stacked parts, a chip with its label, the value and the footnote, and
 * updates them in place. The constructor creates the views once as children of the card; the
 * setters then only pass new text, icon or colour role to them. The icon name and the highlight
 * are kept here because the chip is set from both whenever either changes.
 */
#include "ui/widgets/stat_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/app_icon.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icon_tile.h"

StatCard::StatCard(const QString& icon, const QString& label, const QString& value,
                   const QString& footnote, bool highlight, QWidget* parent)
    : AppCard(QMargins(16, 14, 16, 14), true, parent), _icon(icon), _highlight(highlight) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // The 24 × 24 chip before the label: the tint and the icon in full colour.
  _chip = new IconTile(PaintedIcon::shared(icon), 24, 14, 7,
                       highlight ? &AppColors::accent : &AppColors::textMuted, this);
  _label = new ElidedLabel(label, {appFont(12), &AppColors::textMuted}, this);
  row->addWidget(_chip);
  // The stretch gives the label all the width the chip leaves.
  row->addWidget(_label, 1);
  contentLayout()->addLayout(row);
  contentLayout()->addSpacing(10);
  _value = new ElidedLabel(value, {appFont(22, QFont::Bold), &AppColors::textMain}, this);
  // Equal digit widths keep the figure from shifting when its digits change.
  _value->setTabularDigits(true);
  _value->setLineHeight(1.1);
  contentLayout()->addWidget(_value);
  contentLayout()->addSpacing(4);
  _footnote = new ElidedLabel(footnote, {appFont(11), &AppColors::textMuted}, this);
  contentLayout()->addWidget(_footnote);
  // Takes up spare height, so the lines stay together at the top when the card is made taller than
  // its content.
  contentLayout()->addStretch(1);
}

void StatCard::setIcon(const QString& icon) {
  _icon = icon;
  _chip->setIcon(PaintedIcon::shared(_icon));
  _chip->setRole(_highlight ? &AppColors::accent : &AppColors::textMuted);
}

void StatCard::setLabel(const QString& label) { _label->setText(label); }
void StatCard::setValue(const QString& value) { _value->setText(value); }
void StatCard::setFootnote(const QString& footnote) { _footnote->setText(footnote); }

void StatCard::setHighlight(bool highlight) {
  _highlight = highlight;
  _chip->setIcon(PaintedIcon::shared(_icon));
  // The highlight reaches only the chip; the texts keep the roles given in the constructor.
  _chip->setRole(_highlight ? &AppColors::accent : &AppColors::textMuted);
}

void StatCard::set(const QString& icon, const QString& label, const QString& value,
                   const QString& footnote, bool highlight) {
  // Both fields are stored before the chip is touched, so it is set once from the new pair instead
  // of once in setIcon and again in setHighlight.
  _icon = icon;
  _highlight = highlight;
  _chip->setIcon(PaintedIcon::shared(_icon));
  _chip->setRole(_highlight ? &AppColors::accent : &AppColors::textMuted);
  setLabel(label);
  setValue(value);
  setFootnote(footnote);
}

QString StatCard::label() const { return _label->text(); }
QString StatCard::value() const { return _value->text(); }
QString StatCard::footnote() const { return _footnote->text(); }
