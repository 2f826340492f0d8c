// The sponsor card of the about page: a gold-framed dark card that tilts towards the
// pointer in perspective and opens the sponsor page when clicked. The card is painted
// directly through the perspective transform (not as a picture of itself), so its text
// stays as sharp as any other text on the page.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointF>
#include <QTransform>
#include <QWidget>
#include <functional>

class QVariantAnimation;

class SponsorCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTiltMs = 240;
  static constexpr int kSpaceAround = 30;  // above and below the card
  static constexpr int kSideRoom = 12;     // for the tilt and the shadows at the sides

  explicit SponsorCard(QWidget* parent = nullptr);

  // The tilt target and the tilt drawn now: the tilt is only painted, so these and its
  // animation are how tests see it. (0, 0) is flat.
  double tiltX() const { return _tiltX; }
  double tiltY() const { return _tiltY; }
  // The tilt drawn now, on its way to the target.
  QPointF shownTilt() const { return _shown; }
  QVariantAnimation* tiltAnimation() const { return _anim; }

  // The card's rectangle inside the widget (without the room around it).
  QRectF cardRect() const;
  // The perspective for a shown tilt, about the centre of a card of this size at the origin.
  static QTransform tiltTransform(double tx, double ty, const QSizeF& card);

  // Opens addresses; replaced by tests. Answers whether the address was opened.
  std::function<QCoro::Task<bool>(QString)> opener;
  static QString sponsorUrl();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  // Screens set a tilt without a pointer over the card.
  friend struct SponsorCardProbe;

  void _set(double x, double y);
  QCoro::Task<void> _open();
  double _cardHeightFor(double cardWidth) const;
  void _paintCard(QPainter& p, const QSizeF& size);
  QCoro::Task<void> _openSafely();

  double _tiltX = 0;
  double _tiltY = 0;
  QPointF _shown{0, 0};
  QVariantAnimation* _anim;
  bool _pressed = false;
  QImage _glowCache, _darkCache;
  QSize _glowFor, _darkFor;
};
