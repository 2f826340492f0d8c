/*
 * Signs a user in or registers a new account in one form, and takes the resulting login into the
 * store. _submit checks the input, _sendSignIn talks to the service and settles an account
 * awaiting deletion, and _adoptLogin asks about local records, adopts the login and saves.
 * applyState derives what is visible and editable from the mode, the expired variant and the busy
 * flag. These steps are coroutines, so the dialog or the store can vanish during a wait; both are
 * checked again before they are used. showAuthDialog runs the whole and reports whether a sign-in
 * was completed.
 */
#include "ui/cloud/auth_dialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/errors.h"
#include "data/account_fields.h"
#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/detached_task.h"
#include "data/owner.h"
#include "data/store.h"
#include "engine/odrix_ffi.h"
#include "theme/theme.h"
#include "ui/cloud/reset_password_dialog.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/tick_box.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A two-button question over context: true for the filled answer, false for the other,
// none when it was closed outside.
QCoro::Task<std::optional<bool>> ask(QWidget* context, QString title, QString text, QString no,
                                     QString yes) {
  auto* noButton = new AppButton(no, AppButton::Kind::text);
  auto* yesButton = new AppButton(yes, AppButton::Kind::filled);
  auto* body = authNote(text, 13, &AppColors::textMain, nullptr);
  auto* dialog = new SafeAlertDialog(title, body, {noButton, yesButton}, std::nullopt, 14);
  QObject::connect(noButton, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
  QObject::connect(yesButton, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
  // Focus moves on a later turn of the event loop, after the dialog has been passed to
  // showSafeDialog; the button as context cancels the call if it is destroyed first.
  QTimer::singleShot(0, yesButton, [yesButton] { yesButton->setFocus(Qt::OtherFocusReason); });
  co_return co_await showSafeDialog<bool>(context, dialog);
}

}  // namespace

// Gives the day in the computer's time zone, so the text can differ between zones for the same
// moment.
QString graceDateText(int64_t graceUntilMs) {
  return QDateTime::fromMSecsSinceEpoch(graceUntilMs)
      .toLocalTime()
      .toString(QStringLiteral("yyyy-MM-dd"));
}

AuthDialog::AuthDialog(OdrixStore& store, bool expired, QWidget* parent)
    : AccountForm(parent), _store(store), _expired(expired) {
  const AppConfig& c = store.config;
  QVBoxLayout* v = column(QStringLiteral("authDialog"));

  _note = authNote(
      QStringLiteral("为了让账号更安全，登录状态会定期失效。填一次密码就能接着用，记录都在。"),
      12.5, &AppColors::textMuted, this);
  v->addWidget(_note);

  _account = new AuthField(QStringLiteral("账号"), QStringLiteral("3-20 位字母、数字或下划线"),
                           false, this);
  v->addWidget(_account);
  _password = new AuthField(QStringLiteral("密码"),
                            QStringLiteral("至少 8 位，请勿使用重要账户的密码"), true, this);
  _eye = new PasswordEye(_password);
  _password->setSuffix(_eye);
  v->addWidget(_password);

  // The rows for registering are built once and only shown or hidden later, so what was typed in
  // them survives a switch between the modes.
  _registerRows = new QWidget(this);
  auto* rv = new QVBoxLayout(_registerRows);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(12);
  _confirm = new AuthField(QStringLiteral("确认密码"), {}, true, _registerRows);
  _nickname =
      new AuthField(QStringLiteral("用户名"), QStringLiteral("榜单和好友看到的称呼，最多 16 字"),
                    false, _registerRows);
  _email = new AuthField(QStringLiteral("邮箱"), QStringLiteral("用于接收验证码与找回密码"), false,
                         _registerRows);
  _code = new AuthField(QStringLiteral("验证码"), QStringLiteral("邮件里的 6 位数字"), false,
                        _registerRows);
  rv->addWidget(_confirm);
  rv->addWidget(_nickname);
  rv->addWidget(_email);
  rv->addWidget(codeRow(_code));
  v->addWidget(_registerRows);

  _ticks = new QWidget(this);
  auto* th = new QHBoxLayout(_ticks);
  th->setContentsMargins(0, 0, 0, 0);
  th->setSpacing(16);
  _remember = _tickBox(QStringLiteral("记住账号"), c.rememberAccount);
  _autoLogin = _tickBox(QStringLiteral("下次自动登录"), c.autoLogin);
  th->addWidget(_remember);
  th->addWidget(_autoLogin);
  th->addStretch(1);
  v->addWidget(_ticks);

  v->addWidget(_errorLine);
  _submitButton = authSubmitButton(QStringLiteral("登录"), this);
  v->addWidget(_submitButton);
  _modeLink =
      new LinkButton(QStringLiteral("没有账号？创建一个"), LinkButton::Look::accent(12.5), this);
  v->addWidget(_modeLink, 0, Qt::AlignHCenter);
  _forgot = new LinkButton(QStringLiteral("忘记密码？"), LinkButton::Look::accent(12), this);
  v->addWidget(_forgot, 0, Qt::AlignHCenter);

  // What the account field starts with; in the expired variant a remembered account stays
  // put, while one that was not remembered can be typed.
  if (c.rememberAccount) _account->setText(qs(c.cloudAccount));
  if (_expired && _account->text().isEmpty()) _account->setText(qs(c.cloudAccount));
  // Whatever the remember tick says, an expired login whose configuration still names an account
  // shows that name and locks the field. With an empty name there is nothing to lock and the
  // account can be typed.
  _lockAccount = _expired && !c.cloudAccount.empty();

  // While registering, the nickname follows the account until the user edits it: typing sam_7 with
  // a space after it puts sam_7 in the nickname.
  connect(_account->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
    if (_registering && !_nicknameEdited) _nickname->setText(text.trimmed());
  });
  // Only the user's own typing ends the mirroring, not the account's copy above.
  connect(_nickname->edit(), &QLineEdit::textEdited, this, [this] { _nicknameEdited = true; });
  connect(_submitButton, &QPushButton::clicked, this, [this] { _submit(); });
  // Enter submits from each field, and so reaches _submit without going through the button.
  for (AuthField* f : {_account, _password, _confirm, _nickname, _email, _code})
    submitOnEnter(f, [this] { _submit(); });
  connect(_codeButton, &QPushButton::clicked, this, [this] { _sendCode(); });
  connect(_modeLink, &QPushButton::clicked, this, [this] { setRegistering(!_registering); });
  connect(_forgot, &QPushButton::clicked, this, [this] { runDetached(_openResetPassword(), {}); });
  applyState();
}

// The box is created as a child of _ticks, so that row has to exist before this is called.
QCheckBox* AuthDialog::_tickBox(const QString& label, bool value) {
  auto* box = new TickBox(label, _ticks);
  box->setChecked(value);
  box->setFont(appFont(12));
  return box;
}

// Expired is tested first; setRegistering refuses that variant, so the two titles do not compete.
QString AuthDialog::titleText() const {
  if (_expired) return QStringLiteral("登录已过期");
  return _registering ? QStringLiteral("创建账号") : QStringLiteral("登录 Nimbrel");
}

void AuthDialog::setRegistering(bool on) {
  // An expired login is for the existing account only, and a running request must not have its
  // form changed underneath it.
  if (_expired || _busy) return;
  _registering = on;
  // The mirroring reacts only to changes made while registering, so an account typed earlier in
  // login mode is copied here.
  if (on && !_nicknameEdited) _nickname->setText(_account->text().trimmed());
  applyState();
}

// The one place that turns the flags into widget state. It sets each property from scratch, so it
// can be called repeatedly and in any mode, and a change to _registering needs a call to it to
// show.
void AuthDialog::applyState() {
  const bool idle = !_busy;
  _account->setEditable(idle && (!_lockAccount || _registering));
  _password->setEditable(idle);
  for (AuthField* f : {_confirm, _nickname, _email, _code}) f->setEditable(idle);
  _note->setVisible(_expired && !_registering);
  _registerRows->setVisible(_registering);
  _ticks->setVisible(!_registering);
  _submitButton->setText(_registering ? QStringLiteral("注册并登录") : QStringLiteral("登录"));
  _submitButton->setBusy(_busy);
  _submitButton->setEnabled(!_busy);
  _modeLink->setText(_registering ? QStringLiteral("已有账号？去登录")
                                  : QStringLiteral("没有账号？创建一个"));
  _modeLink->setVisible(!_expired);
  _modeLink->setEnabled(idle);
  _forgot->setEnabled(idle);
  // Skipped while no frame is set; showAuthDialog passes the first title itself.
  if (_frame) _frame->setTitle(titleText());
  relayout();
}

void AuthDialog::_sendCode() {
  if (!_registering) return;
  runDetached(requestCode(_email->text(), "register", QStringLiteral("请先填写正确的邮箱")), {});
}

void AuthDialog::_submit() {
  // Needed besides the disabled button, because Enter in a field comes here directly and would
  // start a second request.
  if (_busy) return;
  SignInInput in;
  in.registering = _registering;
  in.account = _account->text();
  in.password = _password->text();
  in.confirm = _confirm->text();
  in.nickname = _nickname->text();
  in.email = _email->text();
  in.code = _code->text();
  // A failed check shows its message and ends here, before anything is sent or the form turns
  // busy.
  if (const auto failed = checkSignIn(in)) {
    setError(*failed);
    return;
  }
  // The handler leaves the exception unread and logs a fixed line, so its text does not reach the
  // log from here.
  runDetached(_sendSignIn(), [](std::exception_ptr) { cloudLog(QStringLiteral("登录中断")); });
}

QCoro::Task<void> AuthDialog::_sendSignIn() {
  // The guarded pointer and the store guard are taken before the first wait and tested after each
  // one; a member touched after the dialog is destroyed would be a use of freed memory.
  QPointer<AuthDialog> self(this);
  const StoreGuard store = _store.guard();
  const bool registering = _registering;
  // Mode, account and password are copied now, so a later restore uses the same values that were
  // sent first. The account is trimmed, the password is not, since spaces can be part of it.
  const QString account = _account->text().trimmed();
  const std::string password = _password->text().toStdString();
  const std::string deviceId = store->config.deviceId;
  setError(std::nullopt);
  setBusy(true);

  // One co_await per statement: the compiler mishandles them inside a conditional.
  CloudResult r;
  // A registration sends a freshly generated id with each attempt. Both branches leave their
  // answer in r, so the code below treats them alike.
  if (registering) {
    r = co_await CloudApi::registerAccount(
        account.toStdString(), deviceId, _email->text().trimmed().toStdString(),
        _code->text().trimmed().toStdString(), CloudApi::generateId().toStdString(),
        _nickname->text().trimmed().toStdString(), password);
  } else {
    r = co_await CloudApi::login(account.toStdString(), deviceId, password);
  }
  if (!self || !store) co_return;
  // A successful answer can still belong to an account waiting to be deleted. Such a login is not
  // adopted until the user agrees to restore the account.
  if (r.ok() && r.flag("pending_deletion")) {
    const int64_t graceUntil = r.number("grace_until") ? int64_t(*r.number("grace_until")) : 0;
    const QString title = QStringLiteral("这个账号已申请注销");
    const QString text =
        QStringLiteral(
            "它正在 3 天冷静期里，云端数据将于 %1 之后彻底删除。现在恢复就能继续用，数据都在。")
            .arg(graceDateText(graceUntil));
    const QString no = QStringLiteral("不恢复"), yes = QStringLiteral("恢复账号");
    const auto restore = co_await ask(this, title, text, no, yes);
    if (!self || !store) co_return;
    // Declining and closing the question both end the attempt: the form becomes usable again and
    // nothing has been stored.
    if (!restore.value_or(false)) {
      setBusy(false);
      setError(QStringLiteral("这个账号已在注销冷静期内"));
      co_return;
    }
    // The answer to the restore replaces the first one and is read as a login in the same way
    // below.
    r = co_await CloudApi::restoreAccount(account.toStdString(), deviceId, password);
    if (!self || !store) co_return;
  }
  // The tick row is hidden while registering, so a new account is remembered regardless of it.
  // Automatic login still follows its tick box in both modes.
  const bool remember = registering || _remember->isChecked();
  const std::optional<CloudSession::Login> login = CloudSession::readLogin(
      r, account.toStdString(), registering, remember, _autoLogin->isChecked());
  // A success without a login or an account id cannot be adopted.
  if (!login) {
    setBusy(false);
    // Two cases meet here: a success whose content could not be read as a login gets a general
    // text, while a failed request shows its own error.
    setError(r.ok() ? cloudUnreadableText() : *r.error);
    co_return;
  }
  // False means there is no dialog or store left to work with, so nothing more may be touched.
  if (!co_await _adoptLogin(*login)) co_return;
  if (self) closeWith(true);
}

// Takes the signed-in account into the configuration; false when the dialog or the store
// went away first. Nothing is stored before the claim question is answered: a quit at the
// question leaves the folder as it was, and the login is then adopted whole.
QCoro::Task<bool> AuthDialog::_adoptLogin(CloudSession::Login login) {
  QPointer<AuthDialog> self(this);
  const StoreGuard store = _store.guard();
  if (!store) co_return false;

  // Three outcomes reach adopt: true to merge, false to keep the records local, and empty when the
  // question was not needed or was closed without an answer. With 0 local days the question is
  // skipped.
  std::optional<bool> claim;
  if (const int64_t localDays = store->session().claimQuestionDays(login); localDays > 0) {
    const QString title = QStringLiteral("本机有 %1 天记录").arg(localDays);
    const QString text = QStringLiteral(
        "这些记录是登录之前记的。要把它们并入当前账号吗？\n\n"
        "并入后：会随本机数据一起同步到云端，排行榜也计入。\n"
        "不并入：记录仍留在本机、照常显示，只是不上传。");
    const QString no = QStringLiteral("暂不并入"), yes = QStringLiteral("并入本账号");
    claim = co_await ask(this, title, text, no, yes);
    if (!self || !store) co_return false;
  }
  // Adopted in memory first, then saved, so the save below already writes the new login.
  store->session().adopt(login, claim);

  // A failed save keeps the login in memory; the periodic save writes it later.
  QPointer<QWidget> host = self->window();
  std::optional<QString> saveError;
  try {
    co_await store->save();
  } catch (...) {
    // The text is taken inside the handler, where the current exception is still available, and
    // shown after it.
    saveError = saveErrorText(std::current_exception());
  }
  // A failed save is reported but does not undo the sign-in. The window was noted before the wait,
  // so the message can appear even if the dialog itself has gone, as long as its window remains.
  if (saveError && host)
    showSnackBar(
        host,
        QStringLiteral("登录信息暂未保存：") + *saveError + QStringLiteral("，稍后会自动重试"),
        4000);
  co_return bool(self);
}

QCoro::Task<void> AuthDialog::_openResetPassword() {
  if (_busy) co_return;
  QPointer<AuthDialog> self(this);
  const bool reset = co_await showResetPasswordDialog(this);
  // After a reset the password typed here is out of date, so it is cleared while the account
  // stays. A cancelled reset leaves both fields alone.
  if (self && reset) _password->setText({});
}

QCoro::Task<bool> showAuthDialog(QPointer<QWidget> context, OdrixStore& store, OdrixEngine* engine,
                                 bool expired) {
  if (!context) co_return false;
  // Held for as long as the form is open and released after it closes.
  ImeRequest ime(guardOf(engine));
  auto* body = new AuthDialog(store, expired);
  // The cursor starts in the first field that needs typing: the account when it is enabled and
  // empty, otherwise the password, as with a remembered or locked account.
  QWidget* first =
      body->accountField()->edit()->isEnabled() && body->accountField()->text().isEmpty()
          ? static_cast<QWidget*>(body->accountField()->edit())
          : static_cast<QWidget*>(body->passwordField()->edit());
  std::optional<bool> result;
  // An exception from the form is swallowed and leaves result empty, so the release below still
  // runs and the caller gets false.
  try {
    result = co_await showAccountForm(context, body, body->titleText(), {}, first);
  } catch (...) {
  }
  ime.release();
  co_return result.value_or(false);
}
