/*
 * Shows one avatar frame as a clickable card: the account's avatar under the frame picture, then
 * title, hint, wearing state and id. The constructor loads the picture and prepares a grey copy;
 * setState() decides which of them is used and which texts are visible, while setAccount() changes
 * only the avatar. The card paints its background and border itself, and an overlay child paints
 * picture and lock from the card's current state.
 */
#include "ui/about/frame_card.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "theme/theme.h"
#include "ui/widgets/activatable.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/role_label.h"
#include "ui/widgets/tint_box.h"
#include "ui/widgets/user_avatar.h"

namespace {

// Over the avatar: the frame picture and, when locked, the lock.
class FrameOverlay : public QWidget {
 public:
  FrameOverlay(FrameCard* card, QWidget* square) : QWidget(square), _card(card) {
    setGeometry(square->rect());
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QImage pic = _card->shownPicture();
    if (!pic.isNull()) {
      const QRectF box(0, 0, FrameCard::kSquare, FrameCard::kSquare);
      QSizeF s = pic.size();
      // Fits the picture into the square without distortion, then centres it. In a square of side
      // 80, a 200 × 100 picture would be drawn 80 × 40, starting 20 from the top.
      s.scale(box.size(), Qt::KeepAspectRatio);
      const QRectF target(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2,
                          s.width(), s.height());
      if (!_card->unlocked()) p.setOpacity(0.5);
      p.drawImage(target, pic);
      p.setOpacity(1);
    }
    if (_card->showsLock()) {
      // At the lower right, so the avatar's initial stays readable under it.
      const QRectF lock(width() - 24 - 4, height() - 24 - 4, 24, 24);
      // A soft black shadow under the white lock.
      const QPixmap shadow =
          AppIcon::pixmap(QStringLiteral("lock_outline"), QColor(0, 0, 0), 24, devicePixelRatioF());
      for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
          // Twenty-five faint copies, shifted by up to 2 px each way, add up to a soft shadow.
          // Where all overlap the cover is 1 - (1 - 0.55/12)^25, about 0.69. The extra 1 on dy
          // drops the shadow slightly below the lock.
          p.setOpacity(0.55 / 12);
          p.drawPixmap(lock.translated(dx, dy + 1), shadow,
                       QRectF(QPointF(0, 0), QSizeF(shadow.size())));
        }
      }
      p.setOpacity(1);
      const QPixmap white =
          AppIcon::pixmap(QStringLiteral("lock_outline"), Qt::white, 24, devicePixelRatioF());
      p.drawPixmap(lock, white, QRectF(QPointF(0, 0), QSizeF(white.size())));
    }
  }

 private:
  FrameCard* _card;
};

}  // namespace

QImage FrameCard::greyed(const QImage& picture) {
  QImage img = picture.convertToFormat(QImage::Format_ARGB32);  // straight, not premultiplied
  for (int y = 0; y < img.height(); ++y) {
    // A picture already in this format shares its data with the converted one. The non-const
    // scanLine() detaches first, so the caller's image stays unchanged.
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = line[x];
      // Weighted brightness: pure red (255, 0, 0) gives 54.2, rounded to 54 in all three channels,
      // with alpha kept.
      const int l = qBound(
          0, int(std::lround(0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c))), 255);
      line[x] = qRgba(l, l, l, qAlpha(c));
    }
  }
  return img;
}

FrameCard::FrameCard(FrameDef frame, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _frame(std::move(frame)), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("frameCard"));
  setAccessibleName(_frame.title);
  makeActivatable(this, [this] {
    if (_tappable && _onTap) _onTap();
  });
  setFixedWidth(kWidth);
  _picture = QImage(_frame.picture());
  // If loading fails both images stay null, and the overlay then draws no frame.
  if (!_picture.isNull()) _grey = greyed(_picture);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 16, 12, 14);
  column->setSpacing(6);
  _square = new QWidget(this);
  // Rounded up so that a fractional side still fits in whole pixels.
  const int side = int(std::ceil(kSquare));
  _square->setFixedSize(side, side);
  _avatar = new UserAvatar(QString(), 0, QString(), kAvatar, QString(), _square);
  _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  _avatar->move(int(std::lround((kSquare - kAvatar) / 2)),
                int(std::lround((kSquare - kAvatar) / 2)));
  _overlay = new FrameOverlay(this, _square);
  _overlay->raise();
  column->addWidget(_square, 0, Qt::AlignHCenter);
  column->addSpacing(4);
  _title = new RoleLabel(_frame.title, {appFont(13.5, QFont::DemiBold)}, this);
  column->addWidget(_title, 0, Qt::AlignHCenter);
  auto* hint = new RoleLabel(_frame.hint, {appFont(11), &AppColors::textMuted}, this);
  hint->setAlignment(Qt::AlignHCenter);
  hint->setWordWrap(true);
  column->addWidget(hint);
  _wornPill = new TintBox({&AppColors::accent, 0.14}, {&AppColors::accent, 0}, 9, this);
  auto* pillRow = new QHBoxLayout(_wornPill);
  pillRow->setContentsMargins(9, 3, 9, 3);
  _wornText = new RoleLabel(QStringLiteral("佩戴中 · 点击取下"),
                            {appFont(10.5), &AppColors::accent}, _wornPill);
  pillRow->addWidget(_wornText);
  column->addWidget(_wornPill, 0, Qt::AlignHCenter);
  _wearText = new RoleLabel(QStringLiteral("点击佩戴"), {appFont(10.5), &AppColors::accent}, this);
  column->addWidget(_wearText, 0, Qt::AlignHCenter);
  QFont mono = appFont(10);
  mono.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                    QStringLiteral("monospace")});
  mono.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  auto* id = new RoleLabel(_frame.id, {mono, &AppColors::textMuted}, this);
  id->setAlpha(0.65);
  column->addWidget(id, 0, Qt::AlignHCenter);
  // Has to come after the last child is created. Clicks on the labels or the avatar then pass
  // through to the card's own mouseReleaseEvent().
  for (QWidget* w : findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
  setState(false, false, false);
}

void FrameCard::setAccount(const QString& userId, int avatarVersion, const QString& name) {
  _avatar->setData(userId, avatarVersion, name, kAvatar, QString());
}

void FrameCard::setState(bool unlocked, bool worn, bool tappable) {
  _unlocked = unlocked;
  _worn = worn;
  _tappable = tappable;
  _title->setRole(unlocked ? &AppColors::textMain : &AppColors::textMuted);
  _wornPill->setVisible(worn);
  // A worn frame shows the pill instead, and a locked one shows neither text unless it is worn.
  _wearText->setVisible(unlocked && !worn);
  if (tappable)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  update();
  // The overlay reads the card's flags while painting, so it is repainted along with the border.
  _overlay->update();
}

QImage FrameCard::shownPicture() const { return _unlocked ? _picture : _grey; }

void FrameCard::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double bw = _worn ? 1.4 : 1.0;
  p.setPen(QPen(QColor::fromRgba(_worn ? c.accent : c.track), bw));
  p.setBrush(QColor::fromRgba(c.card));
  // A pen is centred on its path, so the rectangle is inset by half the pen's width: 0.7 for the
  // 1.4 border of a worn frame. Without this the outer half would be clipped.
  p.drawRoundedRect(QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), 14, 14);
}

void FrameCard::mouseReleaseEvent(QMouseEvent* e) {
  // Acts on release inside the card, so dragging off before letting go cancels the click.
  if (_tappable && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) &&
      _onTap)
    _onTap();
}
