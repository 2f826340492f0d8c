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

// The message with a break allowed after each path separator: a long path has no other
// place to break, and one unbroken line would run past both edges of the window.
QString breakablePaths(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    out += c;
    if (c == u'/' || c == u'\\') out += QChar(0x200B);
  }
  return out;
}

}  // namespace

ErrorScreen::ErrorScreen(const QString& message, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("errorScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->addStretch(1);
  // Centred by stretches rather than by an alignment: an aligned item gets its preferred
  // height, which for wrapped text is that of a wider line, and the last line is cut off.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* column = new QWidget(this);
  column->setMaximumWidth(420);
  auto* col = new QVBoxLayout(column);
  col->setSpacing(10);
  _icon = new ErrorIcon(column);
  col->addWidget(_icon, 0, Qt::AlignHCenter);
  _title = new QLabel(QStringLiteral("启动失败"), column);
  _title->setFont(appFont(16, QFont::DemiBold));
  _title->setAlignment(Qt::AlignHCenter);
  col->addWidget(_title);
  _message = new QLabel(column);
  _message->setObjectName(QStringLiteral("errorMessage"));
  _message->setTextFormat(Qt::PlainText);
  _message->setWordWrap(true);
  _message->setAlignment(Qt::AlignHCenter);
  _message->setFont(appFont(13));
  col->addWidget(_message);
  row->addWidget(column, 4);
  row->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);
  setMessage(message);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, &ErrorScreen::recolor);
  recolor();
}

void ErrorScreen::setMessage(const QString& message) {
  _text = message;
  _message->setText(breakablePaths(message));
}
QString ErrorScreen::message() const { return _text; }

void ErrorScreen::recolor() {
  const AppColors& c = appColors();
  _title->setStyleSheet(QStringLiteral("color: %1;").arg(roleColor(c.textMain).name()));
  _message->setStyleSheet(QStringLiteral("color: %1;").arg(roleColor(c.textMuted).name()));
  update();
}

void ErrorScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), roleColor(appColors().bg));
}
