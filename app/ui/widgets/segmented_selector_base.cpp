#include "ui/widgets/segmented_selector_base.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "theme/theme.h"
#include "ui/widgets/control_accessible.h"

namespace {
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(
      a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
      a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
QColor transparentOf(QRgb rgb) {
  QColor c = QColor::fromRgba(rgb);
  c.setAlpha(0);
  return c;
}
}  // namespace

SegmentButton::SegmentButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent), anim_(new QVariantAnimation(this)) {
  setText(text);
  setCheckable(true);
  markAsChoice(this);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  anim_->setDuration(140);
  anim_->setStartValue(0.0);
  anim_->setEndValue(0.0);
  connect(anim_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

double SegmentButton::chosenAmount() const { return anim_->currentValue().toDouble(); }

void SegmentButton::setChosen(bool chosen, bool animate) {
  if (chosen == chosen_ && anim_->endValue().toDouble() == (chosen ? 1.0 : 0.0)) return;
  chosen_ = chosen;
  setChecked(chosen);
  const double now = chosenAmount();
  anim_->stop();
  anim_->setStartValue(animate ? now : (chosen ? 1.0 : 0.0));
  anim_->setEndValue(chosen ? 1.0 : 0.0);
  anim_->setCurrentTime(0);
  if (animate)
    anim_->start();
  else
    anim_->setCurrentTime(anim_->duration());
  update();
}

QSize SegmentButton::sizeHint() const {
  const QFontMetricsF fm(appFont(12, QFont::DemiBold));
  return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 28, int(std::ceil(fm.height())) + 12);
}

void SegmentButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  const double t = chosenAmount();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (t > 0) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.fillPath(path, mix(transparentOf(c.card), QColor::fromRgba(c.card), t));
    p.setPen(QPen(mix(transparentOf(c.border), QColor::fromRgba(c.border), t), 1));
    p.drawPath(path);
  }
  p.setFont(appFont(12, chosen_ ? QFont::DemiBold : QFont::Normal));
  p.setPen(QColor::fromRgba(chosen_ ? c.textMain : c.textMuted));
  p.drawText(QRectF(rect()).adjusted(14, 6, -14, -6), Qt::AlignCenter | Qt::TextSingleLine, text());
  if (hasFocus()) {
    p.setPen(QPen(QColor::fromRgba(c.accent), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
}

SegmentedSelectorBase::SegmentedSelectorBase(QWidget* parent)
    : QWidget(parent), row_(new QHBoxLayout(this)) {
  row_->setContentsMargins(3, 3, 3, 3);
  row_->setSpacing(0);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] {
    update();
    for (auto* b : buttons_) b->update();
  });
}

QStringList SegmentedSelectorBase::labels() const {
  QStringList out;
  for (auto* b : buttons_) out << b->text();
  return out;
}

void SegmentedSelectorBase::setLabels(const QStringList& labels) {
  if (labels == this->labels()) return;
  qDeleteAll(buttons_);
  buttons_.clear();
  selected_ = -1;
  for (int i = 0; i < labels.size(); ++i) {
    auto* b = new SegmentButton(labels[i], this);
    connect(b, &QAbstractButton::clicked, this, [this, i] { segmentTapped(i); });
    row_->addWidget(b);
    buttons_.append(b);
  }
}

void SegmentedSelectorBase::setSelectedIndex(int i) {
  const bool first = selected_ == -1 && !isVisible();
  selected_ = (i >= 0 && i < buttons_.size()) ? i : -1;
  for (int k = 0; k < buttons_.size(); ++k) buttons_[k]->setChosen(k == selected_, !first);
}

void SegmentedSelectorBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 9, 9);
  p.fillPath(path, QColor::fromRgba(appColors().track));
}
