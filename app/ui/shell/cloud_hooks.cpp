#include "ui/shell/cloud_hooks.h"

#include <QLabel>
#include <QPushButton>

#include "data/cloud.h"
#include "data/store.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {

// Until the account dialogs exist: a notice that names the dialog.
QCoro::Task<bool> placeholderDialog(QWidget* context, QString title, QString text) {
  if (!context) co_return false;
  auto* body = new QLabel(text);
  body->setWordWrap(true);
  body->setTextFormat(Qt::PlainText);
  auto* close = new AppButton(QStringLiteral("知道了"), AppButton::Kind::filled);
  auto* dialog = new SafeAlertDialog(title, body, {close}, std::nullopt, 14);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
  co_await showSafeDialog<bool>(context, dialog);
  co_return false;
}

}  // namespace

ShellCloudHooks placeholderCloudHooks() {
  ShellCloudHooks h;
  h.unreadNotifications = [](QString) -> QCoro::Task<std::optional<int>> {
    co_return std::nullopt;
  };
  h.unreadMessages = [](QString) -> QCoro::Task<std::optional<int>> { co_return std::nullopt; };
  h.syncAccountFromCloud = [](Guarded<OdrixStore>) -> QCoro::Task<bool> { co_return false; };
  h.showNotifications = [](QWidget* context, OdrixStore* store) -> QCoro::Task<void> {
    if (!context || !store) co_return;
    if (!cloudActive(store->config)) {
      showSnackBar(context, QStringLiteral("开启云功能并登录后才能查看通知"), 2000);
      co_return;
    }
    showSnackBar(context, QStringLiteral("通知功能即将上线"), 2000);
  };
  h.showProfileDialog = [](QWidget* context, OdrixEngine*, OdrixStore*) -> QCoro::Task<bool> {
    return placeholderDialog(context, QStringLiteral("账号资料"),
                             QStringLiteral("账号资料对话框即将上线。"));
  };
  h.showAuthDialog = [](QWidget* context, OdrixStore*, OdrixEngine*, bool) -> QCoro::Task<bool> {
    return placeholderDialog(context, QStringLiteral("登录 / 注册"),
                             QStringLiteral("登录与注册对话框即将上线。"));
  };
  return h;
}

ShellCloudHooks& shellCloudHooks() {
  static ShellCloudHooks hooks = placeholderCloudHooks();
  return hooks;
}
