#include "ui/cloud/reset_password_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "data/cloud.h"
#include "data/detached_task.h"
#include "theme.h"
#include "ui/cloud/recovery_reset_dialog.h"

ResetPasswordDialog::ResetPasswordDialog(QWidget* parent) : AccountForm(parent) {
  setObjectName(QStringLiteral("resetPasswordDialog"));
  setFixedWidth(340);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  v->addWidget(
      authNote(QStringLiteral("输入注册时的邮箱，我们会发一封带验证码的邮件（5 分钟内有效）。"),
               12.5, &AppColors::textMuted, this));
  email_ = new AuthField(QStringLiteral("注册邮箱"), {}, false, this);
  v->addWidget(email_);
  code_ = new AuthField(QStringLiteral("验证码"), QStringLiteral("邮件里的 6 位数字"), false, this);
  v->addWidget(codeRow(code_));
  password_ = new AuthField(QStringLiteral("新密码"), QStringLiteral("至少 8 位"), true, this);
  eye_ = new PasswordEye(password_);
  password_->setSuffix(eye_);
  v->addWidget(password_);
  confirm_ = new AuthField(QStringLiteral("确认新密码"), {}, true, this);
  v->addWidget(confirm_);
  v->addWidget(errorLine_);
  submit_ = new AuthSubmitButton(QStringLiteral("重设密码"), this);
  v->addWidget(submit_);
  recovery_ = new AuthLink(QStringLiteral("老账号没有绑定邮箱？用恢复码重设"), 12, this);
  v->addWidget(recovery_, 0, Qt::AlignHCenter);
  cancel_ = new DialogButton(QStringLiteral("取消"), DialogButton::Kind::text);

  connect(submit_, &QPushButton::clicked, this, [this] { _submit(); });
  for (AuthField* f : {email_, code_, password_, confirm_}) submitOnEnter(f, [this] { _submit(); });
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
  connect(cancel_, &QPushButton::clicked, this, [this] { closeWith(false); });
  applyState();
}

void ResetPasswordDialog::applyState() {
  const bool idle = !busy_;
  for (AuthField* f : {email_, code_, password_, confirm_}) f->setEditable(idle);
  submit_->setBusy(busy_);
  recovery_->setEnabled(idle);
  cancel_->setEnabled(idle);
}

void ResetPasswordDialog::_sendCode() {
  runDetached(requestCode(email_->text(), "reset", QStringLiteral("请填写正确的邮箱")), {});
}

void ResetPasswordDialog::_submit() {
  if (busy_) return;
  if (const auto failed =
          checkEmailReset(email_->text(), code_->text(), password_->text(), confirm_->text())) {
    setError(*failed);
    return;
  }
  runDetached(submit(), {});
}

QCoro::Task<void> ResetPasswordDialog::submit() {
  QPointer<ResetPasswordDialog> self(this);
  setError(std::nullopt);
  setBusy(true);
  const CloudResult r = co_await CloudApi::resetWithEmailCode(
      code_->text().trimmed().toStdString(), email_->text().trimmed().toStdString(),
      password_->text().toStdString());
  if (!self) co_return;
  setBusy(false);
  if (!r.ok()) {
    setError(*r.error);
    co_return;
  }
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
