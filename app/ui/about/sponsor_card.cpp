/*
 * Paints a card that leans towards the pointer and opens a web page when clicked or activated.
 * Mouse moves become a target tilt in _set, which restarts an animation; its values land in
 * _shown, and paintEvent draws everything through the transform for that value. Height follows
 * width: the size methods and cardRect share _cardHeightFor, which wraps the text with the same
 * helpers as _paintCard, so measured and painted text agree. Hit tests use the flat cardRect,
 * whatever tilt is drawn.
 */
#include "ui/about/sponsor_card.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QVariantAnimation>
#include <cmath>

#include "data/cloud.h"
#include "theme/theme.h"
#include "ui/about/about_log.h"
#include "ui/open_external_link.h"
#include "ui/widgets/activatable.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/icon_view.h"

namespace {

constexpr QRgb kGoldText = 0xFFF3DC8E;
constexpr QRgb kBody = 0xFF17130A;
constexpr QRgb kDescription = 0xFFCFC2A0;
constexpr double kPadH = 20, kPadV = 18, kBadge = 42, kGap = 14;

const QString kTitle = QStringLiteral("赞助开发者");
const QString kText = QStringLiteral("如果Nimbrel对你有帮助，请我喝杯咖啡——支持服务器与后续开发。");
const QString kGo = QStringLiteral("前往 →");

QFont titleFont() { return appFont(14.5, QFont::DemiBold); }
QFont textFont() { return appFont(12); }
QFont goFont() { return appFont(12.5, QFont::Medium); }

// Lines of text wrapped to width, each `lineHeight` apart; the height they take.
double layoutLines(QTextLayout& layout, double width, double lineHeight) {
  layout.beginLayout();
  double y = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // Half the spare height goes above the line: a 16 high line in 19.2 starts 1.6 lower. A font
    // taller than lineHeight gives a negative value and the lines overlap evenly.
    const double leading = (lineHeight - line.height()) / 2;
    line.setPosition(QPointF(0, y + leading));
    y += lineHeight;
  }
  layout.endLayout();
  return y;
}

double textWidthFor(double cardWidth) {
  const double goW = QFontMetricsF(goFont()).horizontalAdvance(kGo);
  // A 496 wide card leaves 496 - 40 - 42 - 28 = 386 less the width of kGo. The floor of 40 keeps
  // the wrap width positive on very narrow cards.
  return qMax(40.0, cardWidth - 2 * kPadH - kBadge - 2 * kGap - goW);
}

// A soft shadow: the alpha of a rounded rectangle, blurred by three box passes.
QImage blurredShape(QSize size, double radius, double blur) {
  // Room for the blur to spread beyond the shape. _paintCard repeats this sum to place the
  // picture, so the two must change together.
  const int pad = int(std::ceil(blur)) + 2;
  QImage img(size + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), radius, radius);
  }
  // Three passes spread the edge by 3r, which has to stay within pad: blur 26 gives r = 9 and 27
  // of 28 pixels, blur 14 gives r = 5 and 15 of 16.
  const int r = qMax(1, int(std::lround(blur / 3)));
  const int w = img.width(), h = img.height();
  std::vector<int> a(size_t(w) * h), tmp(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) a[size_t(y) * w + x] = qAlpha(line[x]);
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      int sum = 0;
      for (int x = -r; x <= r; ++x) sum += a[size_t(y) * w + qBound(0, x, w - 1)];
      for (int x = 0; x < w; ++x) {
        tmp[size_t(y) * w + x] = sum / (2 * r + 1);
        // Slides the window one pixel: the value entering at x + r + 1 is added and the one
        // leaving at x - r dropped, so the cost doesn't grow with r. Both indexes are clamped like
        // the first sum, or the total would drift at the edges.
        sum += a[size_t(y) * w + qMin(w - 1, x + r + 1)] - a[size_t(y) * w + qMax(0, x - r)];
      }
    }
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (int y = -r; y <= r; ++y) sum += tmp[size_t(qBound(0, y, h - 1)) * w + x];
      for (int y = 0; y < h; ++y) {
        a[size_t(y) * w + x] = sum / (2 * r + 1);
        sum += tmp[size_t(qMin(h - 1, y + r + 1)) * w + x] - tmp[size_t(qMax(0, y - r)) * w + x];
      }
    }
  }
  QImage out(img.size(), QImage::Format_Alpha8);
  for (int y = 0; y < h; ++y) {
    uchar* line = out.scanLine(y);
    for (int x = 0; x < w; ++x) line[x] = uchar(a[size_t(y) * w + x]);
  }
  return out;
}

void drawShadow(QPainter& p, const QImage& alpha, QPointF topLeft, QColor color) {
  QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
  tinted.fill(color);
  {
    QPainter tp(&tinted);
    // Keeps the fill only as far as the mask is opaque, so the mask's alpha multiplies the
    // colour's own.
    tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tp.drawImage(0, 0, alpha);
  }
  p.drawImage(topLeft, tinted);
}

}  // namespace

SponsorCard::SponsorCard(QWidget* parent) : QWidget(parent), _anim(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("sponsorCard"));
  // Without tracking, moves arrive only while a button is held and hovering would not tilt the
  // card.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(kTitle);
  setAccessibleDescription(kText);
  makeActivatable(this, [this] { _openSafely(); });
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  _anim->setDuration(kTiltMs);
  _anim->setEasingCurve(QEasingCurve::OutCubic);
  connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _shown = v.toPointF();
    update();
  });
  opener = [](QString address) { return openExternalLink(std::move(address)); };
}

QString SponsorCard::sponsorUrl() { return CloudApi::baseUrl() + QStringLiteral("/sponsor.html"); }

double SponsorCard::_cardHeightFor(double cardWidth) const {
  QTextLayout text(kText, textFont());
  const double textH = layoutLines(text, textWidthFor(cardWidth), 12 * 1.6);
  const double titleH = QFontMetricsF(titleFont()).height();
  // The 4 between title and text and the 12 * 1.6 line height are repeated in _paintCard. The
  // badge sets the least height, 42 + 36 = 78.
  return qMax(kBadge, titleH + 4 + textH) + 2 * kPadV;
}

int SponsorCard::heightForWidth(int w) const {
  // A widget 520 wide holds a card 496 wide. The card's height is rounded up so that its last
  // fraction of a pixel still fits.
  return int(std::ceil(_cardHeightFor(w - 2 * kSideRoom))) + 2 * kSpaceAround;
}

QSize SponsorCard::sizeHint() const { return QSize(520, heightForWidth(520)); }
QSize SponsorCard::minimumSizeHint() const { return QSize(260, heightForWidth(260)); }

void SponsorCard::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A new width can wrap the text differently, so the layout is asked again, but only when the
  // present height is wrong.
  if (height() != heightForWidth(width())) updateGeometry();
}

QRectF SponsorCard::cardRect() const {
  const double w = width() - 2 * kSideRoom;
  return QRectF(kSideRoom, kSpaceAround, w, _cardHeightFor(w));
}

QTransform SponsorCard::tiltTransform(double tx, double ty, const QSizeF& card) {
  const double a = -0.13 * ty;  // about the horizontal axis
  const double b = 0.13 * tx;   // about the vertical axis
  const double persp = 0.0016;
  // The 4×4 product perspective · rotation about x · rotation about y, applied to points of
  // the card's plane (z = 0) and reduced to the plane projection it draws.
  const QTransform m(std::cos(b), std::sin(a) * std::sin(b), -persp * std::sin(b) * std::cos(a),  //
                     0.0, std::cos(a), persp * std::sin(a),                                       //
                     0.0, 0.0, 1.0);
  // Qt applies the leftmost factor first: the centre moves to the origin, is tilted, and moves
  // back, so the centre stays put. The side towards the pointer grows: with tx = 1 on a 496 wide
  // card the divisor is about 0.949 at the right edge and 1.051 at the left.
  const QPointF c(card.width() / 2, card.height() / 2);
  return QTransform::fromTranslate(-c.x(), -c.y()) * m * QTransform::fromTranslate(c.x(), c.y());
}

void SponsorCard::_set(double x, double y) {
  // Repeated moves outside the card all ask for (0, 0); restarting for each would keep delaying
  // the return to flat.
  if (x == _tiltX && y == _tiltY) return;
  _tiltX = x;
  _tiltY = y;
  _anim->stop();
  // Starting from the tilt on screen lets a change of target in mid-animation go on without a
  // jump.
  _anim->setStartValue(_shown);
  _anim->setEndValue(QPointF(x, y));
  _anim->start();
  // The shine is drawn from the target, so it needs a repaint before the animation's first value.
  update();
}

void SponsorCard::mouseMoveEvent(QMouseEvent* e) {
  const QRectF card = cardRect();
  const QPointF pos = e->position();
  // The room around the card belongs to the widget but counts as outside, so the card flattens
  // there.
  if (!card.contains(pos)) {
    _set(0, 0);
    return;
  }
  // Maps the card to -1..1 on both axes: with the card's left at 12 and a width of 496, x = 384
  // gives 2 * 372 / 496 - 1 = 0.5.
  _set(2 * (pos.x() - card.left()) / card.width() - 1,
       2 * (pos.y() - card.top()) / card.height() - 1);
}

void SponsorCard::leaveEvent(QEvent* e) {
  _set(0, 0);
  QWidget::leaveEvent(e);
}

void SponsorCard::mousePressEvent(QMouseEvent* e) {
  // A click needs both press and release of the left button on the card; a press elsewhere or with
  // another button clears the mark.
  _pressed = e->button() == Qt::LeftButton && cardRect().contains(e->position());
}

void SponsorCard::mouseReleaseEvent(QMouseEvent* e) {
  const bool click =
      _pressed && e->button() == Qt::LeftButton && cardRect().contains(e->position());
  _pressed = false;
  if (click) _openSafely();
}

QCoro::Task<void> SponsorCard::_open() {
  const QString address = sponsorUrl();
  // The copy lives in the coroutine, so the callable outlasts the wait even if opener is replaced
  // or the card is destroyed meanwhile. Nothing after the wait touches the card.
  auto open = opener;
  const bool ok = open ? co_await open(address) : false;
  if (!ok) aboutLog(QStringLiteral("[关于] 无法打开赞助页：") + address);
}

QCoro::Task<void> SponsorCard::_openSafely() {
  // Callers drop the returned task, so an exception leaving here would go unnoticed; it is logged
  // instead.
  try {
    co_await _open();
  } catch (...) {
    aboutLog(QStringLiteral("[关于] 无法打开赞助页：") + sponsorUrl());
  }
}

void SponsorCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
  const QRectF card = cardRect();
  p.translate(card.topLeft());
  // Passing true combines the tilt with the translation above rather than replacing it, so
  // _paintCard can draw with the card's corner at (0, 0).
  p.setTransform(tiltTransform(_shown.x(), _shown.y(), card.size()), true);
  _paintCard(p, card.size());
}

void SponsorCard::_paintCard(QPainter& p, const QSizeF& size) {
  const QRectF outer(QPointF(0, 0), size);
  // Shadows: a gold glow and a dark one, both under the frame.
  if (_glowFor != size.toSize()) {
    // Blurring is costly and depends only on the size, so animation frames reuse the picture.
    _glowCache = blurredShape(size.toSize(), 16, 26);
    _glowFor = size.toSize();
  }
  const double glowPad = std::ceil(26.0) + 2;
  QColor glow = QColor::fromRgba(0xFFD9B45A);
  glow.setAlphaF(0.26);
  // The picture's own padding is taken off again: with 28 it lands at (-28, -20), which puts the
  // glow 8 below the card.
  drawShadow(p, _glowCache, QPointF(-glowPad, 8 - glowPad), glow);
  if (_darkFor != size.toSize()) {
    _darkCache = blurredShape(size.toSize(), 16, 14);
    _darkFor = size.toSize();
  }
  const double darkPad = std::ceil(14.0) + 2;
  drawShadow(p, _darkCache, QPointF(-darkPad, 5 - darkPad), QColor(0, 0, 0, int(0.22 * 255)));

  // The gold frame, 1.4 wide, and the dark body inside it.
  QLinearGradient gold(outer.topLeft(), outer.bottomRight());
  gold.setColorAt(0, QColor::fromRgba(0xFF8F6C1D));
  gold.setColorAt(0.28, QColor::fromRgba(0xFFF0D685));
  gold.setColorAt(0.55, QColor::fromRgba(0xFFB8862B));
  gold.setColorAt(0.8, QColor::fromRgba(0xFFF7E6A8));
  gold.setColorAt(1, QColor::fromRgba(0xFF8F6C1D));
  p.setPen(Qt::NoPen);
  p.setBrush(gold);
  p.drawRoundedRect(outer, 16, 16);
  const QRectF body = outer.adjusted(1.4, 1.4, -1.4, -1.4);
  QPainterPath bodyPath;
  bodyPath.addRoundedRect(body, 15, 15);
  p.fillPath(bodyPath, QColor::fromRgba(kBody));

  // The shine follows the pointer's target, not the animated tilt.
  const double shorter = std::min(size.width(), size.height());
  // The factor 0.8 keeps the centre off the edges: a target of 1 puts it at 0.9 of the width, -1
  // at 0.1.
  const QPointF shineCentre((0.8 * _tiltX + 1) / 2 * size.width(),
                            (0.8 * _tiltY + 1) / 2 * size.height());
  QRadialGradient shine(shineCentre, 1.1 * shorter);
  shine.setColorAt(0, QColor(255, 255, 255, int(0.15 * 255)));
  shine.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillPath(bodyPath, shine);

  // Content: badge, title over the text, "前往 →".
  const double midY = size.height() / 2;
  const QRectF badge(kPadH, midY - kBadge / 2, kBadge, kBadge);
  QLinearGradient badgeFill(badge.topLeft(), badge.bottomLeft());
  badgeFill.setColorAt(0, QColor::fromRgba(0xFFF3DC8E));
  badgeFill.setColorAt(1, QColor::fromRgba(0xFFC9A13E));
  p.setBrush(badgeFill);
  p.drawEllipse(badge);
  const QRectF iconRect(badge.center().x() - 11, badge.center().y() - 11, 22, 22);
  const double dpr = devicePixelRatioF() * 2;  // the icon may be enlarged by the tilt
  const QPixmap hand =
      AppIcon::pixmap(QStringLiteral("volunteer_activism"), QColor::fromRgba(0xFF3D2F0A), 22, dpr);
  // The source rectangle is in the pixmap's own pixels, which are more than the 22 units it is
  // drawn at.
  p.drawPixmap(iconRect, hand, QRectF(QPointF(0, 0), QSizeF(hand.size())));

  const double textX = kPadH + kBadge + kGap;
  const double textW = textWidthFor(size.width());
  QTextLayout text(kText, textFont());
  const double textH = layoutLines(text, textW, 12 * 1.6);
  const QFontMetricsF titleMetrics(titleFont());
  const double blockH = titleMetrics.height() + 4 + textH;
  const double top = midY - blockH / 2;
  p.setFont(titleFont());
  p.setPen(QColor::fromRgba(kGoldText));
  // drawText takes the baseline, hence the ascent; the text layout below is placed by its top left
  // corner.
  p.drawText(QPointF(textX, top + titleMetrics.ascent()), kTitle);
  QColor description = QColor::fromRgba(kDescription);
  description.setAlphaF(0.9);
  p.setPen(description);
  text.draw(&p, QPointF(textX, top + titleMetrics.height() + 4));

  p.setFont(goFont());
  p.setPen(QColor::fromRgba(kGoldText));
  const QFontMetricsF goMetrics(goFont());
  p.drawText(QPointF(size.width() - kPadH - goMetrics.horizontalAdvance(kGo),
                     midY + goMetrics.ascent() / 2 - 1),
             kGo);
}
