// The one look of every text field: a filled box (the page colour on the card) with a thin
// outline and rounded corners, 36 px high, the hint in the muted colour, the outline in the
// accent while focused, password dots "•". Line edits and multi-line edits take it through
// apply(); a box that holds an edit and a trailing control (the sign-in fields) paints the
// same look through boxSheet() around a bare edit from bareEditSheet().
#pragma once

#include <QFont>
#include <QString>

#include "theme/theme.h"

class QWidget;

namespace field_style {

inline constexpr int kHeight = 36;
inline constexpr int kRadius = 8;
inline constexpr int kPaddingX = 10;
inline constexpr QChar kPasswordDot = QChar(0x2022);

QFont font();
QRgb fill(const AppColors& c);
QRgb outline(const AppColors& c);

// The style sheet of a QLineEdit or QPlainTextEdit in the look.
QString editSheet(const AppColors& c);
// The look for a box named objectName, its outline in the accent when focused.
QString boxSheet(const QString& objectName, const AppColors& c, bool focused);
// A frameless, transparent edit inside such a box.
QString bareEditSheet(const AppColors& c);

// Applies the look (font, height, style sheet, hint colour) to a QLineEdit or
// QPlainTextEdit and again on every theme change.
void apply(QWidget* field);

}  // namespace field_style
