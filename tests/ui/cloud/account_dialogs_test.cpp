// The account dialogs in a window against the fake service: what a sign-in stores, the
// claim and restore questions, the mends (one submit for Enter and the button, an answer
// without a token, a failed save, the expired prompt's account field, the user name that
// follows the account), the code button's countdown, both resets and binding.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "data/cloud.h"
#include "data/detached_task.h"
#include "data/store.h"
#include "support/cloud_probes.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/qt_print.h"
#include "support/run_task.h"
#include "support/signed_in_screen_fixture.h"
#include "support/spin_until.h"
#include "support/ui_app.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/bind_email_dialog.h"
#include "ui/cloud/recovery_reset_dialog.h"
#include "ui/cloud/reset_password_dialog.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {

// Drives the sign-in, registration, password reset and e-mail binding dialogs through their own
// fields and buttons, then checks the stored config, the requests the fake service received and
// the error texts. The dialogs are coroutines started detached in a host window; their answers
// land in shared optionals while the test spins the event loop. The lookup helpers see only the
// newest dialog, so a test has to wait until the expected one is on top before it presses
// anything.
const char kId[] = "ANNA-2345";

class AccountDialogs : public CloudScreenTest {
 protected:
  void SetUp() override {
    CloudScreenTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so without this check
    // the window would be built on a half-made fixture.
    if (HasFatalFailure()) return;
    _hostWidget = std::make_unique<QWidget>();
    _hostWidget->resize(640, 900);
    _hostWidget->show();
  }
  void TearDown() override {
    // The window goes before the base fixture is torn down, because dialogs opened in it were
    // handed the fixture's store.
    _hostWidget.reset();
    CloudScreenTest::TearDown();
  }

  QWidget* host() { return _hostWidget.get(); }
  // Opens the sign-in dialog; its answer lands in _result.
  AuthDialog* openAuth(bool expired = false) {
    // The answer goes to a slot of its own: it may come after this test has ended.
    _result = std::make_shared<std::optional<bool>>();
    // Everything is passed as a parameter and nothing is captured. A coroutine copies its
    // parameters into its own frame, while captures would live in this temporary lambda and be
    // gone when it resumes.
    runDetached(
        [](QWidget* h, OdrixStore* s, bool e,
           std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
          *out = co_await showAuthDialog(h, *s, nullptr, e);
        }(host(), _store.get(), expired, _result),
        {});
    // Looked up without waiting, so the dialog has to be open by the time the task first suspends.
    return top<AuthDialog>();
  }
  // Gives null when no dialog is open and also when the newest one holds another kind of body. A
  // dialog that lies beneath another is therefore not found.
  template <typename Body>
  Body* top() {
    const QList<QWidget*> shown = DialogHost::openDialogs(host());
    return shown.isEmpty() ? nullptr : shown.back()->findChild<Body*>();
  }
  SafeAlertDialog* topFrame() {
    const QList<QWidget*> shown = DialogHost::openDialogs(host());
    return shown.isEmpty() ? nullptr : qobject_cast<SafeAlertDialog*>(shown.back());
  }
  // Clicks the button with this text in the newest dialog.
  bool press(const QString& text) {
    SafeAlertDialog* f = topFrame();
    if (!f) return false;
    for (auto* b : f->findChildren<QAbstractButton*>())
      if (b->text() == text && b->isEnabled()) {
        // The click may close the dialog and delete its buttons, so the search ends here instead
        // of going on through the list.
        b->click();
        return true;
      }
    // Reached when no enabled button has this text, so a disabled button counts as a missing one.
    return false;
  }
  // Adds days from 2026-01-01 on that belong to no account yet; addDays(3) ends at 2026-01-03. The
  // day is a "0" followed by one number, so n must not exceed 9.
  void addDays(int n) {
    for (int i = 0; i < n; ++i) {
      DayRecord r;
      r.date = "2026-01-0" + std::to_string(i + 1);
      r.cm = 100;
      _store->importBackupRecords({r});
    }
  }

  std::unique_ptr<QWidget> _hostWidget;
  // Never null, so a test can dereference it before the first openAuth, which swaps in a fresh
  // slot.
  std::shared_ptr<std::optional<bool>> _result = std::make_shared<std::optional<bool>>();
};

TEST_F(AccountDialogs, SignInAdoptsTheAccountAndAsksToClaimLocalDays) {
  _cloud.addAccount("anna", "password1", kId).bio = "跑得快";
  addDays(3);
  // A local value that differs from the account's, to show that signing in replaces it.
  fixtureConfig(*_store).bio = "old";
  AuthDialog* d = openAuth();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->titleText(), "登录 Nimbrel");
  // The surrounding spaces must be gone from the request, whose body is checked for "anna" below.
  d->accountField()->setText(" anna ");
  d->passwordField()->setText("password1");
  d->autoLoginBox()->setChecked(true);  // without "记住账号" it is not kept
  d->submitButton()->click();
  // The sign-in is not finished yet: it waits for the answer to this question, and the title
  // counts the three days added above.
  ASSERT_TRUE(spinUntil([&] { return topFrame() && topFrame()->title() == "本机有 3 天记录"; }));
  ASSERT_TRUE(press("并入本账号"));
  ASSERT_TRUE(spinUntil([&] { return _result->has_value(); }));
  EXPECT_TRUE(**_result);

  const AppConfig& c = fixtureConfig(*_store);
  EXPECT_EQ(FakeCloudService::bodyOf(_cloud.requestsTo("/v1/login").front())["account"], "anna");
  EXPECT_FALSE(c.cloudToken.empty());
  EXPECT_EQ(c.cloudId, kId);
  // Claiming makes the account the owner of the local days, which is why no anonymous day is left
  // further down.
  EXPECT_EQ(c.dataOwnerId, kId);
  EXPECT_EQ(c.bio, "跑得快");
  EXPECT_TRUE(c.cloudEnabled);
  // Empty because the account was not to be remembered, even though the sign-in itself succeeded.
  EXPECT_EQ(c.cloudAccount, "");
  EXPECT_FALSE(c.autoLogin);
  EXPECT_EQ(_store->anonymousDayCount(), 0);
  EXPECT_FALSE(_store->configDirty());  // saved
}

TEST_F(AccountDialogs, EnterAndTheButtonSendOneRequest) {
  _cloud.addAccount("anna", "password1", kId);
  FakeReply slow = FakeReply::json(401, R"({"error":"账号或密码不对"})");
  // The delay keeps the first request open while the two further submits are tried; with an
  // instant answer they could count as new attempts.
  slow.headDelayMs = 300;
  _cloud.script("POST", "/v1/login", slow);
  AuthDialog* d = openAuth();
  d->accountField()->setText("anna");
  d->passwordField()->setText("wrong-pass");
  QTest::keyClick(d->passwordField()->edit(), Qt::Key_Return);
  AuthDialogProbe::submit(*d);  // busy: nothing is sent
  d->submitButton()->click();
  EXPECT_TRUE(d->busy());
  EXPECT_FALSE(d->accountField()->edit()->isEnabled());
  ASSERT_TRUE(spinUntil([&] { return !d->busy(); }));
  // Enter, the direct submit and the button click together made one request.
  EXPECT_EQ(_cloud.requestsTo("/v1/login").size(), 1);
  EXPECT_EQ(d->error(), "账号或密码不对");
  EXPECT_TRUE(_store->config.cloudToken.empty());
}

TEST_F(AccountDialogs, AnAnswerWithoutTokenOrIdChangesNothing) {
  // The three bodies lack the id, lack the token, and carry an empty token. Each has status 200,
  // so only the content can give it away.
  for (const char* body :
       {R"({"id":"ANNA-2345"})", R"({"token":"t1"})", R"({"token":"","id":"X"})"}) {
    _cloud.script("POST", "/v1/login", FakeReply::json(200, body));
    // A full copy, so that the comparison as JSON catches a change in any field written there, not
    // just in the token.
    const AppConfig before = _store->config;
    AuthDialog* d = openAuth();
    d->accountField()->setText("anna");
    d->passwordField()->setText("password1");
    d->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->busy(); })) << body;
    EXPECT_EQ(d->error(), cloudUnreadableText()) << body;
    EXPECT_EQ(_store->config.toJson(), before.toJson()) << body;
    EXPECT_TRUE(_store->config.cloudToken.empty());
    // An error leaves the dialog open. It is closed here so that the next body starts with a
    // dialog of its own.
    DialogHost::close(topFrame());
  }
}

TEST_F(AccountDialogs, AFailedSaveStillClosesWithTheLoginKeptInMemory) {
  _cloud.addAccount("anna", "password1", kId);
  AuthDialog* d = openAuth();
  d->accountField()->setText("anna");
  d->passwordField()->setText("password1");
  // The data folder turns into a file: every write fails.
  ASSERT_TRUE(QDir(_dir.path()).removeRecursively());
  // An ordinary file now holds the folder's path, so nothing can be created beneath it.
  QFile blocker(_dir.path());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  d->submitButton()->click();
  ASSERT_TRUE(spinUntil([&] { return _result->has_value(); }));
  // The sign-in counts as done although it could not be written: the service has accepted it and
  // the config in memory holds it.
  EXPECT_TRUE(**_result);
  EXPECT_EQ(_store->config.cloudId, kId);
  // The dialog has closed by now, so the failed save is reported in the host window.
  EXPECT_TRUE(currentSnackBarText(host()).startsWith("登录信息暂未保存"))
      << currentSnackBarText(host()).toStdString();
}

TEST_F(AccountDialogs, TheExpiredPromptLocksOnlyARememberedAccount) {
  fixtureConfig(*_store).cloudAccount = "anna";
  fixtureConfig(*_store).rememberAccount = true;
  AuthDialog* d = openAuth(true);
  EXPECT_EQ(d->titleText(), "登录已过期");
  EXPECT_EQ(d->accountField()->text(), "anna");
  // Locked, so the prompt renews this account's login rather than starting one for another.
  EXPECT_FALSE(d->accountField()->edit()->isEnabled());
  EXPECT_TRUE(d->expiredNote()->isVisibleTo(d));
  // Registering is not offered from the prompt, while the forgotten-password link stays.
  EXPECT_FALSE(d->modeLink()->isVisibleTo(d));
  EXPECT_TRUE(d->forgotLink()->isVisibleTo(d));
  DialogHost::close(topFrame());

  // Signed in without "记住账号": nothing to show, so the field takes typing.
  fixtureConfig(*_store).cloudAccount = "";
  fixtureConfig(*_store).rememberAccount = false;
  d = openAuth(true);
  // Had the empty field been locked as well, the user could not name an account and could not sign
  // in again.
  EXPECT_TRUE(d->accountField()->edit()->isEnabled());
  EXPECT_EQ(d->accountField()->text(), "");
}

TEST_F(AccountDialogs, TheUserNameFollowsTheAccountUntilTheUserTypesInIt) {
  AuthDialog* d = openAuth();
  d->modeLink()->click();
  ASSERT_TRUE(d->registering());
  EXPECT_EQ(d->titleText(), "创建账号");
  // Typed key by key, as a user would, because the user name is expected to follow along.
  QTest::keyClicks(d->accountField()->edit(), "anna");
  EXPECT_EQ(d->nicknameField()->text(), "anna");
  QTest::keyClicks(d->nicknameField()->edit(), "X");
  // The account is now "anna_2". The user name keeps "annaX", since typing the X ended the link
  // between the two fields.
  QTest::keyClicks(d->accountField()->edit(), "_2");
  EXPECT_EQ(d->nicknameField()->text(), "annaX");
}

TEST_F(AccountDialogs, RegistrationWithTheMailedCodeAndTheCountdown) {
  AuthDialog* d = openAuth();
  d->setRegistering(true);
  d->emailField()->setText("anna");
  // "anna" is no e-mail address, so the form refuses it; the mailbox count of one further down
  // shows that no code was sent for it.
  d->codeButton()->click();
  EXPECT_EQ(d->error(), "请先填写正确的邮箱");
  d->emailField()->setText(" anna@mail.cn ");
  d->codeButton()->click();
  // The countdown starts once the request has gone through, so the event loop has to run first.
  ASSERT_TRUE(spinUntil([&] { return d->codeButton()->countdown() == 60; }));
  EXPECT_EQ(d->codeButton()->text(), "60 s");
  EXPECT_FALSE(d->codeButton()->isEnabled());
  AuthDialogProbe::sendCode(*d);  // counting: nothing is sent
  EXPECT_EQ(_cloud.mailbox().size(), 1u);
  for (int n = 59; n >= 1; --n) {
    // Ticked by hand, so the test need not wait a minute. 59 ticks lead from 60 down to 1, and the
    // one after the loop brings the normal label back.
    d->codeButton()->tick();
    ASSERT_EQ(d->codeButton()->text(), QStringLiteral("%1 s").arg(n));
  }
  d->codeButton()->tick();
  EXPECT_EQ(d->codeButton()->text(), "获取验证码");
  EXPECT_TRUE(d->codeButton()->isEnabled());
  EXPECT_FALSE(d->codeButton()->counting());

  d->accountField()->setText("anna");
  d->passwordField()->setText("password1");
  d->confirmField()->setText("password1");
  // A wrong code on purpose: the service refuses it, and the form must stay usable for a second
  // try.
  d->codeField()->setText("000000");
  d->codeField()->edit()->setFocus();
  QTest::keyClick(d->codeField()->edit(), Qt::Key_Return);
  // Busy, nothing in the form is enabled: the keyboard stays in it, not under the dim.
  ASSERT_TRUE(d->busy());
  EXPECT_TRUE(host()->focusWidget() == d || d->isAncestorOf(host()->focusWidget()));
  ASSERT_TRUE(spinUntil([&] { return !d->busy(); }));
  EXPECT_EQ(d->error(), "验证码不对或已过期");
  // After the refusal the focus is back in the code field, where Enter was pressed, so the user
  // can correct the code at once.
  EXPECT_EQ(host()->focusWidget(), d->codeField()->edit());
  EXPECT_TRUE(_store->config.cloudToken.empty());
  // The failed attempt did not use up the mailed code, so the same one still completes the
  // registration.
  d->codeField()->setText(QString::fromStdString(_cloud.lastCode("anna@mail.cn", "register")));
  d->submitButton()->click();
  ASSERT_TRUE(spinUntil([&] { return _result->has_value(); }));
  EXPECT_TRUE(**_result);
  EXPECT_EQ(_store->config.cloudAccount, "anna");
  // No box was ticked in this test: registering turns on remembering and automatic sign-in by
  // itself.
  EXPECT_TRUE(_store->config.rememberAccount);
  EXPECT_TRUE(_store->config.autoLogin);
  // Typed with spaces on both sides and stored without them.
  EXPECT_EQ(_store->config.cloudEmail, "anna@mail.cn");
  EXPECT_EQ(_store->config.dataOwnerId, _store->config.cloudId);  // no local days: no question
}

TEST_F(AccountDialogs, AnAccountInItsGracePeriodIsRestoredOnlyWhenAskedTo) {
  _cloud.addAccount("anna", "password1", kId).pendingDeletion = true;
  AuthDialog* d = openAuth();
  d->accountField()->setText("anna");
  d->passwordField()->setText("password1");
  d->submitButton()->click();
  ASSERT_TRUE(spinUntil([&] { return topFrame() && topFrame()->title() == "这个账号已申请注销"; }));
  // Declining returns to the sign-in form with an error and stores no token.
  ASSERT_TRUE(press("不恢复"));
  ASSERT_TRUE(spinUntil([&] { return !d->busy(); }));
  EXPECT_EQ(d->error(), "这个账号已在注销冷静期内");
  EXPECT_TRUE(_store->config.cloudToken.empty());
  // The fields still hold the account and password, so submitting again is enough to bring the
  // question back.
  d->submitButton()->click();
  ASSERT_TRUE(spinUntil([&] { return topFrame() && topFrame()->title() == "这个账号已申请注销"; }));
  ASSERT_TRUE(press("恢复账号"));
  ASSERT_TRUE(spinUntil([&] { return _result->has_value(); }));
  // One request in all, so declining the first time sent none.
  EXPECT_EQ(_cloud.requestsTo("/v1/account/restore").size(), 1);
  EXPECT_FALSE(_cloud.accountById(kId)->pendingDeletion);
  EXPECT_EQ(graceDateText(0), "1970-01-01");
}

TEST_F(AccountDialogs, TheEmailResetShowsItsNoticeThenClearsTheSignInPassword) {
  _cloud.addAccount("anna", "old-pass1", kId).email = "anna@mail.cn";
  AuthDialog* d = openAuth();
  // Something to be cleared: an old password left here would be wrong once the reset has gone
  // through.
  d->passwordField()->setText("typed-before");
  d->forgotLink()->click();
  auto* r = top<ResetPasswordDialog>();
  ASSERT_TRUE(r);
  r->emailField()->setText("anna@mail.cn");
  r->codeButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !_cloud.lastCode("anna@mail.cn", "reset").empty(); }));
  // The code can reach the mailbox before the dialog has handled the reply, and a submit while it
  // is still busy could be ignored.
  ASSERT_TRUE(spinUntil([&] { return !r->busy(); }));
  r->codeField()->setText(QString::fromStdString(_cloud.lastCode("anna@mail.cn", "reset")));
  r->passwordField()->setText("new-pass1");
  r->confirmField()->setText("new-pass1");
  r->submitButton()->click();
  ASSERT_TRUE(spinUntil([&] { return topFrame() && topFrame()->title() == "密码已重设"; }));
  EXPECT_TRUE(top<ResetPasswordDialog>() == nullptr);  // the notice is on top
  ASSERT_TRUE(press("知道了"));
  // Compared by pointer, so this is the very dialog opened at the start and not a new one.
  ASSERT_TRUE(spinUntil([&] { return top<AuthDialog>() == d; }));
  // Cleared once the reset dialog's own wait has ended, which may be a moment after the
  // sign-in dialog is back on top.
  EXPECT_TRUE(spinUntil([&] { return d->passwordField()->text().isEmpty(); }));
  EXPECT_EQ(_cloud.accountById(kId)->password, "new-pass1");
}

TEST_F(AccountDialogs, TheRecoveryResetTellsHowManyCodesAreLeft) {
  _cloud.addAccount("anna", "old-pass1", kId);
  // One of these codes is spent on the reset below, and the notice must count only those still
  // unused.
  const auto codes = _cloud.issueRecoveryCodes(kId);
  runDetached([](QWidget* h) -> QCoro::Task<void> { co_await showResetPasswordDialog(h); }(host()),
              {});
  auto* email = top<ResetPasswordDialog>();
  // Typed before changing to the other reset, to see later whether the input survives beneath it.
  email->emailField()->setText("kept@mail.cn");
  email->recoveryLink()->click();
  auto* r = top<RecoveryResetDialog>();
  ASSERT_TRUE(r);
  r->accountField()->setText("anna");
  // Spaces around the code, as pasting may add, must not make it invalid.
  r->codeField()->setText(QString::fromStdString(" " + codes[0] + " "));
  r->passwordField()->setText("new-pass1");
  r->confirmField()->setText("new-pass1");
  r->submitButton()->click();
  ASSERT_TRUE(spinUntil([&] { return topFrame() && topFrame()->title() == "密码已重设"; }));
  // The sentence is the end of a longer text in one of several labels, so all labels are searched
  // for that ending.
  bool told = false;
  for (QLabel* l : topFrame()->findChildren<QLabel*>())
    told = told || l->text().endsWith(QStringLiteral("还剩 7 个未使用的恢复码。"));
  EXPECT_TRUE(told);
  ASSERT_TRUE(press("知道了"));
  // The e-mail reset beneath is shown again with its input.
  ASSERT_TRUE(spinUntil([&] { return top<ResetPasswordDialog>() == email; }));
  EXPECT_EQ(email->emailField()->text(), "kept@mail.cn");
  // The expected ending is 14 characters long. With no codes left the notice still states the
  // number, as 0.
  EXPECT_EQ(recoveryResetNoticeText(0).right(14), "还剩 0 个未使用的恢复码。");
}

TEST_F(AccountDialogs, BindingStoresTheAddressAndLeavingGivesFalse) {
  _cloud.addAccount("anna", "pw", kId);
  // The token is put straight into the config, so the binding dialog finds a signed-in account
  // without a sign-in dialog first.
  fixtureConfig(*_store).cloudToken = _cloud.signIn(kId);
  // Shared with the task for the same reason as _result: the answer may arrive after the test has
  // ended.
  auto bound = std::make_shared<std::optional<bool>>();
  // This lambda may capture by reference because it is only called inside the test; what the task
  // needs is passed on as parameters.
  auto open = [&] {
    runDetached(
        [](QWidget* h, OdrixStore* s,
           std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
          *out = co_await showBindEmailDialog(h, *s);
        }(host(), _store.get(), bound),
        {});
    return top<BindEmailDialog>();
  };
  BindEmailDialog* d = open();
  ASSERT_TRUE(press("以后再说"));
  ASSERT_TRUE(spinUntil([&] { return bound->has_value(); }));
  EXPECT_FALSE(**bound);

  // Empties the optional but keeps the shared slot. The false from the first round would otherwise
  // end the next wait at once.
  bound->reset();
  d = open();
  d->emailField()->setText(" anna@mail.cn ");
  d->codeButton()->click();
  // A running countdown means the request went through, so the code can be read from the mailbox
  // below.
  ASSERT_TRUE(spinUntil([&] { return d->codeButton()->countdown() > 0; }));
  d->codeField()->setText(QString::fromStdString(_cloud.lastCode("anna@mail.cn", "bind")));
  d->submitButton()->click();
  ASSERT_TRUE(spinUntil([&] { return bound->has_value(); }));
  EXPECT_TRUE(**bound);
  EXPECT_EQ(_store->config.cloudEmail, "anna@mail.cn");
  // Once an address is bound there is nothing left to ask for, so the reminder counts as
  // dismissed.
  EXPECT_TRUE(_store->config.emailBindPromptDismissed);
  EXPECT_FALSE(_store->configDirty());
}

}  // namespace
