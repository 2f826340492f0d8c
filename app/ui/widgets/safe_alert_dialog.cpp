/*
 * Builds the dialog's frame, fits it to its window and delivers its result once. event() finds the
 * window and watches it, and applyLimits() turns the window's size into the dialog's maximum size.
 * The size hints and the scroll bar's placing all compare the natural height with that maximum, so
 * they agree on whether the content scrolls. closeWith() and markDismissed() share _finished, so
 * whichever comes first emits finished; open() passes that to a callback and present() to a
 * waiting coroutine.
 */
#include "ui/widgets/safe_alert_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "ui/widgets/dialog_host.h"

namespace {
std::optional<int>& insetOverride() {
  static std::optional<int> v;
  return v;
}

constexpr int kTitleTop = 24, kSide = 24, kActionsBottom = 20, kActionsTop = 0;

// A scroll view that asks for its content's whole height; the dialog decides how much of
// it fits.
class DialogScroll : public QScrollArea {
 public:
  DialogScroll() {
    setFrameShape(QFrame::NoFrame);
    // A click on a caption or on empty space leaves the focus in the field it was in.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // A control the keyboard reaches comes into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      if (now && widget() && widget()->isAncestorOf(now)) ensureWidgetVisible(now, 4, 4);
    });
  }
  QSize sizeHint() const override {
    QWidget* w = widget();
    return w ? w->sizeHint() : QSize(0, 0);
  }
  QSize minimumSizeHint() const override { return QSize(0, 0); }

 protected:
  // Content that grows or shrinks (an error line shown) makes the dialog size itself again.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // QScrollArea filters its content's events, so they arrive here. updateGeometry() then makes
    // the layouts above ask again, and the request climbs to SafeAlertDialog::event(), which
    // passes it to the host.
    const bool handled = QScrollArea::eventFilter(watched, event);
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return handled;
  }
};

int contentHeightFor(QWidget* content, int width) {
  if (!content) return 0;
  if (content->hasHeightForWidth()) return content->heightForWidth(width);
  return content->sizeHint().height();
}

// The width the content's wrapped paragraphs would take on one line each: a dialog with a
// long paragraph is as wide as the window allows, one with a short sentence stays narrow.
int unwrappedTextWidth(const QWidget* content) {
  if (!content) return 0;
  int widest = 0;
  QList<const QLabel*> labels = content->findChildren<const QLabel*>();
  if (auto* self = qobject_cast<const QLabel*>(content)) labels << self;
  for (const QLabel* l : labels) {
    if (!l->wordWrap() || l->isHidden()) continue;
    // Markup is turned into plain text first, or the tags would count as width.
    const QString text = Qt::mightBeRichText(l->text()) && l->textFormat() != Qt::PlainText
                             ? QTextDocumentFragment::fromHtml(l->text()).toPlainText()
                             : l->text();
    const QMargins m = l->contentsMargins();
    for (const QString& line : text.split(QLatin1Char('\n')))
      widest = qMax(widest, l->fontMetrics().horizontalAdvance(line) + m.left() + m.right() +
                                2 * l->margin() + 1);
  }
  return widest;
}
}  // namespace

QScrollArea* safeDialogContent(QWidget* content) {
  auto* scroll = new DialogScroll;
  scroll->setWidget(content);
  content->setAutoFillBackground(false);  // setWidget turned it on; the dialog paints
  return scroll;
}

// The first call wins: after a normal close the dialog's destruction calls this again with an
// empty result, which is dropped. With no handle yet, only done and result are set, and
// await_ready() then lets the coroutine go on without suspending.
void SafeAlertDialog::ResultAwaiter::State::complete(const QVariant& v) {
  if (done) return;
  done = true;
  result = v;
  if (handle) {
    auto h = handle;
    handle = {};
    // Resume from the event loop, never from inside the click or close that finished us.
    QTimer::singleShot(0, qApp, [h] { h.resume(); });
  }
}

SafeAlertDialog::SafeAlertDialog(std::optional<QString> title, QWidget* content,
                                 QList<QWidget*> actions, std::optional<QColor> backgroundColor,
                                 std::optional<double> cornerRadius,
                                 std::optional<QMargins> contentPadding, QWidget* parent)
    : QWidget(parent),
      _content(content),
      _actions(std::move(actions)),
      _background(backgroundColor),
      _radius(cornerRadius.value_or(16)),
      _padding(
          contentPadding.value_or(title ? QMargins(24, 16, 24, 24) : QMargins(24, 24, 24, 24))) {
  setObjectName(QStringLiteral("safeAlertDialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (title) {
    _titleLabel = new QLabel(*title, this);
    _titleLabel->setTextFormat(Qt::PlainText);
    _titleLabel->setWordWrap(true);
    _titleLabel->setFont(appFont(17, QFont::DemiBold));
    _titleLabel->setContentsMargins(kSide, kTitleTop, kSide, 0);
    column->addWidget(_titleLabel);
  }
  // Without content an empty widget fills the scroll view, so _scroll is never null. _content
  // itself stays null, and the size code counts it as zero.
  _scroll = safeDialogContent(_content ? _content : new QWidget);
  auto* padded = new QWidget(this);
  _paddedLayout = new QVBoxLayout(padded);
  _paddedLayout->setContentsMargins(_padding);
  _paddedLayout->addWidget(_scroll);
  // The stretch gives this part the height left over, so a short dialog squeezes the content
  // before the title and the buttons.
  column->addWidget(padded, 1);
  if (!_actions.isEmpty()) {
    _actionRow = new QWidget(this);
    auto* row = new QHBoxLayout(_actionRow);
    row->setContentsMargins(kSide, kActionsTop, kSide, kActionsBottom);
    row->setSpacing(8);
    row->addStretch(1);
    for (QWidget* a : _actions) row->addWidget(a);
    column->addWidget(_actionRow);
  }
  applyColors();
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] {
    applyColors();
    update();
  });
  if (auto* im = QGuiApplication::inputMethod())
    connect(im, &QInputMethod::keyboardRectangleChanged, this, [this] { applyLimits(); });
}

QString SafeAlertDialog::title() const { return _titleLabel ? _titleLabel->text() : QString(); }

void SafeAlertDialog::setTitle(const QString& title) {
  if (!_titleLabel) return;
  _titleLabel->setText(title);
  updateGeometry();
}

QColor SafeAlertDialog::backgroundColor() const {
  return _background ? *_background : QColor::fromRgba(appColors().card);
}

void SafeAlertDialog::applyColors() {
  QPalette pal = palette();
  const AppColors& c = appColors();
  pal.setColor(QPalette::WindowText, QColor::fromRgba(c.textMain));
  pal.setColor(QPalette::Text, QColor::fromRgba(c.textMain));
  setPalette(pal);
  if (_titleLabel) _titleLabel->setPalette(pal);
}

// The override is looked at first, even when window is null. Otherwise the overlap is taken in
// screen coordinates: a window 800 high with its top at 100 has bottom() 899, so a panel starting
// at 600 covers 899 - 600 + 1 = 300. The bounds make a panel below the window count as 0 and one
// above its top as the full height.
int SafeAlertDialog::bottomInset(const QWidget* window) {
  if (insetOverride()) return *insetOverride();
  auto* im = QGuiApplication::inputMethod();
  if (!im || !window || !im->isVisible()) return 0;
  const QRectF kb = im->keyboardRectangle();
  if (kb.isEmpty()) return 0;
  const QRect win(window->mapToGlobal(QPoint(0, 0)), window->size());
  const int covered = win.bottom() - int(kb.top()) + 1;
  return qBound(0, covered, win.height());
}

void SafeAlertDialog::setBottomInsetOverride(std::optional<int> inset) {
  insetOverride() = inset;
  // Dialogs already open take up the new inset at once.
  for (QWidget* w : QApplication::allWidgets()) {
    if (auto* d = qobject_cast<SafeAlertDialog*>(w)) d->applyLimits();
  }
}

int SafeAlertDialog::verticalMargin() const {
  return bottomInset(window() != this ? window() : nullptr) > 0 ? 12 : 24;
}

bool SafeAlertDialog::event(QEvent* e) {
  // The host places dialogs on its layout requests: a new size of ours goes to it.
  if (e->type() == QEvent::LayoutRequest && parentWidget())
    QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
  if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest) _placeScrollBar();
  // The window can become known or change at either event, so both compare it with the watched
  // one. The filter is moved over, or resizes of the former window would still arrive here.
  if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) {
    QWidget* win = window() != this ? window() : nullptr;
    if (win != _watchedWindow) {
      if (_watchedWindow) _watchedWindow->removeEventFilter(this);
      _watchedWindow = win;
      if (win) win->installEventFilter(this);
    }
    applyLimits();
  }
  return QWidget::event(e);
}

bool SafeAlertDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _watchedWindow && event->type() == QEvent::Resize) applyLimits();
  return QWidget::eventFilter(watched, event);
}

// In a window of 400 by 600 with margins of 24 the limit is 352 by 552; in one 1000 wide the width
// stops at 420. A window smaller than its margins gives 0, not a negative size.
void SafeAlertDialog::applyLimits() {
  QWidget* win = _watchedWindow;
  if (!win) {
    setMaximumSize(kMaxWidth, QWIDGETSIZE_MAX);
    return;
  }
  const int maxW = qMax(0, qMin(kMaxWidth, win->width() - 2 * horizontalMargin()));
  const int maxH = qMax(0, win->height() - 2 * verticalMargin());
  const QSize limit(maxW, maxH);
  // An unchanged limit posts nothing, so repeated calls do not make the host lay out again for no
  // reason.
  if (maximumSize() != limit) {
    setMaximumSize(limit);
    // The host places dialogs on layout requests: ask it to place us again.
    if (parentWidget())
      QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
  }
}

// Takes the widest of content, title and buttons, caps it, and only then works out the height,
// since a narrower dialog wraps into more lines.
QSize SafeAlertDialog::sizeHint() const {
  const int sides = _padding.left() + _padding.right();
  int w = 0;
  if (_content) {
    w = _content->sizeHint().width() + sides;
    // A wrapping label's own hint can be narrow, so its unwrapped width counts too. With 500 px of
    // text and 48 px of padding this asks for 548, which the cap brings down to 420.
    if (_content->hasHeightForWidth())
      w = qMax(w, qMin(unwrappedTextWidth(_content), _content->maximumWidth()) + sides);
  }
  if (_titleLabel) {
    const int natural =
        _titleLabel->fontMetrics().horizontalAdvance(_titleLabel->text()) + 2 * kSide;
    w = qMax(w, natural);
  }
  if (_actionRow) w = qMax(w, _actionRow->sizeHint().width());
  // maximumWidth() carries the window's limit from applyLimits(); before that has run, kMaxWidth
  // alone holds.
  const int cap = qMin(kMaxWidth, maximumWidth());
  w = qMin(w, cap);
  // Content that scrolls keeps its width and the dialog its place: the scroll bar sits in
  // the right padding, and only what the padding cannot hold widens the dialog.
  if (naturalHeightForWidth(w) > maximumHeight()) w = qMin(w + _barOverPadding(), cap);
  return QSize(w, heightForWidth(w));
}

QSize SafeAlertDialog::minimumSizeHint() const { return QSize(0, 0); }

int SafeAlertDialog::scrollBarExtent() const {
  return _scroll->verticalScrollBar()->sizeHint().width();
}

// The part of the bar that sticks out of the right padding: a 14 px bar gives 0 with a padding of
// 24, and 6 with a padding of 8.
int SafeAlertDialog::_barOverPadding() const {
  return qMax(0, scrollBarExtent() - _padding.right());
}

// At 420 wide with 24 px on both sides the content gets 372, scrolling or not, as long as the bar
// fits in the padding. With only 8 px on the right it gets 388, or 382 beside a 14 px bar.
int SafeAlertDialog::contentWidthFor(int w) const {
  const int inner = qMax(0, w - _padding.left() - _padding.right());
  return naturalHeightForWidth(w) > maximumHeight() ? qMax(0, inner - _barOverPadding()) : inner;
}

void SafeAlertDialog::_placeScrollBar() {
  const bool scrolls = naturalHeightForWidth(width()) > maximumHeight();
  QMargins m = _padding;
  // With a padding of 24 and a 14 px bar the margin drops to 10. The scroll view grows by 14, the
  // bar takes just that, and the text does not wrap anew.
  if (scrolls) m.setRight(qMax(0, _padding.right() - scrollBarExtent()));
  // Setting margins invalidates the layout, and the layout request that follows leads back here
  // through event(). The comparison ends that round.
  if (_paddedLayout->contentsMargins() != m) _paddedLayout->setContentsMargins(m);
}

// The height with nothing cut off, measured as if there were no scroll bar. Comparing it with
// maximumHeight() is the one test for scrolling. The title is given the full width because its
// side margins are part of the label.
int SafeAlertDialog::naturalHeightForWidth(int w) const {
  int h = 0;
  if (_titleLabel) h += _titleLabel->heightForWidth(w);
  h += _padding.top() + _padding.bottom() +
       contentHeightFor(_content, qMax(0, w - _padding.left() - _padding.right()));
  if (_actionRow) h += _actionRow->sizeHint().height();
  return h;
}

int SafeAlertDialog::heightForWidth(int w) const {
  return qMin(naturalHeightForWidth(w), maximumHeight());
}

void SafeAlertDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), _radius, _radius);
  p.fillPath(path, backgroundColor());
}

void SafeAlertDialog::closeWith(const QVariant& result) {
  if (_finished) return;
  // Set before the signal, so a slot that calls closeWith() again, or a dismissal reported while
  // closing, finds the dialog finished and emits nothing more.
  _finished = true;
  emit finished(result);
  DialogHost::close(this);
}

// Only reports the empty result and closes nothing: it runs from the callback handed to
// DialogHost::show().
void SafeAlertDialog::markDismissed() {
  if (_finished) return;
  _finished = true;
  emit finished(QVariant());
}

void SafeAlertDialog::open(QWidget* context, SafeAlertDialog* dialog,
                           std::function<void(const QVariant&)> onResult, bool dismissible) {
  // An empty function is not connected, since calling one throws. The connection is made before
  // the dialog is shown, so an early dismissal is reported too.
  if (onResult) {
    connect(dialog, &SafeAlertDialog::finished, dialog,
            [cb = std::move(onResult)](const QVariant& r) { cb(r); });
  }
  // The host keeps the callback below, which may outlive the dialog; the guard turns a late call
  // into nothing.
  QPointer<SafeAlertDialog> guard(dialog);
  DialogHost::show(
      context, dialog,
      [guard] {
        if (guard) guard->markDismissed();
      },
      dismissible);
}

SafeAlertDialog::ResultAwaiter SafeAlertDialog::present(QWidget* context, SafeAlertDialog* dialog,
                                                        bool dismissible) {
  // Shared by both connections and the awaiter, so the result outlives the dialog and can be read
  // when the coroutine resumes later from the event loop.
  auto state = std::make_shared<ResultAwaiter::State>();
  // A dialog that goes away without finishing (its window closed) counts as dismissed.
  connect(dialog, &QObject::destroyed, qApp, [state] { state->complete(QVariant()); });
  connect(dialog, &SafeAlertDialog::finished, qApp,
          [state](const QVariant& r) { state->complete(r); });
  QPointer<SafeAlertDialog> guard(dialog);
  QWidget* window = context ? context->window() : nullptr;
  DialogHost::show(
      context, dialog,
      [guard] {
        if (guard) guard->markDismissed();
      },
      dismissible);
  if (!window) state->complete(QVariant());  // the host deleted it: nothing to show on
  return ResultAwaiter(state);
}
