#include "ui/cloud/bind_email_dialog.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/errors.h"
#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/detached_task.h"
#include "data/store.h"
#include "theme/theme.h"
#include "ui/widgets/dialog_host.h"

BindEmailDialog::BindEmailDialog(OdrixStore& store, QWidget* parent)
    : AccountForm(parent), store_(store) {
  QVBoxLayout* v = column(QStringLiteral("bindEmailDialog"));
  v->addWidget(
      authNote(QStringLiteral("绑定邮箱后，忘记密码可以直接用邮箱验证码重设，不用再抄恢复码。"),
               12.5, &AppColors::textMuted, this));
  email_ = new AuthField(QStringLiteral("邮箱"), QStringLiteral("用于接收验证码与找回密码"), false,
                         this);
  v->addWidget(email_);
  code_ = new AuthField(QStringLiteral("验证码"), QStringLiteral("邮件里的 6 位数字"), false, this);
  v->addWidget(codeRow(code_));
  v->addWidget(errorLine_);
  submit_ = authSubmitButton(QStringLiteral("绑定"), this);
  v->addWidget(submit_);
  later_ = new AppButton(QStringLiteral("以后再说"), AppButton::Kind::text);

  connect(submit_, &QPushButton::clicked, this, [this] { _submit(); });
  for (AuthField* f : {email_, code_}) submitOnEnter(f, [this] { _submit(); });
  connect(codeButton_, &QPushButton::clicked, this, [this] { _sendCode(); });
  connect(later_, &QPushButton::clicked, this, [this] { closeWith(false); });
  applyState();
}

void BindEmailDialog::applyState() {
  const bool idle = !busy_;
  email_->setEditable(idle);
  code_->setEditable(idle);
  submit_->setBusy(busy_);
  submit_->setEnabled(!busy_);
  later_->setEnabled(idle);
}

void BindEmailDialog::_sendCode() {
  runDetached(requestCode(email_->text(), "bind", QStringLiteral("请填写正确的邮箱")), {});
}

void BindEmailDialog::_submit() {
  submitChecked(checkBindEmail(email_->text(), code_->text()), [this] { return submit(); });
}

QCoro::Task<void> BindEmailDialog::submit() {
  QPointer<BindEmailDialog> self(this);
  const StoreGuard store = store_.guard();
  const std::string address = email_->text().trimmed().toStdString();
  const CloudSession::Call login = store->session().call();
  setError(std::nullopt);
  setBusy(true);
  const CloudResult r =
      co_await CloudApi::bindEmail(login.token, code_->text().trimmed().toStdString(), address);
  // The address belongs to the login it was bound for, not to whoever is signed in now.
  if (!self || !store || !store->session().isCurrent(login) || !settled(r)) co_return;
  store->changeConfig([&](AppConfig& c) {
    c.cloudEmail = address;
    c.emailBindPromptDismissed = true;
  });
  try {
    co_await store->save();
  } catch (...) {
    // Bound on the service and kept in memory; the periodic save writes it.
    if (self) showSnackBar(self, saveErrorText(std::current_exception()), 3000);
  }
  if (self) closeWith(true);
}

QCoro::Task<bool> showBindEmailDialog(QPointer<QWidget> context, OdrixStore& store) {
  if (!context) co_return false;
  auto* body = new BindEmailDialog(store);
  const QString title = QStringLiteral("绑定邮箱");
  const QList<QWidget*> actions{body->laterButton()};
  const auto result =
      co_await showAccountForm(context, body, title, actions, body->emailField()->edit());
  co_return result.value_or(false);
}
