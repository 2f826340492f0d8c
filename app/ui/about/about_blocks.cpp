/*
 * Builds the pieces of the about page from layouts, role-coloured labels and a few small widgets.
 * The free functions assemble a widget tree under the given parent and return its root or, for the
 * page column, the layout to fill. Widgets that paint themselves read appColors() on each paint,
 * while the logo's glow keeps its colour in an effect and so listens to ThemeBus::changed(). An
 * entry lets mouse events through, which allows a card around it to take the tap.
 */
#include "ui/about/about_blocks.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/widgets/activatable.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/icon_tile.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/page_scroll.h"
#include "ui/widgets/role_label.h"

namespace about_blocks {

namespace {

// A small round dot before a bulleted line.
class Dot : public QWidget {
 public:
  explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(4, 4); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Read at paint time, so the repaint that follows a theme change is enough to recolour the
    // dot.
    QColor c = QColor::fromRgba(appColors().textMuted);
    c.setAlphaF(0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(rect()));
  }
};

}  // namespace

// The role is a pointer to a member of AppColors, so the label is told which role to use rather
// than given a fixed colour.
RoleLabel* paragraph(const QString& text, double px, QWidget* parent, double lineHeight,
                     QRgb AppColors::*role) {
  auto* l = new RoleLabel(text, {appFont(px), role}, lineHeight, parent);
  l->setWordWrap(true);
  return l;
}

// The caller adds its blocks to the returned layout, which belongs to the column widget inside the
// scroll area.
QVBoxLayout* centredColumn(QScrollArea* scroll, QMargins margins) {
  setUpPageScroll(scroll);
  scroll->setAutoFillBackground(false);
  auto* inner = new QWidget(scroll);
  inner->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(margins);
  auto* column = new QWidget(inner);
  column->setMaximumWidth(kAboutColumnWidth);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The column takes the room up to its limit; the two stretches share the rest.
  row->addStretch(1);
  // With 400 to share, the factors 1, 1000 and 1 give the column about 399. With 1000 it stops at
  // its maximum of 560, and the stretches take 220 each, which centres it.
  row->addWidget(column, 1000);
  row->addStretch(1);
  scroll->setWidget(inner);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  return v;
}

// An empty list of lines leaves just the heading.
QWidget* aboutSection(const QString& icon, const QStringList& lines, const QString& title,
                      QWidget* parent, bool bullets) {
  auto* w = new QWidget(parent);
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new IconView(icon, 16, &AppColors::accent, w));
  head->addWidget(new RoleLabel(title, {appFont(13.5, QFont::DemiBold)}, w));
  head->addStretch(1);
  v->addLayout(head);
  for (const QString& line : lines) {
    if (!bullets) {
      v->addWidget(paragraph(line, 12.5, w, 1.65));
      continue;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(9);
    auto* dotBox = new QVBoxLayout;
    // The 4 px dot starts 9 px down, so its centre is 11 px below the row's top, beside the first
    // line of text. The stretch under it keeps it there when the text wraps to more lines.
    dotBox->setContentsMargins(0, 9, 0, 0);
    dotBox->addWidget(new Dot(w));
    dotBox->addStretch(1);
    row->addLayout(dotBox);
    row->addWidget(paragraph(line, 12.5, w, 1.65), 1);
    v->addLayout(row);
  }
  return w;
}

QWidget* aboutEntry(const QString& icon, const QString& subtitle, const QString& title,
                    QWidget* parent, QWidget* trailing) {
  auto* w = new QWidget(parent);
  // Covers the children as well, so a click anywhere on the entry, including on the trailing
  // widget, goes to what lies beneath, such as a TapCard.
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(new IconTile(PaintedIcon::shared(icon), 38, 20, 10, &AppColors::accent, w), 0,
                 Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new RoleLabel(title, {appFont(13.5, QFont::DemiBold)}, w));
  texts->addWidget(paragraph(subtitle, 12, w, 1.5));
  row->addLayout(texts, 1);
  if (trailing) {
    // The entry takes over the trailing widget, which is then deleted with it.
    trailing->setParent(w);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
  }
  return w;
}

LogoTile::LogoTile(QWidget* parent)
    : AccentSquare(64, 16, PaintedIcon::shared(QStringLiteral("show_chart")), 15, parent) {
  _glow = new QGraphicsDropShadowEffect(this);
  _glow->setOffset(0, 10);
  _glow->setBlurRadius(34);
  setGraphicsEffect(_glow);
  recolour();
  // The effect holds its colour outside any paint, so a repaint alone would leave the old glow.
  // With this as the context, the connection ends with the tile.
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] { recolour(); });
}

void LogoTile::recolour() {
  QColor c = QColor::fromRgba(appColors().accent);
  c.setAlphaF(0.32);
  _glow->setColor(c);
  update();
}

// The tap callback is reached in two ways, through makeActivatable() and through a mouse release;
// both check it first, since calling an empty std::function throws.
MailLink::MailLink(const QString& address, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _text(address), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("contactLink"));
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(_text);
  makeActivatable(
      this,
      [this] {
        if (_onTap) _onTap();
      },
      QAccessible::Link);
  setFont(appFont(13));
  const QFontMetrics fm(font());
  // Measured after setFont(), as the size depends on it. The 3 px of extra height make room for
  // the underline, drawn 2 px below the baseline.
  setFixedSize(fm.horizontalAdvance(_text) + 2, fm.height() + 3);
}

void MailLink::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor accent = QColor::fromRgba(appColors().accent);
  p.setPen(accent);
  p.setFont(font());
  const QFontMetrics fm(font());
  // drawText() takes the baseline, so a y of ascent puts the top of the text at the widget's top
  // edge.
  p.drawText(QPoint(0, fm.ascent()), _text);
  QColor line = accent;
  line.setAlphaF(0.45);
  p.fillRect(QRectF(0, fm.ascent() + 2, fm.horizontalAdvance(_text), 1), line);
}

void MailLink::mouseReleaseEvent(QMouseEvent* e) {
  // Acts on release and inside the widget, so a press can be cancelled by dragging off before
  // letting go.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
}

TapCard::TapCard(std::function<void()> onTap, QWidget* parent)
    : AppCard(QMargins(16, 14, 16, 14), true, parent), _onTap(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  makeActivatable(this, [this] {
    if (_onTap) _onTap();
  });
}

// The same release rule as MailLink's. A child that accepts mouse events keeps them from the card,
// which is why aboutEntry() lets them through.
void TapCard::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
}

}  // namespace about_blocks
