/*
 * Builds each dialog of an account's deletion, waits for it as a coroutine and turns the way it
 * closed into a plain answer. Nothing here deletes anything: confirm and askPassword only return
 * what the user chose, and showDeletedNotice shows the text that deletedText composes. The buttons
 * carry the answer out through closeWith.
 */
#include "ui/cloud/account_deletion.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/cloud/account_parts.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/safe_alert_dialog.h"

using namespace account_parts;

namespace account_deletion {

QCoro::Task<bool> confirm(QWidget* context) {
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(6);
  rows->addWidget(label(QStringLiteral("注销后会发生什么："), &AppColors::textMain,
                        appFont(14, QFont::Bold), body));
  // The three days named here are fixed text, while the notice afterwards takes its number from
  // graceDays, so a different period means editing these lines too.
  for (const QString& line : {QStringLiteral("· 所有设备立即退出登录，账号与资料对外不再可见"),
                              QStringLiteral("· 云端数据保留 3 天，这期间用原账号+密码还能恢复"),
                              QStringLiteral("· 3 天之后云端彻底删除，不可恢复"),
                              QStringLiteral("· 本机（这台电脑）上的里程记录也会一并清空"),
                              QStringLiteral("· 想留底请先「取消」，用设置里的备份导出")})
    rows->addWidget(label(line, &AppColors::textMain, appFont(13.5), body));
  auto* cancel = new AppButton(QStringLiteral("取消"));
  auto* go = new AppButton(QStringLiteral("继续注销"), AppButton::Kind::filled);
  go->setTone(kDangerRed);
  auto* dialog = new SafeAlertDialog(QStringLiteral("注销账号"), body, {cancel, go});
  dialog->setObjectName(QStringLiteral("deleteWarning"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
  QObject::connect(go, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
  const std::optional<bool> yes = co_await showSafeDialog<bool>(context, dialog);
  // Comparing the optional itself with true makes a dialog closed without an answer count as no.
  co_return yes == true;
}

QCoro::Task<std::optional<QString>> askPassword(QWidget* context) {
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(10);
  rows->addWidget(label(QStringLiteral("输入登录密码以确认。密码不对不会执行任何操作。"),
                        &AppColors::textMain, appFont(14), body));
  auto* field = lineField(QStringLiteral("登录密码"), 256, body);
  field->setObjectName(QStringLiteral("deletePassword"));
  field->setEchoMode(QLineEdit::Password);
  rows->addWidget(field);
  auto* cancel = new AppButton(QStringLiteral("取消"));
  auto* go = new AppButton(QStringLiteral("确认注销"), AppButton::Kind::filled);
  go->setTone(kDangerRed);
  auto* dialog = new SafeAlertDialog(QStringLiteral("最后确认"), body, {cancel, go});
  dialog->setObjectName(QStringLiteral("deletePasswordDialog"));
  // An invalid QVariant stands for cancelled, which keeps it distinct from an empty password.
  QObject::connect(cancel, &QPushButton::clicked, dialog,
                   [dialog] { dialog->closeWith(QVariant()); });
  // The text goes out exactly as typed, untrimmed and even when empty, since spaces may belong to
  // a password.
  QObject::connect(go, &QPushButton::clicked, dialog,
                   [dialog, field] { dialog->closeWith(field->text()); });
  // Runs on a later turn of the event loop, after showSafeDialog below has been called. With the
  // field as context, the call is dropped if the field is gone by then.
  QTimer::singleShot(0, field, [field] { field->setFocus(); });
  co_return co_await showSafeDialog<QString>(context, dialog);
}

QString deletedText(int graceDays, int64_t graceUntilMs) {
  QString text = QStringLiteral("云端数据已进入 %1 天冷静期，").arg(graceDays);
  if (graceUntilMs > 0) {
    // The moment becomes a calendar day in the computer's time zone, so one timestamp can name
    // different days in different places. Month and day are padded to two digits: month 3 and day
    // 7 give 03 and 07.
    const QDate d = QDateTime::fromMSecsSinceEpoch(graceUntilMs).toLocalTime().date();
    text += QStringLiteral("将于 %1-%2-%3 之后彻底删除。")
                .arg(d.year())
                .arg(d.month(), 2, 10, QChar('0'))
                .arg(d.day(), 2, 10, QChar('0'));
  } else {
    // No date from the service: promise none.
    text += QStringLiteral("期满后彻底删除。");
  }
  return text + QStringLiteral("这期间用原账号 + 密码登录即可恢复；本机记录已清空。");
}

QCoro::Task<void> showDeletedNotice(QWidget* context, int graceDays, int64_t graceUntilMs) {
  auto* body = label(deletedText(graceDays, graceUntilMs), &AppColors::textMain, appFont(14));
  auto* ok = new AppButton(QStringLiteral("知道了"), AppButton::Kind::filled);
  auto* dialog = new SafeAlertDialog(QStringLiteral("已注销"), body, {ok});
  dialog->setObjectName(QStringLiteral("deletedNotice"));
  // The value serves only to close the dialog; the result of the wait below is dropped.
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
  co_await showSafeDialog<bool>(context, dialog);
}

}  // namespace account_deletion
