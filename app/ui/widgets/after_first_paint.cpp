#include "ui/widgets/after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <vector>

namespace {

// Waits for the page's first paint, then runs the rest at the next turn, so that the
// frame goes to the screen first.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget* page, std::function<void()> rest)
      : QObject(page), _page(page), _rest(std::move(rest)) {
    page->installEventFilter(this);
    // A page that is not shown yet at the next turn will not paint soon: build it then.
    QTimer::singleShot(0, this, [this] {
      if (!_page->isVisible()) _run();
    });
    QTimer::singleShot(250, this, [this] { _run(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _page && event->type() == QEvent::Paint) {
      _page->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] { _run(); });
    }
    return false;
  }

 private:
  void _run() {
    if (!_rest) return;
    auto rest = std::move(_rest);
    _rest = nullptr;
    _page->removeEventFilter(this);
    rest();
    deleteLater();
  }

  QWidget* _page;
  std::function<void()> _rest;
};

}  // namespace

void afterFirstPaint(QWidget* page, std::function<void()> rest) {
  new FirstPaintWatch(page, std::move(rest));
}

QWidget* lastFocusableIn(QWidget* root) {
  QWidget* last = root;
  for (QWidget* w = root->nextInFocusChain(); root->isAncestorOf(w); w = w->nextInFocusChain())
    if (w->focusPolicy() != Qt::NoFocus) last = w;
  return last;
}

QWidget* chainAfter(QWidget* last, QWidget* part) {
  std::vector<QWidget*> focusable;
  for (QWidget* w = part->nextInFocusChain(); part->isAncestorOf(w); w = w->nextInFocusChain())
    if (w->focusPolicy() != Qt::NoFocus) focusable.push_back(w);
  for (QWidget* w : focusable) {
    QWidget::setTabOrder(last, w);
    last = w;
  }
  return last;
}
