#include "ui/app_root/error_screen.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/theme.h"

namespace {

// An error outline: a ring with an exclamation mark, in the muted colour.
class ErrorIcon : public QWidget {
 public:
  explicit ErrorIcon(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = roleColor(appColors().textMuted);
    p.setPen(QPen(c, 3));
    p.drawEllipse(QRectF(4, 4, 36, 36));
    p.setPen(QPen(c, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 13), QPointF(22, 25));
    p.drawPoint(QPointF(22, 31));
  }
};

}  // namespace

ErrorScreen::ErrorScreen(const QString& message, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("errorScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->addStretch(1);
  auto* column = new QWidget(this);
  column->setMaximumWidth(420);
  auto* col = new QVBoxLayout(column);
  col->setSpacing(10);
  icon_ = new ErrorIcon(column);
  col->addWidget(icon_, 0, Qt::AlignHCenter);
  title_ = new QLabel(QStringLiteral("启动失败"), column);
  title_->setFont(appFont(16, QFont::DemiBold));
  title_->setAlignment(Qt::AlignHCenter);
  col->addWidget(title_);
  message_ = new QLabel(column);
  message_->setObjectName(QStringLiteral("errorMessage"));
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignHCenter);
  message_->setFont(appFont(13));
  col->addWidget(message_);
  outer->addWidget(column, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  setMessage(message);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, &ErrorScreen::recolor);
  recolor();
}

void ErrorScreen::setMessage(const QString& message) { message_->setText(message); }
QString ErrorScreen::message() const { return message_->text(); }

void ErrorScreen::recolor() {
  const AppColors& c = appColors();
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(roleColor(c.textMain).name()));
  message_->setStyleSheet(QStringLiteral("color: %1;").arg(roleColor(c.textMuted).name()));
  update();
}

void ErrorScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), roleColor(appColors().bg));
}
