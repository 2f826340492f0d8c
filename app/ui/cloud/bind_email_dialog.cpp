/*
 * Lets a signed-in user bind an e-mail address by entering a code mailed to it. The constructor
 * builds the form, and the base form's checks decide whether a submit reaches the coroutine that
 * calls the service. That coroutine writes the address into the session, saves the store and
 * closes the form with true. Dialog, store and login can all change while it waits, so it checks
 * them again after the service call.
 */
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
    : AccountForm(parent), _store(store) {
  QVBoxLayout* v = column(QStringLiteral("bindEmailDialog"));
  v->addWidget(
      authNote(QStringLiteral("绑定邮箱后，忘记密码可以直接用邮箱验证码重设，不用再抄恢复码。"),
               12.5, &AppColors::textMuted, this));
  _email = new AuthField(QStringLiteral("邮箱"), QStringLiteral("用于接收验证码与找回密码"), false,
                         this);
  v->addWidget(_email);
  _code = new AuthField(QStringLiteral("验证码"), QStringLiteral("邮件里的 6 位数字"), false, this);
  v->addWidget(codeRow(_code));
  v->addWidget(_errorLine);
  _submitButton = authSubmitButton(QStringLiteral("绑定"), this);
  v->addWidget(_submitButton);
  // Has no parent here, unlike the other controls, because showBindEmailDialog passes it on as an
  // action of the surrounding dialog.
  _later = new AppButton(QStringLiteral("以后再说"), AppButton::Kind::text);

  connect(_submitButton, &QPushButton::clicked, this, [this] { _submit(); });
  for (AuthField* f : {_email, _code}) submitOnEnter(f, [this] { _submit(); });
  connect(_codeButton, &QPushButton::clicked, this, [this] { _sendCode(); });
  connect(_later, &QPushButton::clicked, this, [this] { closeWith(false); });
  // Must come after all the widgets exist, since applyState dereferences both fields and both
  // buttons.
  applyState();
}

void BindEmailDialog::applyState() {
  const bool idle = !_busy;
  _email->setEditable(idle);
  _code->setEditable(idle);
  _submitButton->setBusy(_busy);
  _submitButton->setEnabled(!_busy);
  _later->setEnabled(idle);
}

void BindEmailDialog::_sendCode() {
  runDetached(requestCode(_email->text(), "bind", QStringLiteral("请填写正确的邮箱")), {});
}

void BindEmailDialog::_submit() {
  submitChecked(checkBindEmail(_email->text(), _code->text()), [this] { return submit(); });
}

QCoro::Task<void> BindEmailDialog::submit() {
  QPointer<BindEmailDialog> self(this);
  // Taken with self before the first wait: either the dialog or the store may be gone when the
  // coroutine resumes.
  const StoreGuard store = _store.guard();
  const std::string address = _email->text().trimmed().toStdString();
  // Remembers which login makes the call, so that the answer can be matched against the session's
  // current login afterwards.
  const CloudSession::Call login = store->session().call();
  setError(std::nullopt);
  setBusy(true);
  const CloudResult r =
      co_await CloudApi::bindEmail(login.token, _code->text().trimmed().toStdString(), address);
  // The address belongs to the login it was bound for, not to whoever is signed in now.
  if (!self || !store || !store->session().isCurrent(login) || !settled(r)) co_return;
  store->session().bindEmail(address);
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
  // The result is empty when the form ended without an answer, and that counts as not bound, just
  // like the false of the later button.
  const auto result =
      co_await showAccountForm(context, body, title, actions, body->emailField()->edit());
  co_return result.value_or(false);
}
