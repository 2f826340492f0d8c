/*
 * Sets a new password from an account name and a recovery code, on top of the shared
 * PasswordResetForm. _submit checks the four fields and hands submit() over to run after the
 * check. submit() sends the request, shows how many codes remain and closes the form with true.
 * showRecoveryResetDialog returns that result to its caller.
 */
#include "ui/cloud/recovery_reset_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "data/cloud.h"
#include "data/detached_task.h"
#include "theme/theme.h"

QString recoveryResetNoticeText(int remaining) {
  return QStringLiteral(
             "请用新密码重新登录。\n\n为了安全，这个账号在所有设备上的登录都已失效。\n"
             "还剩 %1 个未使用的恢复码。")
      .arg(remaining);
}

RecoveryResetDialog::RecoveryResetDialog(QWidget* parent) : PasswordResetForm(parent) {
  QVBoxLayout* v = column(QStringLiteral("recoveryResetDialog"));
  v->addWidget(
      authNote(QStringLiteral("密码是加密存储的，我们也看不到。用注册后生成的恢复码就能重设。"),
               12.5, &AppColors::textMuted, this));
  _account = new AuthField(QStringLiteral("账号"), {}, false, this);
  v->addWidget(_account);
  _code = new AuthField(QStringLiteral("恢复码"),
                        QStringLiteral("XXXX-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX"), false, this);
  v->addWidget(_code);
  addPasswordRows(v, {_account, _code});
  // Comes last, because applyState passes on _account and _code, which must exist by then.
  applyState();
}

void RecoveryResetDialog::applyState() { applyResetState({_account, _code}); }

void RecoveryResetDialog::_submit() {
  submitChecked(
      checkRecoveryReset(_account->text(), _code->text(), _password->text(), _confirm->text()),
      [this] { return submit(); });
}

QCoro::Task<void> RecoveryResetDialog::submit() {
  QPointer<RecoveryResetDialog> self(this);
  setError(std::nullopt);
  setBusy(true);
  // The account and the code lose spaces around them, as pasted text often has some. The password
  // goes out exactly as typed, since a space may belong to it.
  const CloudResult r = co_await CloudApi::resetWithRecoveryCode(
      _account->text().trimmed().toStdString(), _code->text().trimmed().toStdString(),
      _password->text().toStdString());
  // The order matters: settled() is a member call and may run only while the form exists. When it
  // returns false the form stays open.
  if (!self || !settled(r)) co_return;
  // The upper limit of 1 << 30 still fits an int, so the cast can't overflow.
  const int remaining = static_cast<int>(std::clamp<int64_t>(r.integer("remaining"), 0, 1 << 30));
  // The form closes only after the notice is dismissed, and may itself be gone by then.
  co_await showPasswordResetNotice(this, recoveryResetNoticeText(remaining));
  if (self) closeWith(true);
}

QCoro::Task<bool> showRecoveryResetDialog(QWidget* context) {
  auto* body = new RecoveryResetDialog;
  const QString title = QStringLiteral("用恢复码重设密码");
  const QList<QWidget*> actions{body->cancelButton()};
  const auto result =
      co_await showAccountForm(context, body, title, actions, body->accountField()->edit());
  // A form that ends without a result, such as a dismissed one, counts as no reset.
  co_return result.value_or(false);
}
