// Small pieces the account screens share: plain-text labels in a colour role, the icon
// button, the filled and outlined text fields, the red error line, and the yes/no
// confirmation every account action asks first.
#pragma once

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

#include "theme/theme.h"

class QLabel;
class QVBoxLayout;

namespace account_parts {

// A plain-text label (never markup or links) in a colour role, recoloured with the theme.
QLabel* label(const QString& text, QRgb AppColors::*role, const QFont& font,
              QWidget* parent = nullptr);
// The red error line; hidden while empty.
QLabel* errorLine(QWidget* parent = nullptr);
void setError(QLabel* line, const std::optional<QString>& error);

// A dense, filled, outlined line field with a hint, limited to maxLength characters.
QLineEdit* lineField(const QString& hint, int maxLength, QWidget* parent = nullptr);
// The same look for several lines; input beyond maxLength characters is cut off.
QPlainTextEdit* textArea(const QString& hint, int maxLength, int lines, QWidget* parent = nullptr);
// Applies the fields' look from the theme (again on every theme change).
void styleField(QWidget* field);

// The confirmation of one action: title, text, a cancel button and a filled confirm button
// (red when destructive). True only when confirmed.
QCoro::Task<bool> confirm(QWidget* context, QString title, QString text, QString confirmText,
                          bool destructive, QString cancelText = QStringLiteral("取消"));

}  // namespace account_parts
