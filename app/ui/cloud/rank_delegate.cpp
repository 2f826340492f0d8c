/*
 * Draws leaderboard rows directly with the painter, without a widget per row. paint() fills the
 * background, then moves x to the right past the rank mark and the avatar. It measures the
 * distance from the right end next, because the name and the profile line get only the room left
 * between the two. Row data comes from the model by index, and the picture from the shared image
 * cache. The painter is saved at the start and restored at the end, so the helpers are free to
 * change pen, brush and font.
 */
#include "ui/cloud/rank_delegate.h"

#include <QPainter>
#include <algorithm>

#include "core/format.h"
#include "theme/theme.h"
#include "ui/widgets/avatar_url.h"
#include "ui/widgets/network_image_cache.h"
#include "ui/widgets/user_avatar.h"

namespace {

// The offsets in paint() depend on this height. The box is 54 - 4 = 50 high, and the texts run
// from 18 above its middle to 19 below, so a smaller row would cut them.
constexpr int kRowHeight = 54;
constexpr int kAvatar = 26;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The rank in a medal for the first three, plain after them.
void paintRankMark(QPainter& painter, const QRectF& mark, int rank) {
  QPainter* p = &painter;
  const AppColors& c = appColors();
  // The rank must be at least 1, because it indexes the medals as rank - 1: rank 1 takes the first
  // colour and rank 3 the last. paint() passes row + 1.
  if (rank <= 3) {
    static const QRgb medals[] = {0xFFE8A93D, 0xFF9AA5AF, 0xFFC88A5A};
    p->setPen(Qt::NoPen);
    p->setBrush(QColor::fromRgba(medals[rank - 1]));
    p->drawEllipse(mark);
    p->setPen(QColor::fromRgba(kOnAccent));
    p->setFont(appFont(12, QFont::Bold));
  } else {
    p->setPen(QColor::fromRgba(c.textMuted));
    p->setFont(appFont(12.5));
  }
  p->drawText(mark, Qt::AlignCenter | Qt::TextSingleLine, QString::number(rank));
}

}  // namespace

QSize RankDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // The height is the same for every index, which the list's uniform item sizes rely on.
  return {option.rect.width(), kRowHeight};
}

void RankDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  const AppColors& c = appColors();
  // A reference into the model's rows, which row() returns without a range check; it is valid
  // until the rows are replaced.
  const RankRow& r = _model->row(index.row());
  const int rank = index.row() + 1;
  // With no own row the model holds -1, which matches no index.
  const bool own = index.row() == _model->own();
  // Two pixels off the top and bottom leave a gap of four between the boxes of neighbouring rows.
  const QRectF box = QRectF(option.rect).adjusted(4, 2, -4, -2);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  paintBackground(*p, option, box, own);

  double x = box.left() + 10;
  const double mid = box.center().y();
  paintRankMark(*p, QRectF(x, mid - 12, 24, 24), rank);
  x += 24 + 12;

  // The avatar (with room for its frame).
  const double avatarBox = kAvatar * 1.33;
  // The area is 26 * 1.33 = 34.58 wide, 8.58 more than the avatar. Moving it left by half of that,
  // 4.29, keeps the avatar itself at x, so x then advances by kAvatar alone.
  paintAvatar(*p, QRectF(x - (avatarBox - kAvatar) / 2, mid - avatarBox / 2, avatarBox, avatarBox),
              r);
  x += kAvatar + 12;

  // The distance at the right end.
  const QString distance = qs(formatDistance(r.cm));
  const QFont distFont = appFont(13.5, QFont::Bold);
  const double distW = QFontMetricsF(distFont).horizontalAdvance(distance);
  const double right = box.right() - 14;
  p->setFont(distFont);
  p->setPen(QColor::fromRgba(c.textMain));
  p->drawText(QRectF(right - distW, box.top(), distW + 1, box.height()),
              Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, distance);

  // Name (with the own badge) over the profile line.
  const double textRight = right - distW - 16;
  const QFont nameFont = appFont(13, QFont::DemiBold);
  const QFontMetricsF nfm(nameFont);
  const QString badge = QStringLiteral("我");
  const QFont badgeFont = appFont(10.5, QFont::DemiBold);
  // Holds 10 of padding inside the badge and a gap of 6 before it. A text 11 wide gives 27, of
  // which the badge rectangle below takes 21. Other rows reserve nothing.
  const double badgeW = own ? QFontMetricsF(badgeFont).horizontalAdvance(badge) + 10 + 6 : 0;
  // Never negative, even when a long distance or a narrow view leaves no room for the name.
  const double nameRoom = std::max(0.0, textRight - x - badgeW);
  const QString name = nfm.elidedText(rankShownName(r.nickname), Qt::ElideRight, nameRoom);
  const double nameW = nfm.horizontalAdvance(name);
  const double nameTop = mid - 18;
  p->setFont(nameFont);
  p->setPen(QColor::fromRgba(c.textMain));
  p->drawText(QRectF(x, nameTop, nameRoom + 1, 20), Qt::AlignVCenter | Qt::AlignLeft, name);
  if (own) {
    // Placed after the shortened name's real width, so the badge follows a short name closely and
    // still fits after a long one.
    const QRectF b(x + nameW + 6, nameTop + 2, badgeW - 6, 16);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor::fromRgba(c.accent));
    p->drawRoundedRect(b, 5, 5);
    p->setFont(badgeFont);
    p->setPen(QColor::fromRgba(kOnAccent));
    p->drawText(b, Qt::AlignCenter, badge);
  }
  const QFont lineFont = appFont(11.5);
  // Uses the full width, since the badge stands only on the name's line. An empty bio gives way to
  // the id.
  const QString line = QFontMetricsF(lineFont).elidedText(
      r.bio.isEmpty() ? r.id : r.bio, Qt::ElideRight, std::max(0.0, textRight - x));
  p->setFont(lineFont);
  p->setPen(QColor::fromRgba(c.textMuted));
  p->drawText(QRectF(x, mid + 1, std::max(0.0, textRight - x) + 1, 18),
              Qt::AlignVCenter | Qt::AlignLeft, line);
  p->restore();
}

// The own row tinted, a hovered or focused one lit, the focus ringed.
void RankDelegate::paintBackground(QPainter& painter, const QStyleOptionViewItem& option,
                                   const QRectF& box, bool own) const {
  QPainter* p = &painter;
  const AppColors& c = appColors();
  // The own row keeps its tint under the pointer: the hover fill is drawn only for other rows.
  if (own) {
    p->setPen(QPen(withAlpha(c.accent, 0.35), 1));
    p->setBrush(withAlpha(c.accent, 0.1));
    // The half-pixel inset puts the one-pixel outline on whole pixels, so it isn't blurred over
    // two.
    p->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  } else if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
    p->setPen(Qt::NoPen);
    p->setBrush(QColor::fromRgba(c.hover));
    p->drawRoundedRect(box, 8, 8);
  }
  // The row's state alone isn't enough, the view must hold the focus too. Drawn last, so the ring
  // also shows on the own row.
  if ((option.state & QStyle::State_HasFocus) && _view->hasFocus()) {
    p->setPen(QPen(QColor::fromRgba(c.accent), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
}

void RankDelegate::paintAvatar(QPainter& p, const QRectF& area, const RankRow& r) const {
  NetworkImageCache::ListPicture picture;
  // Without a URL the picture keeps its default values and the avatar is painted from those and
  // the shown name. _asked lasts from one paint to the next, and is mutable because painting is
  // const.
  if (const std::optional<QUrl> url = avatarUrl(r.id, r.av))
    picture = NetworkImageCache::instance().forList(*url, 2 * kAvatar, _view, _asked);
  UserAvatar::paintAvatar(p, area, kAvatar, rankShownName(r.nickname), picture.image,
                          picture.initial, r.frame);
}
