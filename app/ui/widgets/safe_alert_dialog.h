// The frame of every confirmation, notice and input dialog: an optional title, the content
// in a scroll view (so a short window scrolls the content while the title and the buttons
// stay in view), and a row of action buttons. At most 420 px wide, no minimum width, and
// 24 px from the window's sides; 24 px above and below, or 12 while an on-screen input panel
// covers the bottom of the window. Shown inside the main window through DialogHost: a click
// outside (or Esc) closes it without a result, unless it is shown as not dismissible.
//
// Callback form:
//   auto* d = new SafeAlertDialog(QStringLiteral("删除目的地"), body,
//                                 {cancelButton, deleteButton});
//   connect(deleteButton, &QPushButton::clicked, d, [d] { d->closeWith(true); });
//   SafeAlertDialog::open(context, d, [](const QVariant& r) { if (r.isValid()) … });
//
// Awaitable form (inside a QCoro::Task):
//   std::optional<bool> ok = co_await showSafeDialog<bool>(context, d);
//   // nullopt: dismissed (click outside, Esc, or the window went away)
#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;

// The content inside a vertical scroll view without inner spacing of its own; the scroll
// view takes ownership of content.
QScrollArea* safeDialogContent(QWidget* content);

class SafeAlertDialog : public QWidget {
  Q_OBJECT
 public:
  // title: none for no title row. backgroundColor: none for the theme's card colour (read
  // at paint time). cornerRadius: none for 16. contentPadding: none for 24, 16, 24, 24
  // (16, 24, 24, 24 without a title).
  SafeAlertDialog(std::optional<QString> title, QWidget* content, QList<QWidget*> actions = {},
                  std::optional<QColor> backgroundColor = std::nullopt,
                  std::optional<double> cornerRadius = std::nullopt,
                  std::optional<QMargins> contentPadding = std::nullopt, QWidget* parent = nullptr);

  // Closes the dialog with this result (finished(result) is emitted once).
  void closeWith(const QVariant& result);
  bool isFinished() const { return _finished; }

  QString title() const;
  // A new title text; only for a dialog made with a title.
  void setTitle(const QString& title);
  QWidget* content() const { return _content; }
  QScrollArea* contentScroll() const { return _scroll; }
  QList<QWidget*> actions() const { return _actions; }
  QColor backgroundColor() const;
  double cornerRadius() const { return _radius; }
  QMargins contentPadding() const { return _padding; }

  // The outer margins now: 24 on the sides; 24 above and below, or 12 with an input panel.
  int horizontalMargin() const { return 24; }
  int verticalMargin() const;
  static constexpr int kMaxWidth = 420;

  // The height an on-screen input panel covers at the bottom of window (0 on a desktop).
  static int bottomInset(const QWidget* window);
  // Tests pretend an input panel; none restores the real reading.
  static void setBottomInsetOverride(std::optional<int> inset);

  // Shows the dialog over the window of context; onResult gets the result, or an invalid
  // QVariant when it was dismissed. The host owns the dialog.
  static void open(QWidget* context, SafeAlertDialog* dialog,
                   std::function<void(const QVariant&)> onResult = {}, bool dismissible = true);

  // The awaitable behind showSafeDialog: resumes (from the event loop) with the result.
  class ResultAwaiter {
   public:
    struct State {
      bool done = false;
      QVariant result;
      std::coroutine_handle<> handle;
      void complete(const QVariant& v);
    };
    explicit ResultAwaiter(std::shared_ptr<State> s) : _s(std::move(s)) {}
    bool await_ready() const noexcept { return _s->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { _s->handle = h; }
    QVariant await_resume() const { return _s->result; }

   private:
    std::shared_ptr<State> _s;
  };
  static ResultAwaiter present(QWidget* context, SafeAlertDialog* dialog, bool dismissible);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  // The width the content is laid out at in a dialog w wide (less what of the scroll bar
  // the right padding cannot hold, when the content scrolls).
  int contentWidthFor(int w) const;

 signals:
  // The result given to closeWith, or an invalid QVariant when dismissed or destroyed.
  void finished(const QVariant& result);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* e) override;

 private:
  void applyLimits();
  int naturalHeightForWidth(int w) const;
  int scrollBarExtent() const;
  int _barOverPadding() const;
  // While the content scrolls the scroll view reaches into the right padding by the bar.
  void _placeScrollBar();
  void applyColors();
  void markDismissed();
  friend struct SafeAlertDialogAccess;

  QLabel* _titleLabel = nullptr;
  QWidget* _content;
  QScrollArea* _scroll;
  QVBoxLayout* _paddedLayout;
  QWidget* _actionRow = nullptr;
  QList<QWidget*> _actions;
  std::optional<QColor> _background;
  double _radius;
  QMargins _padding;
  QPointer<QWidget> _watchedWindow;
  bool _finished = false;
};

template <typename T>
QCoro::Task<std::optional<T>> showSafeDialog(QWidget* context, SafeAlertDialog* dialog,
                                             bool dismissible = true) {
  const QVariant v = co_await SafeAlertDialog::present(context, dialog, dismissible);
  if (!v.isValid() || !v.canConvert<T>()) co_return std::nullopt;
  co_return v.value<T>();
}
