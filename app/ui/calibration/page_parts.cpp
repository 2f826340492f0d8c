/*
 * Paints rounded boxes in theme colours and gathers the texts a widget tree shows. Neither box
 * stores a colour: both read appColors() while painting, and their connection to ThemeBus merely
 * asks for a repaint. visibleTexts stands apart from them and walks the tree below the widget it
 * is given.
 */
#include "ui/calibration/page_parts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/role_label.h"

namespace {
QColor withAlpha(QRgb rgba, double alpha) {
  QColor c = QColor::fromRgba(rgba);
  // Scales the colour's own alpha instead of replacing it: 0.5 scaled by 0.4 ends at 0.2.
  c.setAlphaF(c.alphaF() * alpha);
  return c;
}
}  // namespace

TintBox::TintBox(double fillAlpha, double borderAlpha, double radius, QWidget* parent)
    : QWidget(parent), _fill(fillAlpha), _border(borderAlpha), _radius(radius) {
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
}

void TintBox::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A 1 px pen straddles its path, so the half-pixel inset keeps the whole border inside: at width
  // 100 the path runs from 0.5 to 99.5 and the line covers 0 to 100.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(_border > 0 ? QPen(withAlpha(c.accent, _border), 1) : Qt::NoPen);
  p.setBrush(withAlpha(c.accent, _fill));
  p.drawRoundedRect(r, _radius, _radius);
}

RoleBox::RoleBox(QRgb AppColors::*fill, QRgb AppColors::*border, double radius, double fillAlpha,
                 QWidget* parent)
    : QWidget(parent), _fillRole(fill), _borderRole(border), _radius(radius), _fillAlpha(fillAlpha) {
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
}

void RoleBox::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(QColor::fromRgba(c.*_borderRole), 1));
  p.setBrush(withAlpha(c.*_fillRole, _fillAlpha));
  p.drawRoundedRect(r, _radius, _radius);
}

namespace {
void collectTexts(const QWidget* w, QStringList& out) {
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    // A child whose window was never shown is not hidden in this sense, so an unshown tree can
    // still be read. A hidden widget takes its whole subtree out.
    if (!child || child->isHidden()) continue;
    if (auto* s = qobject_cast<RoleLabel*>(child)) {
      if (!s->plainText().isEmpty()) out << s->plainText();
    } else if (auto* l = qobject_cast<QLabel*>(child)) {
      if (!l->text().isEmpty()) out << l->text();
    } else if (auto* b = qobject_cast<QAbstractButton*>(child)) {
      if (!b->text().isEmpty()) out << b->text();
    }
    collectTexts(child, out);
  }
}
}  // namespace

QStringList visibleTexts(const QWidget* root) {
  QStringList out;
  if (root) collectTexts(root, out);
  return out;
}
