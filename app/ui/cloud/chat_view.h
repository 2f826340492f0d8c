// The message list of an open conversation: a model of the messages and a painted,
// word-wrapping bubble delegate whose row heights are kept per width, so a long
// conversation paints only what is in view and a poll that brings nothing new costs a
// comparison. A conversation opens at its end, so only the rows of the last screens are
// measured before the first frame; the rows above get a one-line height until the passes
// after it measure them (nearest the end first), keeping the row at the top of the view
// in place. Rows may be selected (Ctrl+C copies their texts); a poll that only appends
// keeps the selection and the scroll position.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <vector>

#include "data/friends_records.h"

class ChatModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { MineRole = Qt::UserRole + 1, TimeRole };
  using QAbstractListModel::QAbstractListModel;

  // Shows these messages: nothing happens when they are the shown ones, rows are appended
  // when they continue them, else the model is reset. Answers whether the count changed.
  bool setMessages(const std::vector<friends::Msg>& msgs);
  const std::vector<friends::Msg>& messages() const { return _msgs; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Heights measured for one row width; -1 while unknown.
  struct Measure {
    int height = -1;
    int bubbleWidth = 0;
    bool exact = false;  // false: a one-line guess until the row is measured
  };
  Measure& measure(int row) const { return _measures[size_t(row)]; }
  void forgetMeasures();
  // Rows from here on are measured before they are laid out; -1: not chosen yet.
  int exactFrom() const { return _exactFrom; }
  void setExactFrom(int row) const { _exactFrom = row; }

 private:
  std::vector<friends::Msg> _msgs;
  mutable std::vector<Measure> _measures;
  mutable int _exactFrom = -1;
};

class BubbleDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  BubbleDelegate(const ChatModel* model, QListView* view);
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The room of one row and how many rows were measured (for tests and benchmarks).
  int rowWidth() const;
  static int measured();
  // Measures up to `limit` guessed rows, nearest the end first; whether any are left.
  bool measureGuessed(int limit) const;
  // The height of a row, measured or guessed (the guess asks the view to measure it later).
  int rowHeight(int row) const;
  const ChatModel::Measure& measureRow(int row) const;

 private:
  void chooseExactRows() const;
  const ChatModel* _model;
  QListView* _view;
};

class ChatView : public QListView {
  Q_OBJECT
 public:
  explicit ChatView(QWidget* parent = nullptr);
  ChatModel* chatModel() const { return _model; }
  // Shows the messages; whether their number changed (the caller then scrolls).
  bool setMessages(const std::vector<friends::Msg>& msgs) { return _model->setMessages(msgs); }
  void scrollToEnd();
  // The texts of the selected messages, one per line, in list order.
  QString selectedText() const;
  // Rows above the view are still being measured: nothing on screen says so, and until it
  // ends the scroll bar's range may still change.
  bool measuring() const { return _measuring; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  friend class BubbleDelegate;
  // Measures some guessed rows in a later pass and lays the list out again with the row at
  // the top of the view in place.
  void measureLater();
  void measureSome();
  ChatModel* _model;
  BubbleDelegate* _delegate;
  int _measuredWidth = -1;
  bool _measuring = false;
};
