#include "ui/calibration/styled_label.h"

#include <QFontInfo>
#include <QPainter>

StyledLabel::StyledLabel(const QString& text, const QFont& font, QRgb AppColors::*role,
                         double lineHeight, QWidget* parent)
    : QLabel(parent), _role(role), _lineHeight(lineHeight) {
  setFont(font);
  setPlainText(text);
}

void StyledLabel::setPlainText(const QString& text) {
  if (text == _plain && !this->text().isEmpty()) return;
  _plain = text;
  _apply();
}

void StyledLabel::_apply() {
  if (_lineHeight > 0) {
    // Rich text only for the line height; the text itself is escaped.
    setTextFormat(Qt::RichText);
    QString html = _plain.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // A multiple of the font size, as the pages mean it: a percentage would multiply the
    // font's own line height, which for the Chinese faces is already about 1.45 of the size.
    const int px = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    setText(QStringLiteral("<div style=\"line-height:%1px;\">%2</div>")
                .arg(qRound(_lineHeight * px))
                .arg(html));
  } else {
    setTextFormat(Qt::PlainText);
    setText(_plain);
  }
}

void StyledLabel::setRole(QRgb AppColors::*role) {
  _role = role;
  update();
}

void StyledLabel::setFixedColor(std::optional<QColor> color) {
  _fixed = color;
  update();
}

void StyledLabel::setAlpha(double alpha) {
  _alpha = alpha;
  update();
}

QColor StyledLabel::color() const {
  QColor c = _fixed ? *_fixed : QColor::fromRgba(appColors().*_role);
  if (_alpha < 1.0) c.setAlphaF(c.alphaF() * _alpha);
  return c;
}

void StyledLabel::paintEvent(QPaintEvent* e) {
  const QColor c = color();
  if (palette().color(QPalette::WindowText) != c) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    setPalette(pal);
  }
  QLabel::paintEvent(e);
}
