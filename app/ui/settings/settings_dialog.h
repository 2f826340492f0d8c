// The settings page's dialogs: the shared dialog frame with a title, a content and a row
// of actions, awaited for the value of the action that closed it (none when it was
// dismissed by a click outside it or Esc, or its window went away).
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace settings_parts {

// A value that arrives later, awaited by one coroutine. complete() takes only the first value.
template <typename T>
class Completion {
  struct State {
    std::optional<T> value;
    bool done = false;
    std::coroutine_handle<> waiter;
  };

 public:
  void complete(T value) const {
    if (_s->done) return;
    _s->done = true;
    _s->value = std::move(value);
    if (auto h = std::exchange(_s->waiter, {})) h.resume();
  }
  bool done() const { return _s->done; }

  bool await_ready() const noexcept { return _s->done; }
  void await_suspend(std::coroutine_handle<> h) const noexcept { _s->waiter = h; }
  T await_resume() const { return std::move(*_s->value); }

 private:
  std::shared_ptr<State> _s = std::make_shared<State>();
};

struct DialogAction {
  QString text;
  int value = 0;
  bool filled = false;  // the main action: a filled accent button
};

// A plain text block for dialog content (12.5, muted, wrapped).
QWidget* dialogText(const QString& text, bool bold = false, bool muted = true);

// Shows the dialog over the window of `context` and waits for its action.
QCoro::Task<std::optional<int>> showDialog(QWidget* context, const QString& title, QWidget* content,
                                           std::vector<DialogAction> actions);

// Closes a dialog with a value as if its action had been pressed (rows of a list).
void closeDialogWith(QWidget* insideDialog, int value);

}  // namespace settings_parts
