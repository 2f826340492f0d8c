// The notifications panel behind the sidebar's bell: it fetches the signed-in account's
// notifications, shows them in the "通知" dialog and, once the dialog is on screen, tells
// the service they were seen (the id of the first item). The shell then refreshes its
// badges and the account.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/lifetime.h"

struct CloudResult;
class OdrixStore;
using StoreGuard = Guarded<OdrixStore>;

// One notification as the service sent it.
struct Notice {
  std::optional<int64_t> id;  // none when the service gave no number
  QString type = QStringLiteral("system");
  QString text;
  int64_t at = 0;  // milliseconds since the epoch
};

// The most notifications the panel shows: each is a row of widgets, the service lists the
// newest first, and the panel marks read up to the first one only.
inline constexpr size_t kMaxNotices = 100;

// The first kMaxNotices "items" of a successful answer, in the service's order; items that
// are not objects are skipped, wrong kinds read as their defaults.
std::vector<Notice> readNotices(const CloudResult& result);
// The icon of a kind: a portrait, a gavel, a person with a plus, else a megaphone.
QString noticeIcon(const QString& type);
// The local "M-dd HH:mm" of an instant: 9:05 on 7 March is "3-07 09:05".
QString formatNoticeTime(int64_t ms);

// The whole panel over the window of context. Completes when the dialog has closed, or at
// once after the refusal (cloud not active) or a failure message.
QCoro::Task<void> showNotifications(QPointer<QWidget> context, StoreGuard store);

// The dialog alone with these items; onShown runs once it is on screen.
QCoro::Task<void> showNoticeDialog(QPointer<QWidget> context, std::vector<Notice> items,
                                   std::function<void()> onShown = {});
