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
  explicit EdgeFade(QScrollArea* scroll) : QWidget(scroll), scroll_(scroll) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QScrollBar* bar = scroll_->horizontalScrollBar();
    QPainter p(this);
    const QColor card = QColor::fromRgba(appColors().card);
    QColor clear = card;
    clear.setAlpha(0);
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
  QScrollArea* scroll_;
};

}  // namespace

WheelDragScroll::WheelDragScroll(bool reversed, QWidget* parent)
    : QScrollArea(parent), reversed_(reversed), anim_(new QVariantAnimation(this)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  viewport()->setAutoFillBackground(false);
  viewport()->installEventFilter(this);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toInt()); });
  // A new content width (a rebuild, a resize) keeps the offset measured from the start.
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { setOffset(offset_); });
  fade_ = new EdgeFade(this);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, fade_, qOverload<>(&QWidget::update));
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, fade_, qOverload<>(&QWidget::update));
}

int WheelDragScroll::maxExtent() const { return horizontalScrollBar()->maximum(); }

int WheelDragScroll::offset() const { return offset_; }

void WheelDragScroll::setOffset(int offset) {
  offset_ = std::clamp(offset, 0, maxExtent());
  horizontalScrollBar()->setValue(reversed_ ? maxExtent() - offset_ : offset_);
}

void WheelDragScroll::animateTo(int offset, int ms) {
  anim_->stop();
  anim_->setDuration(ms);
  anim_->setStartValue(offset_);
  anim_->setEndValue(std::clamp(offset, 0, maxExtent()));
  anim_->start();
}

void WheelDragScroll::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  setOffset(offset_);
  fade_->setGeometry(viewport()->geometry());
  fade_->raise();
}

void WheelDragScroll::wheelEvent(QWheelEvent* e) {
  const int delta = e->pixelDelta().isNull() ? -e->angleDelta().y() : -e->pixelDelta().y();
  const int next = std::clamp(offset_ + (reversed_ ? -delta : delta), 0, maxExtent());
  if (next == offset_) {
    e->ignore();  // at an end: the page's column may scroll instead
    return;
  }
  anim_->stop();
  setOffset(next);
  e->accept();
}

bool WheelDragScroll::eventFilter(QObject* watched, QEvent* e) {
  if (watched == viewport()) {
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
          dragging_ = true;
          dragFrom_ = me->position().toPoint();
          dragOffset_ = offset_;
          anim_->stop();
        }
        break;
      }
      case QEvent::MouseMove:
        if (dragging_) {
          const int dx = static_cast<QMouseEvent*>(e)->position().toPoint().x() - dragFrom_.x();
          setOffset(dragOffset_ + (reversed_ ? dx : -dx));
        }
        break;
      case QEvent::MouseButtonRelease:
        dragging_ = false;
        break;
      default:
        break;
    }
  }
  return QScrollArea::eventFilter(watched, e);
}
