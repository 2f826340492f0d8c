// The untyped half of SegmentedSelector (see segmented_selector.h): a pill of `track` with
// one segment per label; the segment at selectedIndex() is drawn chosen (card colour,
// 1 px border, 140 ms fade). A tap on any segment, also the chosen one, reports its index.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <functional>

class QHBoxLayout;
#include <QVariantAnimation>

// One segment: a button so that keyboard focus and tests reach it like any button.
class SegmentButton : public QAbstractButton {
  Q_OBJECT
 public:
  SegmentButton(const QString& text, QWidget* parent);
  void setChosen(bool chosen, bool animate);
  bool chosen() const { return _chosen; }
  double chosenAmount() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  // Checkable so that accessibility reports the selection; the owner of the selection
  // sets it, so a click leaves it as it is.
  void nextCheckState() override {}

 private:
  bool _chosen = false;
  bool _keyboardFocus = false;
  QVariantAnimation* _anim;
};

class SegmentedSelectorBase : public QWidget {
  Q_OBJECT
 public:
  explicit SegmentedSelectorBase(QWidget* parent = nullptr);

  int count() const { return int(_buttons.size()); }
  SegmentButton* segment(int i) const { return _buttons.value(i); }
  QStringList labels() const;
  // -1 when the selected value matches no option.
  int selectedIndex() const { return _selected; }

 protected:
  void setLabels(const QStringList& labels);
  void setSelectedIndex(int i);
  virtual void segmentTapped(int index) = 0;
  void paintEvent(QPaintEvent*) override;

 private:
  QHBoxLayout* _row;
  QList<SegmentButton*> _buttons;
  int _selected = -1;
};
