#include "ui/app_root/cloud_shell_hooks.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "data/cloud.h"
#include "data/cloud_sync.h"
#include "data/json.h"
#include "data/store.h"
#include "ui/cloud/notifications_panel.h"
#include "ui/shell/cloud_hooks.h"

namespace {

// The "unread" count of a successful answer (0 when it has none); none on failure.
QCoro::Task<std::optional<int>> unreadOf(QCoro::Task<CloudResult> call) {
  const CloudResult r = co_await std::move(call);
  if (!r.ok()) co_return std::nullopt;
  co_return static_cast<int>(std::clamp<int64_t>(r.integer("unread", 0), 0, INT32_MAX));
}

}  // namespace

void installCloudShellHooks() {
  ShellCloudHooks& h = shellCloudHooks();
  h.unreadNotifications = [](QString token) {
    return unreadOf(CloudApi::notifications(token.toStdString()));
  };
  h.unreadMessages = [](QString token) {
    return unreadOf(CloudApi::messagesUnread(token.toStdString()));
  };
  h.syncAccountFromCloud = [](StoreGuard store) { return syncAccountFromCloud(store); };
  // Not coroutines themselves: what waits holds guards, not these pointers.
  h.showNotifications = [](QWidget* context, OdrixStore* store) {
    return showNotifications(context, guardOf(store));
  };
}
