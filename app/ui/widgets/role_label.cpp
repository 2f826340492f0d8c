#include "ui/widgets/role_label.h"

#include <QFontInfo>

#include "ui/widgets/line_breaks.h"

RoleLabel::RoleLabel(const QString& text, const TextStyle& style, QWidget* parent)
    : RoleLabel(text, style, 0, parent) {}

RoleLabel::RoleLabel(const QString& text, const TextStyle& style, double lineHeight,
                     QWidget* parent)
    : QLabel(parent), style_(style), lineHeight_(lineHeight) {
  setForegroundRole(QPalette::WindowText);
  setFont(style_.font);
  plain_ = text;
  applyText();
  applyColor();
}

void RoleLabel::setPlainText(const QString& text) {
  if (text == plainText() && !this->text().isEmpty()) return;
  plain_ = text;
  applyText();
}

void RoleLabel::applyText() {
  if (lineHeight_ > 0) {
    // Rich text only for the line height; the text itself is escaped.
    setTextFormat(Qt::RichText);
    QString html = plain_.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // A multiple of the font size, as the pages mean it: a percentage would multiply the
    // font's own line height, which for the Chinese faces is already about 1.45 of the size.
    const int px = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    setText(QStringLiteral("<div style=\"line-height:%1px;\">%2</div>")
                .arg(qRound(lineHeight_ * px))
                .arg(html));
  } else {
    // Texts may come from elsewhere; never let them be read as markup.
    setTextFormat(Qt::PlainText);
    setText(plain_);
  }
}

void RoleLabel::setStyle(const TextStyle& style) {
  style_ = style;
  setFont(style_.font);
  if (lineHeight_ > 0) applyText();
  update();
}

void RoleLabel::setRole(Role role) {
  style_.role = role;
  update();
}

void RoleLabel::setFixedColor(std::optional<QColor> color) {
  style_.fixed = color;
  update();
}

void RoleLabel::setAlpha(double alpha) {
  style_.alpha = alpha;
  update();
}

void RoleLabel::applyColor() {
  const QColor c = color();
  if (palette().color(QPalette::WindowText) == c && palette().color(QPalette::Text) == c) return;
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, c);
  pal.setColor(QPalette::Text, c);
  setPalette(pal);
}

void RoleLabel::paintEvent(QPaintEvent* e) {
  applyColor();
  if (!line_breaks::paintLabelWithBreaks(this)) QLabel::paintEvent(e);
}
