#include "ui/cloud/auth_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "ui/widgets/dialog_button.h"
#include "ui/widgets/safe_alert_dialog.h"

// Stands in until the dialog itself is built: it names the dialog and signs nobody in.
QCoro::Task<bool> showAuthDialog(QPointer<QWidget> context, OdrixStore& store, OdrixEngine* engine,
                                 bool expired) {
  (void)store;
  (void)engine;
  if (!context) co_return false;
  auto* body = new QLabel(expired ? QStringLiteral("登录已过期。登录与注册对话框即将上线。")
                                  : QStringLiteral("登录与注册对话框即将上线。"));
  body->setObjectName(QStringLiteral("authPlaceholderText"));
  body->setWordWrap(true);
  body->setTextFormat(Qt::PlainText);
  auto* close = new DialogButton(QStringLiteral("知道了"), DialogButton::Kind::filled);
  auto* dialog = new SafeAlertDialog(QStringLiteral("登录 / 注册"), body, {close});
  dialog->setObjectName(QStringLiteral("authDialog"));
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
  co_await showSafeDialog<bool>(context, dialog);
  co_return false;
}
