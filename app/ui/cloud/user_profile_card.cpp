#include "ui/cloud/user_profile_card.h"

#include <QLabel>
#include <QPushButton>

#include "ui/widgets/dialog_button.h"
#include "ui/widgets/safe_alert_dialog.h"

// Stands in until the card itself is built: it names the card and loads nothing.
QCoro::Task<void> showUserProfileCard(QPointer<QWidget> context, UserProfileCardArgs args) {
  (void)args;
  if (!context) co_return;
  auto* body = new QLabel(QStringLiteral("用户资料卡即将上线。"));
  body->setTextFormat(Qt::PlainText);
  auto* close = new DialogButton(QStringLiteral("关闭"), DialogButton::Kind::filled);
  auto* dialog = new SafeAlertDialog(QString(), body, {close});
  dialog->setObjectName(QStringLiteral("userProfileCard"));
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
  co_await showSafeDialog<bool>(context, dialog);
}
