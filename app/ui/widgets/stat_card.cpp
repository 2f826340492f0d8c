#include "ui/widgets/stat_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/app_icon.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icon_tile.h"

StatCard::StatCard(const QString& icon, const QString& label, const QString& value,
                   const QString& footnote, bool highlight, QWidget* parent)
    : AppCard(QMargins(16, 14, 16, 14), true, parent), icon_(icon), highlight_(highlight) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // The 24 × 24 chip before the label: the tint and the icon in full colour.
  chip_ = new IconTile(PaintedIcon::shared(icon), 24, 14, 7,
                       highlight ? &AppColors::accent : &AppColors::textMuted, this);
  label_ = new ElidedLabel(label, {appFont(12), &AppColors::textMuted}, this);
  row->addWidget(chip_);
  row->addWidget(label_, 1);
  contentLayout()->addLayout(row);
  contentLayout()->addSpacing(10);
  value_ = new ElidedLabel(value, {appFont(22, QFont::Bold), &AppColors::textMain}, this);
  value_->setTabularDigits(true);
  value_->setLineHeight(1.1);
  contentLayout()->addWidget(value_);
  contentLayout()->addSpacing(4);
  footnote_ = new ElidedLabel(footnote, {appFont(11), &AppColors::textMuted}, this);
  contentLayout()->addWidget(footnote_);
  contentLayout()->addStretch(1);
}

void StatCard::setIcon(const QString& icon) {
  icon_ = icon;
  chip_->setIcon(PaintedIcon::shared(icon_));
  chip_->setRole(highlight_ ? &AppColors::accent : &AppColors::textMuted);
}

void StatCard::setLabel(const QString& label) { label_->setText(label); }
void StatCard::setValue(const QString& value) { value_->setText(value); }
void StatCard::setFootnote(const QString& footnote) { footnote_->setText(footnote); }

void StatCard::setHighlight(bool highlight) {
  highlight_ = highlight;
  chip_->setIcon(PaintedIcon::shared(icon_));
  chip_->setRole(highlight_ ? &AppColors::accent : &AppColors::textMuted);
}

void StatCard::set(const QString& icon, const QString& label, const QString& value,
                   const QString& footnote, bool highlight) {
  icon_ = icon;
  highlight_ = highlight;
  chip_->setIcon(PaintedIcon::shared(icon_));
  chip_->setRole(highlight_ ? &AppColors::accent : &AppColors::textMuted);
  setLabel(label);
  setValue(value);
  setFootnote(footnote);
}

QString StatCard::label() const { return label_->text(); }
QString StatCard::value() const { return value_->text(); }
QString StatCard::footnote() const { return footnote_->text(); }
