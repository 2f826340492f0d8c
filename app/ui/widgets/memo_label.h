// A plain label that remembers its answers to the layouts' size questions (see LabelMemo):
// a wrapped paragraph is asked for the same few widths at every layout pass, and the
// toolkit shapes the whole text for each answer.
#pragma once

#include <QEvent>
#include <QLabel>

#include "ui/widgets/label_memo.h"

class MemoLabel : public QLabel {
 public:
  using QLabel::QLabel;

  QSize sizeHint() const override {
    return _memo.sizeHint(*this, [this] { return QLabel::sizeHint(); });
  }
  QSize minimumSizeHint() const override {
    return _memo.minimumSizeHint(*this, [this] { return QLabel::minimumSizeHint(); });
  }
  int heightForWidth(int width) const override {
    return _memo.heightFor(*this, width, [this](int w) { return QLabel::heightForWidth(w); });
  }

 protected:
  void changeEvent(QEvent* e) override {
    // What the memo's key cannot see: the style's metrics and the text's direction.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange ||
        e->type() == QEvent::LayoutDirectionChange)
      _memo.clear();
    QLabel::changeEvent(e);
  }

 private:
  mutable LabelMemo _memo;
};
