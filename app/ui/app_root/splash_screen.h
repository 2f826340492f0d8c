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
  double shownProgress() const { return _shown; }
  QVariantAnimation* progressAnimation() const { return _anim; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void recolor();

  class QWidget* _tile = nullptr;
  class QWidget* _bar = nullptr;
  QLabel* _name = nullptr;
  QLabel* _tagline = nullptr;
  QLabel* _phase = nullptr;
  QVariantAnimation* _anim = nullptr;
  double _target = 0;
  double _shown = 0;
};
