/*
 * Runs the reset by mailed code: one button asks the service for the code, and the form then sends
 * the address, the code and the new password together. _submit() passes the field checks and a
 * starter for submit() to the base form. submit() marks the form busy, waits for the service,
 * shows the notice and closes with true. The busy flag also holds back the recovery link.
 */
#include "ui/cloud/reset_password_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "data/cloud.h"
#include "data/detached_task.h"
#include "theme/theme.h"
#include "ui/cloud/recovery_reset_dialog.h"

ResetPasswordDialog::ResetPasswordDialog(QWidget* parent) : PasswordResetForm(parent) {
  QVBoxLayout* v = column(QStringLiteral("resetPasswordDialog"));
  v->addWidget(
      authNote(QStringLiteral("输入注册时的邮箱，我们会发一封带验证码的邮件（5 分钟内有效）。"),
               12.5, &AppColors::textMuted, this));
  _email = new AuthField(QStringLiteral("注册邮箱"), {}, false, this);
  v->addWidget(_email);
  _code = new AuthField(QStringLiteral("验证码"), QStringLiteral("邮件里的 6 位数字"), false, this);
  v->addWidget(codeRow(_code));
  addPasswordRows(v, {_email, _code});
  _recovery = new LinkButton(QStringLiteral("老账号没有绑定邮箱？用恢复码重设"),
                             LinkButton::Look::accent(12), this);
  v->addWidget(_recovery, 0, Qt::AlignHCenter);

  connect(_codeButton, &QPushButton::clicked, this, [this] { _sendCode(); });
  // The recovery dialog goes over this one; this one stays open whatever it answers.
  connect(_recovery, &QPushButton::clicked, this, [this] {
    if (!_busy)
      runDetached(
          [](QPointer<QWidget> over) -> QCoro::Task<void> {
            // The pointer comes in as a parameter, not a capture: parameters live in the
            // coroutine's frame, while captures would go with the temporary lambda at the first
            // wait.
            if (over) co_await showRecoveryResetDialog(over);
          }(this),
          {});
  });
  applyState();
}

void ResetPasswordDialog::applyState() {
  applyResetState({_email, _code});
  _recovery->setEnabled(!_busy);
}

void ResetPasswordDialog::_sendCode() {
  runDetached(requestCode(_email->text(), "reset", QStringLiteral("请填写正确的邮箱")), {});
}

void ResetPasswordDialog::_submit() {
  submitChecked(checkEmailReset(_email->text(), _code->text(), _password->text(), _confirm->text()),
                [this] { return submit(); });
}

QCoro::Task<void> ResetPasswordDialog::submit() {
  QPointer<ResetPasswordDialog> self(this);
  setError(std::nullopt);
  setBusy(true);
  // The code and the address lose the blanks around them; the password goes out as typed, since a
  // blank may belong to it.
  const CloudResult r = co_await CloudApi::resetWithEmailCode(
      _code->text().trimmed().toStdString(), _email->text().trimmed().toStdString(),
      _password->text().toStdString());
  // The form can be destroyed during the wait, so self is tested before anything else, and again
  // after the notice.
  if (!self || !settled(r)) co_return;
  const QString notice =
      QStringLiteral("请用新密码重新登录。\n\n为了安全，这个账号在所有设备上的登录都已失效。");
  co_await showPasswordResetNotice(this, notice);
  if (self) closeWith(true);
}

QCoro::Task<bool> showResetPasswordDialog(QWidget* context) {
  auto* body = new ResetPasswordDialog;
  const QString title = QStringLiteral("重设密码");
  const QList<QWidget*> actions{body->cancelButton()};
  const auto result =
      co_await showAccountForm(context, body, title, actions, body->emailField()->edit());
  // A form closed without a value counts as no reset.
  co_return result.value_or(false);
}
