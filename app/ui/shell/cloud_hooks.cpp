#include "ui/shell/cloud_hooks.h"

#include "data/cloud.h"
#include "data/store.h"
#include "ui/widgets/dialog_host.h"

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
  return h;
}

ShellCloudHooks& shellCloudHooks() {
  static ShellCloudHooks hooks = placeholderCloudHooks();
  return hooks;
}
