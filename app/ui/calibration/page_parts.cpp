#include "ui/calibration/page_parts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/calibration/page_icons.h"
#include "ui/calibration/styled_label.h"

namespace {
QColor withAlpha(QRgb rgba, double alpha) {
  QColor c = QColor::fromRgba(rgba);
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

PageButton::PageButton(const QString& text, Kind kind, const QString& icon, QWidget* parent)
    : QPushButton(text, parent), _kind(kind), _icon(icon) {
  setCursor(Qt::PointingHandCursor);
  setFont(appFont(_px, QFont::Medium));
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
}

void PageButton::setFontPx(double px) {
  _px = px;
  setFont(appFont(px, QFont::Medium));
  updateGeometry();
}

QSize PageButton::sizeHint() const {
  const QFontMetrics fm(font());
  int w = fm.horizontalAdvance(text()) + (_kind == Kind::text ? 20 : 32);
  if (!_icon.isEmpty()) w += 16 + 6;
  return QSize(w, qMax(34, fm.height() + 16));
}

void PageButton::enterEvent(QEnterEvent* e) {
  _hovered = true;
  update();
  QPushButton::enterEvent(e);
}

void PageButton::leaveEvent(QEvent* e) {
  _hovered = false;
  update();
  QPushButton::leaveEvent(e);
}

void PageButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = 9;
  const bool enabled = isEnabled();
  QColor fg;
  switch (_kind) {
    case Kind::filled: {
      QColor bg = QColor::fromRgba(c.accent);
      if (!enabled) bg.setAlphaF(0.4);
      else if (_hovered || isDown()) bg = bg.lighter(108);
      p.setPen(Qt::NoPen);
      p.setBrush(bg);
      p.drawRoundedRect(r, radius, radius);
      fg = QColor::fromRgba(kOnAccent);
      break;
    }
    case Kind::outlined: {
      p.setPen(QPen(QColor::fromRgba(c.border), 1));
      p.setBrush(_hovered || isDown() ? QColor::fromRgba(c.hover) : QColor(Qt::transparent));
      p.drawRoundedRect(r, radius, radius);
      fg = QColor::fromRgba(c.accent);
      break;
    }
    case Kind::text: {
      p.setPen(Qt::NoPen);
      p.setBrush(_hovered || isDown() ? QColor::fromRgba(c.hover) : QColor(Qt::transparent));
      p.drawRoundedRect(r, radius, radius);
      fg = QColor::fromRgba(c.accent);
      break;
    }
  }
  if (!enabled && _kind != Kind::filled) fg.setAlphaF(0.45);
  const QFontMetrics fm(font());
  const int textW = fm.horizontalAdvance(text());
  const int iconW = _icon.isEmpty() ? 0 : 16 + 6;
  double x = (width() - textW - iconW) / 2.0;
  if (!_icon.isEmpty()) {
    const QPixmap pm = pageIcon(_icon, fg, 16, devicePixelRatioF());
    p.drawPixmap(QRectF(x, (height() - 16) / 2.0, 16, 16), pm, QRectF(QPointF(0, 0), QSizeF(pm.size())));
    x += iconW;
  }
  p.setPen(fg);
  p.setFont(font());
  p.drawText(QRectF(x, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

namespace {
void collectTexts(const QWidget* w, QStringList& out) {
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child || child->isHidden()) continue;
    if (auto* s = qobject_cast<StyledLabel*>(child)) {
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
