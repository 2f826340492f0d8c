/*
 * Scrolls a strip sideways through a hidden horizontal scroll bar. Wheel turns, drags on the
 * viewport and the animation all end in setOffset, which clamps the logical offset and translates
 * it into a bar value, mirrored when reversed. User input stops a running animation first, so the
 * two don't compete for the offset. The bar's own signals then repaint the fade overlay that lies
 * on top of the viewport.
 */
#include "ui/pages/journey_scroll.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>

#include "theme/theme.h"

namespace {

// Fades the strip into the card at an edge beyond which more of it lies, so that an entry
// cut by the edge reads as continuing rather than as broken text.
class EdgeFade : public QWidget {
 public:
  explicit EdgeFade(QScrollArea* scroll) : QWidget(scroll), _scroll(scroll) {
    // The overlay covers the whole viewport, so without this it would take the presses and wheel
    // turns meant for what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QScrollBar* bar = _scroll->horizontalScrollBar();
    QPainter p(this);
    const QColor card = QColor::fromRgba(appColors().card);
    // Same colour at zero alpha, so only the opacity changes along the gradient.
    QColor clear = card;
    clear.setAlpha(0);
    // At most a quarter of the width for each edge: a strip 80 wide gets fades of 20, not 28.
    const int w = std::min(kWidth, width() / 4);
    if (bar->value() > bar->minimum()) {
      QLinearGradient g(0, 0, w, 0);
      g.setColorAt(0, card);
      g.setColorAt(1, clear);
      p.fillRect(QRect(0, 0, w, height()), g);
    }
    if (bar->value() < bar->maximum()) {
      QLinearGradient g(width() - w, 0, width(), 0);
      g.setColorAt(0, clear);
      g.setColorAt(1, card);
      p.fillRect(QRect(width() - w, 0, w, height()), g);
    }
  }

 private:
  static constexpr int kWidth = 28;
  QScrollArea* _scroll;
};

}  // namespace

WheelDragScroll::WheelDragScroll(bool reversed, QWidget* parent)
    : QScrollArea(parent), _reversed(reversed), _anim(new QVariantAnimation(this)) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);  // the cards inside are the stops
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  viewport()->setAutoFillBackground(false);
  viewport()->installEventFilter(this);
  _anim->setEasingCurve(QEasingCurve::OutCubic);
  connect(_anim, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setOffset(v.toInt()); });
  // A new content width (a rebuild, a resize) keeps the offset measured from the start.
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { setOffset(_offset); });
  _fade = new EdgeFade(this);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, _fade, qOverload<>(&QWidget::update));
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, _fade, qOverload<>(&QWidget::update));
}

int WheelDragScroll::maxExtent() const { return horizontalScrollBar()->maximum(); }

int WheelDragScroll::offset() const { return _offset; }

void WheelDragScroll::setOffset(int offset) {
  // _offset is the logical position and the bar value is derived from it. Reversed with a maximum
  // of 500, offset 0 puts the bar at 500 and offset 120 puts it at 380.
  _offset = std::clamp(offset, 0, maxExtent());
  horizontalScrollBar()->setValue(_reversed ? maxExtent() - _offset : _offset);
}

void WheelDragScroll::animateTo(int offset, int ms) {
  _anim->stop();
  _anim->setDuration(ms);
  _anim->setStartValue(_offset);
  _anim->setEndValue(std::clamp(offset, 0, maxExtent()));
  _anim->start();
}

void WheelDragScroll::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  setOffset(_offset);
  // The fade belongs to no layout, so it is fitted to the viewport by hand and raised above it.
  _fade->setGeometry(viewport()->geometry());
  _fade->raise();
}

void WheelDragScroll::wheelEvent(QWheelEvent* e) {
  // Pixel deltas win when the device sends them. The sign is turned so that scrolling down is
  // positive: an angle of -120 moves the bar by +120, and the reversed case subtracts from the
  // offset to get the same movement on screen.
  const int delta = e->pixelDelta().isNull() ? -e->angleDelta().y() : -e->pixelDelta().y();
  const int next = std::clamp(_offset + (_reversed ? -delta : delta), 0, maxExtent());
  if (next == _offset) {
    e->ignore();  // at an end: the page's column may scroll instead
    return;
  }
  // Otherwise the animation's next step would overwrite the new offset.
  _anim->stop();
  setOffset(next);
  e->accept();
}

bool WheelDragScroll::eventFilter(QObject* watched, QEvent* e) {
  if (watched == viewport()) {
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
          _dragging = true;
          _dragFrom = me->position().toPoint();
          // Moves are measured from the press, not from the previous move, so clamping at an end
          // adds up no error during the drag.
          _dragOffset = _offset;
          _anim->stop();
        }
        break;
      }
      case QEvent::MouseMove:
        if (_dragging) {
          const int dx = static_cast<QMouseEvent*>(e)->position().toPoint().x() - _dragFrom.x();
          // The content follows the pointer either way: 30 px to the right lowers the bar value by
          // 30, which is +30 in a reversed offset and -30 in a normal one.
          setOffset(_dragOffset + (_reversed ? dx : -dx));
        }
        break;
      case QEvent::MouseButtonRelease:
        _dragging = false;
        break;
      default:
        break;
    }
  }
  // The drag only watches these events; they go on to the base class unconsumed.
  return QScrollArea::eventFilter(watched, e);
}
