/*
 * Builds the settings dialogs from a title, a content widget and a list of actions, and turns the
 * button pressed into the value the awaiting coroutine receives. Each button closes the frame with
 * its action's value; a widget inside the content can do the same through closeDialogWith().
 */
#include "ui/settings/settings_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace settings_parts {

namespace {

// Asks for a comfortable width: wrapped texts alone would ask for a narrow dialog.
class PreferredWidth : public QWidget {
 public:
  PreferredWidth(QWidget* content, int width) : _width(width) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
  }
  QSize sizeHint() const override {
    // The width is a lower bound: with 332 asked for, a content hint of 280 gives 332 and one of
    // 400 stays 400. The height is left to the content.
    return {qMax(_width, QWidget::sizeHint().width()), QWidget::sizeHint().height()};
  }

 private:
  int _width;
};

}  // namespace

QWidget* dialogText(const QString& text, bool bold, bool muted) {
  // Created without a parent; the layout or dialog it is placed in takes it over.
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setFont(appFont(12.5, bold ? QFont::DemiBold : QFont::Normal));
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText,
               QColor::fromRgba(muted ? appColors().textMuted : appColors().textMain));
  label->setPalette(pal);
  return label;
}

QCoro::Task<std::optional<int>> showDialog(QWidget* context, const QString& title, QWidget* content,
                                           std::vector<DialogAction> actions) {
  QList<QWidget*> buttons;
  for (const DialogAction& a : actions)
    buttons << new AppButton(a.text, a.filled ? AppButton::Kind::filled : AppButton::Kind::text);
  // The backup list asks for its own width; texts get the frame's comfortable one.
  const int width = content->minimumWidth() > 0 ? content->minimumWidth() : 332;
  auto* dialog = new SafeAlertDialog(title, new PreferredWidth(content, width), buttons);
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    // Copied out of the list so the click handler holds the plain number and needs neither the
    // index nor the actions.
    const int value = actions[size_t(i)].value;
    QObject::connect(static_cast<AppButton*>(buttons[i]), &QPushButton::clicked, dialog,
                     [dialog, value] { dialog->closeWith(value); });
  }
  co_return co_await showSafeDialog<int>(context, dialog);
}

void closeDialogWith(QWidget* insideDialog, int value) {
  // Starts at the widget itself and climbs its parents to the nearest dialog frame; outside such a
  // frame nothing happens.
  for (QWidget* w = insideDialog; w; w = w->parentWidget()) {
    if (auto* d = qobject_cast<SafeAlertDialog*>(w)) {
      d->closeWith(value);
      return;
    }
  }
}

}  // namespace settings_parts
