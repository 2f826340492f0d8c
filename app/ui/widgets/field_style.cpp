/*
 * Builds the style sheets of the text fields from a set of theme colours and puts one of them on a
 * live field. The builders keep no state and share the same fill, outline and common fragment, so
 * a framed edit and a box around a bare edit match. apply() alone touches a widget, and it builds
 * the sheet again from the current colours when the theme changes.
 */
#include "ui/widgets/field_style.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace field_style {
namespace {

QString css(QRgb c) { return QColor::fromRgba(c).name(QColor::HexArgb); }

// Shared by the edit and the bare edit: the dot, the selection, the disabled text.
QString common(const AppColors& c) {
  // The property takes the character's code as a decimal number, here 8226.
  return QStringLiteral("lineedit-password-character: %1; selection-background-color: %2;")
      .arg(int(kPasswordDot.unicode()))
      .arg(css(c.accent));
}

}  // namespace

QFont font() { return appFont(13.5); }

QRgb fill(const AppColors& c) { return c.bg; }

QRgb outline(const AppColors& c) { return c.border; }

// Both states keep the same inset: across, 1 + 10 px at rest and 2 + 9 px focused in a line edit,
// 1 + 6 and 2 + 5 in a multi-line one. The first arg() fills %1 to %5 at once; each later call
// fills the lowest number left, so their order must follow %6 to %11.
QString editSheet(const AppColors& c) {
  // The focused outline is 2 px: the padding gives the extra pixel back so the text stays.
  return QStringLiteral(
             "QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
             " border-radius: %6px; padding: 0 %7px; %5 }"
             "QPlainTextEdit { padding: 4px %8px; }"
             "QLineEdit:focus { border: 2px solid %4; padding: 0 %9px; }"
             "QPlainTextEdit:focus { border: 2px solid %4; padding: 3px %10px; }"
             "QLineEdit:disabled, QPlainTextEdit:disabled { color: %11; }")
      .arg(css(fill(c)), css(c.textMain), css(outline(c)), css(c.accent), common(c))
      .arg(kRadius)
      .arg(kPaddingX)
      .arg(kPaddingX - 4)
      .arg(kPaddingX - 1)
      .arg(kPaddingX - 5)
      .arg(css(c.textMuted));
}

QString boxSheet(const QString& objectName, const AppColors& c, bool focused) {
  return QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: %5px; }")
      .arg(objectName, css(fill(c)), focused ? QStringLiteral("2") : QStringLiteral("1"),
           css(focused ? c.accent : outline(c)))
      .arg(kRadius);
}

QString bareEditSheet(const AppColors& c) {
  return QStringLiteral(
             "QLineEdit { background: transparent; color: %1; border: none; padding: 0; %2 }"
             "QLineEdit:disabled { color: %3; }")
      .arg(css(c.textMain), common(c), css(c.textMuted));
}

void apply(QWidget* field) {
  field->setFont(font());
  if (qobject_cast<QLineEdit*>(field)) field->setMinimumHeight(kHeight);
  auto restyle = [field] {
    const AppColors& c = appColors();
    field->setStyleSheet(editSheet(c));
    QPalette p = field->palette();
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(c.textMuted));
    field->setPalette(p);
  };
  restyle();
  // The field is the connection's context, so its destruction also ends the restyling that
  // captured it.
  QObject::connect(&ThemeBus::instance(), &ThemeBus::changed, field, restyle);
}

}  // namespace field_style
