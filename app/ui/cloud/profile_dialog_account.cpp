// The profile dialog's account operations: sign-out, the devices page, the recovery
// codes, the e-mail binding, a new avatar and the account's deletion.
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "data/avatar.h"
#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/cloud_sync.h"
#include "data/store.h"
#include "ui/cloud/account_deletion.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/cloud/recovery_codes_dialog.h"
#include "ui/cloud/sessions_page.h"
#include "ui/settings/settings_platform.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/user_avatar.h"
#if __has_include("ui/cloud/bind_email_dialog.h")
#include "ui/cloud/bind_email_dialog.h"
// Picks the branch in _bindEmail that opens the dialog. Without the header that method falls back
// to a snack bar, so this file builds either way.
#define NIMBREL_BIND_EMAIL_DIALOG 1
#endif

// ---------------------------------------------------------------- sign-out, devices, codes

QCoro::Task<void> ProfileDialog::_signOut() {
  // Turns null if the dialog is destroyed during a wait. After a co_await, members are reached
  // through self and only once it has been tested.
  QPointer<ProfileDialog> self(this);
  if (_busy) co_return;
  const StoreGuard store = _store.guard();
  // Raised before the first wait, so an opening refresh already under way counts as older by the
  // time it resumes.
  ++_generation;
  _setBusy(true);
  // Remembers which login is being ended. After the wait, isCurrent(login) tells whether the store
  // still holds that one or a newer one.
  const CloudSession::Call login = store->session().call();
  const std::string& token = login.token;
  // Stays true when there is no token: the service has nothing to revoke, so the sign-out is
  // purely local and no warning follows.
  bool ok = true;
  if (!token.empty()) {
    try {
      ok = (co_await CloudApi::logout(token)).ok();
    } catch (...) {
      // A request that throws counts like a refused one. The local sign-out goes ahead and the
      // user is told afterwards.
      ok = false;
    }
  }
  if (!store) co_return;
  // Signed out here whatever the service said (unless another login came meanwhile).
  if (store->session().isCurrent(login)) store->session().end(CloudSession::Ending::signedOut);
  // After a failed save the error is already on the dialog and busy is cleared, so it stays open
  // instead of closing with true.
  if (!co_await _saveOrReport(store, self)) co_return;
  if (!self || !self->_shown()) co_return;
  if (!ok)
    showSnackBar(
        self,
        QStringLiteral(
            "已在本机退出。网络不通，服务端那次登录可能仍然有效——联网后可到「登录设备」里把它踢掉"),
        4000);
  self->_close(true);
}

QCoro::Task<void> ProfileDialog::_openDevices() {
  QPointer<ProfileDialog> self(this);
  if (_busy || !isSignedIn(_store.config)) co_return;
  // Holds a store guard and not this, so the session can be ended even when the dialog is gone by
  // the time the page calls back.
  auto onSignedOut = [store = _store.guard()] {
    if (store) store->session().end(CloudSession::Ending::revokedHere);
  };
  const QPointer<QWidget> context(this);
  const std::string token = _store.session().token();
  const std::function<void()> signedOutHere = onSignedOut;
  const bool signedOut = co_await SessionsPage::open(context, token, _store, signedOutHere);
  if (!self || !self->_shown()) co_return;
  // When this device's own login was ended there is no account left to show, so the dialog closes
  // with true; otherwise it stays and reads the config again.
  if (signedOut)
    self->_close(true);
  else
    self->refresh();
}

QCoro::Task<void> ProfileDialog::_openRecoveryCodes() {
  // Nothing after the wait touches the dialog, so this method needs no QPointer to itself.
  if (_busy || !isSignedIn(_store.config)) co_return;
  const QPointer<QWidget> context(this);
  const std::string token = _store.session().token();
  co_await showRecoveryCodesDialog(context, token);
}

QCoro::Task<void> ProfileDialog::_bindEmail() {
  QPointer<ProfileDialog> self(this);
  if (_busy) co_return;
#ifdef NIMBREL_BIND_EMAIL_DIALOG
  const QPointer<QWidget> context(this);
  const bool bound = co_await showBindEmailDialog(context, _store);
  if (bound && self && self->_shown()) self->refresh();
#else
  showSnackBar(this, QStringLiteral("绑定邮箱对话框即将上线"), 2000);
#endif
}

// ---------------------------------------------------------------- avatar

QCoro::Task<void> ProfileDialog::_changeAvatar() {
  QPointer<ProfileDialog> self(this);
  const StoreGuard store = _store.guard();
  if (_busy || !isSignedIn(store->config)) co_return;
  _error.reset();
  _setBusy(true);
  QPointer<QWidget> context(this);
  // Gives no file when the platform has no chooser or the dialog is gone by the time the chooser
  // is called. It therefore captures a QPointer, not this.
  AvatarFileChooser choose = [context]() -> QCoro::Task<std::optional<QString>> {
    const auto chooser = SettingsPlatform::current().chooseAvatarFile;
    if (!chooser || !context) co_return std::nullopt;
    QWidget* over = context;
    co_return co_await chooser(over);
  };
  std::optional<CloudResult> result;
  std::optional<QString> failure;
  // Taken before the upload, so the answer can be matched to the login it was made for.
  const CloudSession::Call login = store->session().call();
  try {
    result = co_await pickCompressAndUpload(login.token, choose);
  } catch (const AvatarFormatError& e) {
    failure = e.message();
  } catch (...) {
    failure = QStringLiteral("选图失败，请重试");
  }
  // From here on there are three outcomes: failure holds a message from an exception, an empty
  // result means no upload took place, and otherwise result holds the service's answer.
  if (!self || !self->_shown() || !store) co_return;
  if (failure) {
    self->_busy = false;
    self->_setError(failure);
    co_return;
  }
  if (!result) {
    self->_setBusy(false);
    co_return;
  }
  if (!result->ok()) {
    self->_busy = false;
    self->_setError(result->error);
    co_return;
  }
  // An opening refresh still under way asked before the upload: it would clear the flag.
  ++self->_generation;
  // An upload of a login that has ended is not the signed-in account's picture.
  if (!store->session().isCurrent(login)) {
    self->_setBusy(false);
    co_return;
  }
  // Set only after the service accepted the picture and the login proved to be the same one; the
  // success message waits until the flag is saved.
  store->setConfig(&AppConfig::avatarPending, true);
  if (!co_await _saveOrReport(store, self)) co_return;
  if (!self || !self->_shown()) co_return;
  self->_setBusy(false);
  showSnackBar(self, QStringLiteral("头像已提交，审核通过后展示给大家"), 3000);
}

// ---------------------------------------------------------------- deletion

QString ProfileDialog::_deletedText(int graceDays, int64_t graceUntilMs) {
  return account_deletion::deletedText(graceDays, graceUntilMs);
}

// Not a coroutine itself: it hands on the task it gets, so the caller awaits the notice directly.
QCoro::Task<void> ProfileDialog::_showDeletedNotice(QWidget* context, int graceDays,
                                                    int64_t graceUntilMs) {
  return account_deletion::showDeletedNotice(context, graceDays, graceUntilMs);
}

QCoro::Task<void> cleanUpDeletedAccount(StoreGuard store) {
  if (!store) co_return;
  // The session ends before the save, so what is written no longer holds the login. If the save
  // throws, the session has already ended in memory and the caller receives the exception.
  store->session().end(CloudSession::Ending::deleted);
  co_await store->save();
}

QCoro::Task<void> ProfileDialog::_deleteAccount() {
  QPointer<ProfileDialog> self(this);
  const StoreGuard store = _store.guard();
  if (_busy || !isSignedIn(store->config)) co_return;

  // 1. What happens.
  {
    QWidget* context = this;
    const bool yes = co_await account_deletion::confirm(context);
    if (!yes || !self || !self->_shown()) co_return;
  }

  // 2. The password.
  std::optional<QString> password;
  {
    QWidget* context = this;
    password = co_await account_deletion::askPassword(context);
  }
  // A cancelled or empty password sends nothing. The dialog and the store are tested again because
  // either may have gone while the question was open.
  if (!password || password->isEmpty() || !self || !self->_shown() || !store) co_return;

  // 3–4. The request.
  _setBusy(true);
  // Taken after both questions, so it names the login that is current when the request is sent.
  const CloudSession::Call login = store->session().call();
  const std::string typed = password->toStdString();
  const CloudResult r = co_await CloudApi::deleteAccount(login.token, typed);
  // An accepted deletion also stops here if another login has replaced this one, since the
  // clean-up would end the newer session. In that case no error is shown.
  if (!r.ok() || !store || !store->session().isCurrent(login)) {
    if (self && self->_shown()) {
      self->_busy = false;
      self->_setError(r.ok() ? std::nullopt : r.error);
    }
    co_return;
  }
  // The account is gone on the service: this device lets go of it too, dialog or not.
  const int graceDays = int(std::clamp<int64_t>(r.integer("grace_days", 3), 0, 36500));
  const int64_t graceUntil = r.number("grace_until") ? r.integer("grace_until") : 0;
  std::optional<QString> saveError;
  try {
    co_await cleanUpDeletedAccount(store);
  } catch (const UserError& e) {
    // Kept for later instead of ending the method: the account is already deleted on the service,
    // so the user must still see the notice.
    saveError = QStringLiteral("保存失败：") + e.message();
  }
  if (!self || !self->_shown()) co_return;
  self->_busy = false;
  self->refresh();
  if (saveError) showSnackBar(self, *saveError, 4000);
  QWidget* context = self;
  co_await _showDeletedNotice(context, graceDays, graceUntil);
  // The notice has its own wait, during which the dialog may have gone, so self is tested once
  // more before closing.
  if (self) self->_close(false);
}
