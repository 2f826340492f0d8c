// The splash shown while the application starts: the logo tile, the name, the tag line, a
// progress bar that glides to each new phase and the phase text.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVariantAnimation;

class SplashScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kProgressMs = 320;

  explicit SplashScreen(QWidget* parent = nullptr);

  // Shows the phase: the text at once, the bar gliding from where it stands.
  void setPhase(const QString& text, double progress);
  // The bar is only painted: how far it is drawn now and its animation are how tests see
  // it glide, driving it by its clock.
  double shownProgress() const { return shown_; }
  QVariantAnimation* progressAnimation() const { return anim_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void recolor();

  class QWidget* tile_ = nullptr;
  class QWidget* bar_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* tagline_ = nullptr;
  QLabel* phase_ = nullptr;
  QVariantAnimation* anim_ = nullptr;
  double target_ = 0;
  double shown_ = 0;
};
