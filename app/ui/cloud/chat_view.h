// The message list of an open conversation: a model of the messages and a painted,
// word-wrapping bubble delegate whose row heights are kept per width, so a long
// conversation paints only what is in view and a poll that brings nothing new costs a
// comparison. Rows may be selected (Ctrl+C copies their texts); a poll that only appends
// keeps the selection and the scroll position.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <vector>

#include "ui/cloud/friends_records.h"

class ChatModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { MineRole = Qt::UserRole + 1, TimeRole };
  using QAbstractListModel::QAbstractListModel;

  // Shows these messages: nothing happens when they are the shown ones, rows are appended
  // when they continue them, else the model is reset. Answers whether the count changed.
  bool setMessages(const std::vector<friends::Msg>& msgs);
  const std::vector<friends::Msg>& messages() const { return msgs_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Heights measured for one row width; -1 while unknown.
  struct Measure {
    int height = -1;
    int bubbleWidth = 0;
  };
  Measure& measure(int row) const { return measures_[size_t(row)]; }
  void forgetMeasures();

 private:
  std::vector<friends::Msg> msgs_;
  mutable std::vector<Measure> measures_;
};

class BubbleDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  BubbleDelegate(const ChatModel* model, QListView* view);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The room of one row and how many rows were measured (for tests and benchmarks).
  int rowWidth() const;
  static int measured();

 private:
  const ChatModel::Measure& measureRow(int row) const;
  const ChatModel* model_;
  QListView* view_;
};

class ChatView : public QListView {
  Q_OBJECT
 public:
  explicit ChatView(QWidget* parent = nullptr);
  ChatModel* chatModel() const { return model_; }
  // Shows the messages; whether their number changed (the caller then scrolls).
  bool setMessages(const std::vector<friends::Msg>& msgs) { return model_->setMessages(msgs); }
  void scrollToEnd();
  // The texts of the selected messages, one per line, in list order.
  QString selectedText() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  ChatModel* model_;
  int measuredWidth_ = -1;
};
