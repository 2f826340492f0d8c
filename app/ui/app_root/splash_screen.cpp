#include "ui/app_root/splash_screen.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "theme/theme.h"

namespace {

// The accent tile with a white timeline: a line through three dots.
class LogoTile : public QWidget {
 public:
  explicit LogoTile(QWidget* parent) : QWidget(parent) { setFixedSize(54, 54); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(roleColor(appColors().accent));
    p.drawRoundedRect(rect(), 14, 14);
    QPen pen(roleColor(kOnAccent), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const QPointF pts[] = {{14, 35}, {23, 24}, {31, 30}, {41, 18}};
    p.drawPolyline(pts, 4);
    p.setBrush(roleColor(kOnAccent));
    for (const QPointF& pt : {pts[1], pts[2]}) p.drawEllipse(pt, 2.6, 2.6);
  }
};

// A 4-unit bar with rounded ends: the accent over the track.
class ProgressBar : public QWidget {
 public:
  explicit ProgressBar(QWidget* parent, const double* value) : QWidget(parent), value_(value) {
    setFixedHeight(4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(roleColor(appColors().track));
    p.drawRoundedRect(rect(), 2, 2);
    const double v = std::clamp(*value_, 0.0, 1.0);
    if (v > 0) {
      p.setBrush(roleColor(appColors().accent));
      p.drawRoundedRect(QRectF(0, 0, width() * v, height()), 2, 2);
    }
  }

 private:
  const double* value_;
};

}  // namespace

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("splashScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->addStretch(1);
  auto* column = new QWidget(this);
  column->setFixedWidth(260);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  tile_ = new LogoTile(column);
  col->addWidget(tile_, 0, Qt::AlignHCenter);
  col->addSpacing(16);
  name_ = new QLabel(QStringLiteral("Nimbrel"), column);
  name_->setFont(appFont(17, QFont::Bold));
  name_->setAlignment(Qt::AlignHCenter);
  col->addWidget(name_);
  col->addSpacing(6);
  tagline_ = new QLabel(QStringLiteral("记录你的手走过多远"), column);
  tagline_->setFont(appFont(13));
  tagline_->setAlignment(Qt::AlignHCenter);
  col->addWidget(tagline_);
  col->addSpacing(22);
  bar_ = new ProgressBar(column, &shown_);
  col->addWidget(bar_);
  col->addSpacing(10);
  phase_ = new QLabel(QStringLiteral("正在启动…"), column);
  phase_->setObjectName(QStringLiteral("splashPhase"));
  phase_->setFont(appFont(12));
  phase_->setAlignment(Qt::AlignHCenter);
  col->addWidget(phase_);
  outer->addWidget(column, 0, Qt::AlignHCenter);
  outer->addStretch(1);

  anim_ = new QVariantAnimation(this);
  anim_->setDuration(kProgressMs);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toDouble();
    bar_->update();
  });
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, &SplashScreen::recolor);
  recolor();
}

void SplashScreen::setPhase(const QString& text, double progress) {
  phase_->setText(text);
  if (progress == target_) return;
  target_ = progress;
  anim_->stop();
  anim_->setStartValue(shown_);
  anim_->setEndValue(progress);
  anim_->start();
}


void SplashScreen::recolor() {
  const AppColors& c = appColors();
  const QString main = QStringLiteral("color: %1;").arg(roleColor(c.textMain).name());
  const QString muted = QStringLiteral("color: %1;").arg(roleColor(c.textMuted).name());
  name_->setStyleSheet(main);
  tagline_->setStyleSheet(muted);
  phase_->setStyleSheet(muted);
  update();
}

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), roleColor(appColors().bg));
}
