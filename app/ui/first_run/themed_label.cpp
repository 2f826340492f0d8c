#include "ui/first_run/themed_label.h"

ThemedLabel::ThemedLabel(const QString& text, Role role, const QFont& font, QWidget* parent)
    : QLabel(parent), role_(role) {
  // Texts may come from elsewhere one day; never let them be read as markup.
  setTextFormat(Qt::PlainText);
  // Inside a button a label would take the button's text role; ours is always the role given.
  setForegroundRole(QPalette::WindowText);
  setText(text);
  setFont(font);
  applyColors();
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, &ThemedLabel::applyColors);
}

void ThemedLabel::setRole(Role role) {
  role_ = role;
  applyColors();
}

void ThemedLabel::applyColors() {
  QPalette p = palette();
  const QColor c = QColor::fromRgba(appColors().*role_);
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  setPalette(p);
}
