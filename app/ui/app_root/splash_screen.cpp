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
  explicit ProgressBar(QWidget* parent, const double* value) : QWidget(parent), _value(value) {
    setFixedHeight(4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(roleColor(appColors().track));
    p.drawRoundedRect(rect(), 2, 2);
    const double v = std::clamp(*_value, 0.0, 1.0);
    if (v > 0) {
      p.setBrush(roleColor(appColors().accent));
      p.drawRoundedRect(QRectF(0, 0, width() * v, height()), 2, 2);
    }
  }

 private:
  const double* _value;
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
  _tile = new LogoTile(column);
  col->addWidget(_tile, 0, Qt::AlignHCenter);
  col->addSpacing(16);
  _name = new QLabel(QStringLiteral("Nimbrel"), column);
  _name->setFont(appFont(17, QFont::Bold));
  _name->setAlignment(Qt::AlignHCenter);
  col->addWidget(_name);
  col->addSpacing(6);
  _tagline = new QLabel(QStringLiteral("记录你的手走过多远"), column);
  _tagline->setFont(appFont(13));
  _tagline->setAlignment(Qt::AlignHCenter);
  col->addWidget(_tagline);
  col->addSpacing(22);
  _bar = new ProgressBar(column, &_shown);
  col->addWidget(_bar);
  col->addSpacing(10);
  _phase = new QLabel(QStringLiteral("正在启动…"), column);
  _phase->setObjectName(QStringLiteral("splashPhase"));
  _phase->setFont(appFont(12));
  _phase->setAlignment(Qt::AlignHCenter);
  col->addWidget(_phase);
  outer->addWidget(column, 0, Qt::AlignHCenter);
  outer->addStretch(1);

  _anim = new QVariantAnimation(this);
  _anim->setDuration(kProgressMs);
  _anim->setEasingCurve(QEasingCurve::OutCubic);
  connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _shown = v.toDouble();
    _bar->update();
  });
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, &SplashScreen::recolor);
  recolor();
}

void SplashScreen::setPhase(const QString& text, double progress) {
  _phase->setText(text);
  if (progress == _target) return;
  _target = progress;
  _anim->stop();
  _anim->setStartValue(_shown);
  _anim->setEndValue(progress);
  _anim->start();
}

void SplashScreen::recolor() {
  const AppColors& c = appColors();
  const QString main = QStringLiteral("color: %1;").arg(roleColor(c.textMain).name());
  const QString muted = QStringLiteral("color: %1;").arg(roleColor(c.textMuted).name());
  _name->setStyleSheet(main);
  _tagline->setStyleSheet(muted);
  _phase->setStyleSheet(muted);
  update();
}

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), roleColor(appColors().bg));
}
