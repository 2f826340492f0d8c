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
  email_ = new AuthField(QStringLiteral("注册邮箱"), {}, false, this);
  v->addWidget(email_);
  code_ = new AuthField(QStringLiteral("验证码"), QStringLiteral("邮件里的 6 位数字"), false, this);
  v->addWidget(codeRow(code_));
  addPasswordRows(v, {email_, code_});
  recovery_ = new LinkButton(QStringLiteral("老账号没有绑定邮箱？用恢复码重设"),
                             LinkButton::Look::accent(12), this);
  v->addWidget(recovery_, 0, Qt::AlignHCenter);

  connect(codeButton_, &QPushButton::clicked, this, [this] { _sendCode(); });
  // The recovery dialog goes over this one; this one stays open whatever it answers.
  connect(recovery_, &QPushButton::clicked, this, [this] {
    if (!busy_)
      runDetached(
          [](QPointer<QWidget> over) -> QCoro::Task<void> {
            if (over) co_await showRecoveryResetDialog(over);
          }(this),
          {});
  });
  applyState();
}

void ResetPasswordDialog::applyState() {
  applyResetState({email_, code_});
  recovery_->setEnabled(!busy_);
}

void ResetPasswordDialog::_sendCode() {
  runDetached(requestCode(email_->text(), "reset", QStringLiteral("请填写正确的邮箱")), {});
}

void ResetPasswordDialog::_submit() {
  submitChecked(checkEmailReset(email_->text(), code_->text(), password_->text(), confirm_->text()),
                [this] { return submit(); });
}

QCoro::Task<void> ResetPasswordDialog::submit() {
  QPointer<ResetPasswordDialog> self(this);
  setError(std::nullopt);
  setBusy(true);
  const CloudResult r = co_await CloudApi::resetWithEmailCode(
      code_->text().trimmed().toStdString(), email_->text().trimmed().toStdString(),
      password_->text().toStdString());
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
  co_return result.value_or(false);
}
