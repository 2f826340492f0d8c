/*
 * Lays a page over the client area of a window and hands back a result when it closes. The back
 * control, the keys and the mouse button all end in closeWith(), which announces the result,
 * closes the widget (and so schedules its deletion) and returns the focus. finished() hangs on two
 * signals: closedWith fills in the result, destroyed resumes the waiting coroutine. It must be
 * awaited before the route closes, or the result stays invalid.
 */
#include "ui/widgets/full_window_route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <coroutine>
#include <memory>

#include "theme/theme.h"
#include "ui/widgets/overlay_keyboard.h"
#include "ui/widgets/round_icon_button.h"

namespace {

constexpr int kBarHeight = 52;

}  // namespace

// The focus is recorded in the initialiser list, before setFocus() at the end moves it to the
// route.
FullWindowRoute::FullWindowRoute(QWidget* window, const QString& title, QWidget* page,
                                 const QString& objectName)
    : QWidget(window), _page(page), _focusBefore(window->focusWidget()) {
  setObjectName(objectName);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::NoFocus);  // neither a Tab stop nor a click target of its own
  keepKeyboardIn(this);

  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("routeTitleBar"));
  bar->setFixedHeight(kBarHeight);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 6, 16, 6);
  barRow->setSpacing(6);
  auto* back = new RoundIconButton(QStringLiteral("arrow_back"), QStringLiteral("返回"),
                                   RoundIconButton::Look::back(), bar);
  back->setObjectName(QStringLiteral("routeBackButton"));
  connect(back, &QAbstractButton::clicked, this, [this] { goBack(); });
  barRow->addWidget(back);
  auto* heading = new QLabel(title, bar);
  heading->setObjectName(QStringLiteral("routeTitle"));
  heading->setTextFormat(Qt::PlainText);
  heading->setFont(appFont(17, QFont::Bold));
  auto recolour = [heading] {
    QPalette pal = heading->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(appColors().textMain));
    heading->setPalette(pal);
  };
  recolour();
  connect(&ThemeBus::instance(), &ThemeBus::changed, heading, recolour);
  barRow->addWidget(heading, 1);
  rows->addWidget(bar);
  // The route becomes the page's parent and so deletes it along with itself.
  page->setParent(this);
  rows->addWidget(page, 1);

  // No layout of the window holds the route, so it watches the window's resize events to keep
  // covering it.
  window->installEventFilter(this);
  setGeometry(window->rect());
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
}

void FullWindowRoute::closeWith(const QVariant& result) {
  if (_done) return;
  // Set before the signal, so a slot that calls closeWith() again returns at once.
  _done = true;
  emit closedWith(result);
  // Comes after the signal, so listeners have the result first. Deletion on close is deferred to
  // the event loop, which keeps _focusBefore readable below.
  close();
  // Back where the route was opened from (the dialog under it), not the next widget of the
  // window's focus chain, which may lie under that dialog.
  if (_focusBefore && _focusBefore->isVisible() && _focusBefore->isEnabled())
    _focusBefore->setFocus(Qt::OtherFocusReason);
}

FullWindowRoute* FullWindowRoute::of(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (auto* route = qobject_cast<FullWindowRoute*>(w)) return route;
  return nullptr;
}

QCoro::Task<QVariant> FullWindowRoute::finished(QPointer<FullWindowRoute> route) {
  if (!route) co_return QVariant();
  // Resumes from the event loop once the route is gone, not from inside its destruction.
  struct Gone {
    QPointer<FullWindowRoute> route;
    // Shared with the closedWith slot. It stays an invalid QVariant when the route is destroyed
    // without closeWith(), as when its window goes.
    std::shared_ptr<QVariant> result = std::make_shared<QVariant>();
    bool await_ready() const noexcept { return !route; }
    void await_suspend(std::coroutine_handle<> waiting) {
      auto shared = result;
      QObject::connect(route, &FullWindowRoute::closedWith,
                       [shared](const QVariant& r) { *shared = r; });
      QObject::connect(route, &QObject::destroyed,
                       [waiting] { QTimer::singleShot(0, [waiting] { waiting.resume(); }); });
    }
    QVariant await_resume() const { return *result; }
  };
  // A named awaiter: g++ 12 destroys a temporary one twice.
  Gone gone{route};
  const QVariant result = co_await gone;
  co_return result;
}

bool FullWindowRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void FullWindowRoute::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape ||
      (e->key() == Qt::Key_Left && (e->modifiers() & Qt::AltModifier))) {
    goBack();
    return;
  }
  QWidget::keyPressEvent(e);
}

void FullWindowRoute::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::BackButton) {
    goBack();
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

void FullWindowRoute::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppColors& c = appColors();
  p.fillRect(rect(), QColor::fromRgba(c.bg));
  p.setPen(QColor::fromRgba(c.border));
  // The bar takes rows 0 to 51, so the line falls on row 52, the page's first, and shows where the
  // page paints nothing over it.
  p.drawLine(0, kBarHeight, width(), kBarHeight);
}
