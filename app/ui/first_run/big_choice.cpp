/*
 * Builds the card from child widgets over a background it paints itself. The icon, badge and two
 * labels draw their own content, while paintEvent() adds the fill, border, hover shade and focus
 * ring beneath them. The event handlers only record hover and keyboard focus and ask for a
 * repaint, and paintEvent() turns that state into the look. A click from the mouse or keyboard
 * arrives through QAbstractButton's clicked signal and runs the stored callback.
 */
#include "ui/first_run/big_choice.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/role_label.h"

namespace {

// The small accent pill with white bold text.
class Badge : public QLabel {
 public:
  Badge(const QString& text, QWidget* parent) : QLabel(parent) {
    // Plain text keeps Qt from reading markup in the badge text.
    setTextFormat(Qt::PlainText);
    // Ties the text to the palette entry that is set to white below.
    setForegroundRole(QPalette::WindowText);
    setText(text);
    setFont(appFont(11, QFont::Bold));
    setContentsMargins(8, 2, 8, 2);
    setAlignment(Qt::AlignCenter);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(kOnAccent));
    setPalette(p);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(appColors().accent));
    // Half the height as radius makes the ends full semicircles: 20 px high gives a radius of 10.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // The painter must be finished before QLabel opens its own, since a widget takes one active
    // painter at a time.
    p.end();
    QLabel::paintEvent(e);
  }
};

}  // namespace

BigChoice::BigChoice(Glyph icon, const QString& title, const QString& subtitle,
                     std::function<void()> onTap, std::optional<QString> badge, bool highlighted,
                     QWidget* parent)
    : QAbstractButton(parent), _onTap(std::move(onTap)), _highlighted(highlighted) {
  setObjectName(QStringLiteral("bigChoice"));
  // The button's own text is never painted; the title the user sees is the label below.
  setText(title);
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Calling a copy keeps the function alive even if the call destroys this card along with
    // _onTap.
    auto tap = _onTap;  // the tap may end the guide and with it this card
    if (tap) tap();
  });

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 14, 16, 14);
  col->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  _icon = new IconView(glyphSign(icon), 26,
                       highlighted ? &AppColors::accent : &AppColors::textMuted, this);
  top->addWidget(_icon, 0, Qt::AlignLeft | Qt::AlignTop);
  top->addStretch(1);
  if (badge) {
    auto* pill = new Badge(*badge, this);
    pill->setObjectName(QStringLiteral("bigChoiceBadge"));
    top->addWidget(pill, 0, Qt::AlignRight | Qt::AlignTop);
  }
  col->addLayout(top);
  col->addSpacing(10);
  _title = new RoleLabel(title, {appFont(15, QFont::DemiBold), &AppColors::textMain}, this);
  _title->setObjectName(QStringLiteral("bigChoiceTitle"));
  _title->setWordWrap(true);
  col->addWidget(_title);
  col->addSpacing(3);
  auto* sub = new RoleLabel(subtitle, {appFont(12), &AppColors::textMuted}, this);
  sub->setObjectName(QStringLiteral("bigChoiceSubtitle"));
  sub->setWordWrap(true);
  col->addWidget(sub);
  // Spare height goes below the subtitle, so cards stretched to equal height keep their texts
  // aligned at the top.
  col->addStretch(1);
}

QString BigChoice::title() const { return _title->text(); }

void BigChoice::setHighlighted(bool highlighted) {
  if (_highlighted == highlighted) return;
  _highlighted = highlighted;
  // The icon paints itself and needs its new role. The fill and border are read from _highlighted
  // at the next paint.
  _icon->setRole(highlighted ? &AppColors::accent : &AppColors::textMuted);
  update();
}

void BigChoice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors& c = appColors();
  // The card steps inside the focus ring, clear of it.
  const bool ring = focusRingShown();
  // Without the ring, the half-pixel inset puts a 1 px border on whole pixels and keeps it sharp.
  const QRectF box =
      ring ? insideFocusRing(QRectF(rect())) : QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The radius shrinks by the gap, so the card's corners run parallel to those of the ring around
  // it.
  const double radius = ring ? 14 - kFocusGap : 14;
  QColor fill = QColor::fromRgba(c.bg);
  QColor border = QColor::fromRgba(c.border);
  if (_highlighted) {
    QColor tint = QColor::fromRgba(c.accent);
    tint.setAlphaF(0.1);
    border = QColor::fromRgba(c.accent);
    // The tint has only 10 % opacity, so the opaque background goes down first; otherwise whatever
    // lies behind the card would show through.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
    fill = tint;
  }
  p.setPen(QPen(border, _highlighted ? 1.5 : 1));
  p.setBrush(fill);
  p.drawRoundedRect(box, radius, radius);
  if (_hovered || isDown()) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(c.hover));
    // One pixel further in, with the radius reduced to match, so the hover shade leaves the border
    // clear.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
  }
  if (ring) paintFocusRing(p, QRectF(rect()), 14);
}

void BigChoice::focusInEvent(QFocusEvent* e) {
  // The reason for the focus change is known only in this event, so the answer is kept for later
  // paints.
  _keyboardFocus = showsFocusRing(e->reason());
  update();
  QAbstractButton::focusInEvent(e);
}

void BigChoice::focusOutEvent(QFocusEvent* e) {
  _keyboardFocus = false;
  update();
  QAbstractButton::focusOutEvent(e);
}

void BigChoice::enterEvent(QEnterEvent* e) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(e);
}

void BigChoice::leaveEvent(QEvent* e) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(e);
}
