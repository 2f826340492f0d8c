// One daily-goal button of the onboarding; selected it takes the accent.
#pragma once

#include <QAbstractButton>
#include <functional>

class GoalChip : public QAbstractButton {
  Q_OBJECT
 public:
  GoalChip(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool selected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  // Checkable so that accessibility reports the selection; the owner of the selection
  // sets it, so a click leaves it as it is.
  void nextCheckState() override {}

 private:
  std::function<void()> onTap_;
  bool selected_;
  bool hovered_ = false;
};
