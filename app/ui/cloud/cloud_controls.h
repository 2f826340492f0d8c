// Small painted controls the leaderboard, the profile card and the notifications panel
// share: a turning arc in the theme's accent, and the base of their own painted buttons.
#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

#include "theme/theme.h"

// The base of the pages' own painted buttons: it repaints as the pointer comes and goes,
// and with enterClicks Enter or Return on it clicks it as Space does.
class CloudPaintedButton : public QAbstractButton {
 public:
  explicit CloudPaintedButton(bool enterClicks, QWidget* parent = nullptr)
      : QAbstractButton(parent), enterClicks_(enterClicks) {}

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  bool enterClicks_;
};

// A turning accent arc (or a fixed colour) of the given side; it turns only while shown.
class CloudSpinner : public QWidget {
  Q_OBJECT
 public:
  explicit CloudSpinner(double side, QWidget* parent = nullptr);
  void setFixedColor(std::optional<QColor> color) { fixed_ = color; }

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  double side_;
  std::optional<QColor> fixed_;
  QVariantAnimation* anim_;
};

