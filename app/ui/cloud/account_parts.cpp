/*
 * Creates configured Qt widgets for the account screens, and a yes/no dialog awaited as a
 * coroutine. The functions keep no state of their own: recolouring a label and cutting long input
 * live in lambdas connected with the widget as context, so they end with it.
 */
#include "ui/cloud/account_parts.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/field_style.h"
#include "ui/widgets/label_memo.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {

// A wrapping label that remembers the heights it gave (see LabelMemo).
class WrappedLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // Measuring wrapped text is costly and layouts ask for the same width repeatedly, so the base
  // class's measurement is passed as a function for the memo to call when it needs it.
  int heightForWidth(int w) const override {
    return _memo.heightFor(*this, w, [this](int width) { return QLabel::heightForWidth(width); });
  }

 private:
  // Mutable because heightForWidth is const and still has to record heights.
  mutable LabelMemo _memo;
};

}  // namespace

namespace account_parts {

QLabel* label(const QString& text, QRgb AppColors::*role, const QFont& font, QWidget* parent) {
  auto* l = new WrappedLabel(parent);
  // Set before the text, so that a tag in it is shown as characters.
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  l->setOpenExternalLinks(false);
  l->setText(text);
  l->setFont(font);
  l->setWordWrap(true);
  auto recolour = [l, role] {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(appColors().*role));
    l->setPalette(p);
  };
  // Colours the label for the current theme; the connection below repeats it on each change.
  recolour();
  QObject::connect(&ThemeBus::instance(), &ThemeBus::changed, l, recolour);
  return l;
}

QLabel* errorLine(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QStringLiteral("errorLine"));
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setFont(appFont(12.5));
  QPalette p = l->palette();
  // A fixed red rather than a theme role, hence no connection to ThemeBus here.
  p.setColor(QPalette::WindowText, QColor::fromRgba(kDangerRed));
  l->setPalette(p);
  l->hide();
  return l;
}

void setError(QLabel* line, const std::optional<QString>& error) {
  line->setText(error.value_or(QString()));
  // An empty string hides the line just as no error does, and a hidden line takes no space in its
  // layout.
  line->setVisible(error.has_value() && !error->isEmpty());
}

void styleField(QWidget* field) { field_style::apply(field); }

QLineEdit* lineField(const QString& hint, int maxLength, QWidget* parent) {
  auto* f = new QLineEdit(parent);
  f->setPlaceholderText(hint);
  f->setMaxLength(maxLength);
  f->setAccessibleName(hint);
  styleField(f);
  return f;
}

QPlainTextEdit* textArea(const QString& hint, int maxLength, int lines, QWidget* parent) {
  auto* f = new QPlainTextEdit(parent);
  f->setPlaceholderText(hint);
  f->setAccessibleName(hint);
  f->setTabChangesFocus(true);
  styleField(f);
  // Measured after styleField, so that a font set there would count. Four lines at a spacing of 18
  // give 4 * 18 + 12 = 84 pixels.
  f->setFixedHeight(QFontMetrics(f->font()).lineSpacing() * lines + 12);
  QObject::connect(f, &QPlainTextEdit::textChanged, f, [f, maxLength] {
    const QString text = f->toPlainText();
    // This return also ends the recursion: setPlainText below emits textChanged again, and that
    // second run finds exactly maxLength characters.
    if (text.size() <= maxLength) return;
    QTextCursor cursor = f->textCursor();
    // What is cut is the end of the whole text, not the part just typed. With a limit of 200,
    // pasting 20 characters at position 190 of 195 gives 215 with the cursor at 210; the last 15
    // go and the cursor lands on 200.
    const int at = std::min<int>(cursor.position(), maxLength);
    f->setPlainText(text.left(maxLength));
    cursor = f->textCursor();
    cursor.setPosition(at);
    f->setTextCursor(cursor);
  });
  return f;
}

QCoro::Task<bool> confirm(QWidget* context, QString title, QString text, QString confirmText,
                          bool destructive, QString cancelText) {
  auto* body = label(text, &AppColors::textMain, appFont(14));
  auto* cancel = new AppButton(cancelText);
  auto* ok = new AppButton(confirmText, AppButton::Kind::filled);
  if (destructive) ok->setTone(kDangerRed);
  auto* dialog = new SafeAlertDialog(title, body, {cancel, ok});
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
  const std::optional<bool> answer = co_await showSafeDialog<bool>(context, dialog);
  // No answer counts as a refusal.
  co_return answer.value_or(false);
}

}  // namespace account_parts
