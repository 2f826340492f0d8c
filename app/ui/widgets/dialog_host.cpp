#include "ui/widgets/dialog_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>
#include <chrono>
#include <memory>

#include "theme/theme.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/overlay_keyboard.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {

bool anyLayerReusingFrame(QWidget* window);

// A window painted to the screen keeps what it showed last; one that is not on screen
// (hidden, or painted only into pictures) holds nothing to reuse.
bool holdsShownPixels(QWidget* window) {
  const QWindow* handle = window->windowHandle();
  return handle && handle->isExposed() && window->testAttribute(Qt::WA_Mapped) &&
         !window->testAttribute(Qt::WA_DontShowOnScreen);
}

// One dimmed layer per dialog, a child of the top-level window that follows its size.
//
// Its first frame dims what the window showed last instead of painting the whole window
// again under it (a third of a dialog's first frame over the shell): for that one frame
// the layer counts as opaque, so nothing beneath it is painted and the pixels the window
// already holds stay. What changed beneath in the meantime (a hover, a focus ring) is
// painted in the frame after. Only a window on screen holds such pixels; a resize or a
// hide before that first frame makes them stale, and the layer paints as usual then.
class DialogLayer : public QWidget {
 public:
  DialogLayer(QWidget* window, QWidget* dialog, std::function<void()> onDismiss, bool dismissible)
      : QWidget(window),
        _dialog(dialog),
        _onDismiss(std::move(onDismiss)),
        _dismissible(dismissible),
        _focusBefore(window->focusWidget()) {
    setObjectName(QStringLiteral("dialogLayer"));
    setAttribute(Qt::WA_DeleteOnClose);
    // No focus of its own, not even by a click: a click on the dim or on a caption leaves
    // the keyboard where it was, and Tab goes round the dialog's controls.
    setFocusPolicy(Qt::NoFocus);
    keepKeyboardIn(this);
    dialog->setParent(this);
    window->installEventFilter(this);
    setGeometry(window->rect());
    placeDialog();
    _reusingFrame = holdsShownPixels(window) && !anyLayerReusingFrame(window);
    if (_reusingFrame) setAttribute(Qt::WA_OpaquePaintEvent);
    show();
    raise();
    dialog->show();
    dialog->setFocus();
  }

  QWidget* dialog() const { return _dialog; }
  bool reusingFrame() const { return _reusingFrame; }
  void setDismissible(bool on) { _dismissible = on; }

  void dismiss() {
    if (_closing) return;
    _closing = true;
    auto cb = std::move(_onDismiss);
    closeAndGiveFocusBack();
    if (cb) cb();
  }

  void closeQuietly() {
    if (_closing) return;
    _closing = true;
    closeAndGiveFocusBack();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() &&
        (event->type() == QEvent::Hide || event->type() == QEvent::Resize))
      stopReusingFrame();  // the whole window is painted again anyway
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
      placeDialog();
    }
    return QWidget::eventFilter(watched, event);
  }

  void resizeEvent(QResizeEvent*) override { placeDialog(); }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
    if (!_reusingFrame) return;
    // Once: any later paint, even in this frame, paints what lies beneath.
    stopReusingFrame();
    QMetaObject::invokeMethod(
        this, [this] { update(regionBeneath()); }, Qt::QueuedConnection);
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (_dialog && _dialog->geometry().contains(e->position().toPoint())) return;
    if (_dismissible) dismiss();
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape && _dismissible) {
      dismiss();
      return;
    }
    QWidget::keyPressEvent(e);
  }

  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) placeDialog();
    return QWidget::event(e);
  }

 private:
  void placeDialog() {
    if (!_dialog) return;
    // The dialog decides its own width limits; the layer keeps it inside the window.
    const QSize room = size();
    QSize hint = _dialog->sizeHint().expandedTo(_dialog->minimumSizeHint());
    hint = hint.boundedTo(_dialog->maximumSize());
    const int w = qMin(hint.width(), room.width());
    const int wanted = _dialog->hasHeightForWidth() ? _dialog->heightForWidth(w) : hint.height();
    const int h = qMin(qMin(wanted, _dialog->maximumHeight()), room.height());
    _dialog->setGeometry((room.width() - w) / 2, (room.height() - h) / 2, w, qMax(0, h));
  }

  void stopReusingFrame() {
    if (!_reusingFrame) return;
    _reusingFrame = false;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }

  // What the dialog leaves visible of the window: its opaque inside hides the rest, its
  // rounded corners do not.
  QRegion regionBeneath() const {
    QRegion beneath(rect());
    if (auto* frame = qobject_cast<SafeAlertDialog*>(_dialog.data());
        frame && frame->backgroundColor().alpha() == 255) {
      const int corner = qCeil(frame->cornerRadius());
      beneath -= frame->geometry().adjusted(corner, corner, -corner, -corner);
    }
    return beneath;
  }

  // Hiding the focused layer would move the keyboard to the next widget of the window,
  // often one under a dialog that stays open; the focus goes back where it was instead.
  void closeAndGiveFocusBack() {
    const QPointer<QWidget> back = _focusBefore;
    QWidget* window = parentWidget();
    close();
    if (back && back->isVisible() && back->isEnabled()) {
      back->setFocus(Qt::OtherFocusReason);
      return;
    }
    // Gone or disabled: the newest dialog still open takes it, so Esc still reaches it.
    const QList<QWidget*> open = DialogHost::openDialogs(window);
    if (!open.isEmpty()) open.back()->parentWidget()->setFocus(Qt::OtherFocusReason);
  }

  QPointer<QWidget> _dialog;
  std::function<void()> _onDismiss;
  bool _dismissible;
  QPointer<QWidget> _focusBefore;
  bool _closing = false;
  bool _reusingFrame = false;
};

bool anyLayerReusingFrame(QWidget* window) {
  for (QObject* child : window->children())
    if (auto* layer = dynamic_cast<DialogLayer*>(child); layer && layer->reusingFrame())
      return true;
  return false;
}

DialogLayer* layerOf(QWidget* dialog) {
  for (QWidget* w = dialog; w; w = w->parentWidget()) {
    if (auto* layer = dynamic_cast<DialogLayer*>(w); layer && layer->dialog() == dialog)
      return layer;
  }
  return nullptr;
}

// Held by a window whose snack bars run on a clock of their own.
class SnackBarClock : public QObject {
 public:
  SnackBarClock(QWidget* window, DeadlineFactory deadlines)
      : QObject(window), deadlines(std::move(deadlines)) {}
  DeadlineFactory deadlines;

  // Without a meta-object of its own, found by its C++ type.
  static SnackBarClock* of(QWidget* window) {
    for (QObject* child : window->children())
      if (auto* clock = dynamic_cast<SnackBarClock*>(child)) return clock;
    return nullptr;
  }
};

class SnackBar : public QWidget {
 public:
  SnackBar(QWidget* window, const QString& text, int durationMs, const SnackBarLook& look)
      : QWidget(window), _width(look.width) {
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kPadX, 12, kPadX, 12);
    layout->setSpacing(look.signGap);
    if (!look.sign.isEmpty()) {
      _sign = new IconView(look.sign, look.signSize, &AppColors::card, this);
      _sign->setObjectName(QStringLiteral("snackBarSign"));
      _sign->setFixedColor(look.signColor);
      layout->addWidget(_sign, 0, Qt::AlignVCenter);
    }
    _label = new QLabel(text, this);
    _label->setObjectName(QStringLiteral("snackBarText"));
    _label->setTextFormat(Qt::PlainText);
    _label->setWordWrap(true);
    _label->setFont(appFont(look.textSize));
    layout->addWidget(_label, 1);
    window->installEventFilter(this);
    place();
    show();
    raise();
    const SnackBarClock* clock = SnackBarClock::of(window);
    _expiry = makeDeadline(clock ? clock->deadlines : DeadlineFactory{}, [this] { close(); });
    _expiry->start(std::chrono::milliseconds(qMax(1, durationMs)));
  }

  QString text() const { return _label->text(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    const AppColors& c = appColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(path, QColor::fromRgba(c.textMain));
    QPalette pal = _label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(c.card));
    _label->setPalette(pal);
  }

 private:
  static constexpr int kPadX = 16;
  static constexpr int kMargin = 24;

  void place() {
    QWidget* w = parentWidget();
    const int width = qMax(0, qMin(_width, w->width() - 2 * kMargin));
    int text = width - 2 * kPadX;
    if (_sign) text -= _sign->sizeHint().width() + layout()->spacing();
    _label->setFixedWidth(qMax(40, text));
    adjustSize();
    setGeometry((w->width() - width) / 2, w->height() - height() - kMargin, width, height());
  }

  int _width;
  IconView* _sign = nullptr;
  QLabel* _label;
  std::unique_ptr<Deadline> _expiry;
};

QWidget* windowOf(QWidget* context) { return context ? context->window() : nullptr; }

}  // namespace

namespace DialogHost {

void show(QWidget* context, QWidget* dialog, std::function<void()> onDismiss, bool dismissible) {
  QWidget* window = windowOf(context);
  if (!window || !dialog) {
    delete dialog;
    return;
  }
  new DialogLayer(window, dialog, std::move(onDismiss), dismissible);
}

void close(QWidget* dialog) {
  if (!dialog) return;
  if (DialogLayer* layer = layerOf(dialog)) layer->closeQuietly();
}

void setDismissible(QWidget* dialog, bool dismissible) {
  if (!dialog) return;
  if (DialogLayer* layer = layerOf(dialog)) layer->setDismissible(dismissible);
}

QList<QWidget*> openDialogs(QWidget* context) {
  QList<QWidget*> out;
  QWidget* window = windowOf(context);
  if (!window) return out;
  for (QObject* child : window->children()) {
    if (auto* layer = dynamic_cast<DialogLayer*>(child);
        layer && layer->isVisible() && layer->dialog())
      out.append(layer->dialog());
  }
  return out;
}

}  // namespace DialogHost

void showSnackBar(QWidget* context, const QString& text, int durationMs, const SnackBarLook& look) {
  QWidget* window = windowOf(context);
  if (!window) return;
  for (QObject* child : window->children()) {
    if (auto* old = dynamic_cast<SnackBar*>(child)) old->close();
  }
  new SnackBar(window, text, durationMs, look);
}

void setSnackBarDeadlines(QWidget* window, DeadlineFactory deadlines) {
  if (!window) return;
  delete SnackBarClock::of(window);
  if (deadlines) new SnackBarClock(window, std::move(deadlines));
}

QString currentSnackBarText(QWidget* context) {
  const auto* bar = static_cast<SnackBar*>(currentSnackBar(context));
  return bar ? bar->text() : QString();
}

QWidget* currentSnackBar(QWidget* context) {
  QWidget* window = windowOf(context);
  if (!window) return nullptr;
  QWidget* shown = nullptr;
  for (QObject* child : window->children()) {
    if (auto* bar = dynamic_cast<SnackBar*>(child); bar && bar->isVisible()) shown = bar;
  }
  return shown;
}
