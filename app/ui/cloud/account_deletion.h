// The questions and the notice of an account's deletion, each a dialog over the profile
// dialog: what happens, the password, and what was done.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace account_deletion {

// "注销账号": what a deletion does; true when the user goes on.
QCoro::Task<bool> confirm(QWidget* context);
// "最后确认": the login password; none when cancelled.
QCoro::Task<std::optional<QString>> askPassword(QWidget* context);
// The notice's text; graceUntilMs 0 when the service named no date.
QString deletedText(int graceDays, int64_t graceUntilMs);
QCoro::Task<void> showDeletedNotice(QWidget* context, int graceDays, int64_t graceUntilMs);

}  // namespace account_deletion
