// The sign-in dialog (signing in, registering, the expired prompt, busy, an error line),
// both password resets and the bind e-mail dialog, each over an empty window; and the focus
// ring: on 登录 reached by Tab, and none on 记住账号 after a click.
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <functional>

#include "data/detached_task.h"
#include "data/store.h"
#include "screen_registry.h"
#include "support/config_door.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/bind_email_dialog.h"
#include "ui/cloud/recovery_reset_dialog.h"
#include "ui/cloud/reset_password_dialog.h"
#include "ui/widgets/dialog_host.h"

namespace {

// Fills itself with the theme's background colour, read anew at each paint, so the dialogs stand
// over a plain surface.
class Backdrop : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor::fromRgba(appColors().bg));
  }
};

// An empty window that opens a dialog once shown and then lets `then` adjust its body.
template <typename Body>
QWidget* over(std::function<void(QWidget*)> open, std::function<void(Body*)> then = {}) {
  // Has no parent: the pointer goes to the caller, which takes over the window.
  auto* host = new Backdrop;
  // Runs on a later turn of the event loop, after this function has returned the window. With host
  // as the timer's context, the call is dropped if the window is destroyed first.
  QTimer::singleShot(0, host, [host, open, then] {
    open(host);
    // A second turn lets the dialog come up before its body is looked for.
    QTimer::singleShot(0, host, [host, then] {
      const QList<QWidget*> shown = DialogHost::openDialogs(host);
      // An empty `then` means the dialog is shot as it opens; calling an empty std::function would
      // throw.
      if (!then || shown.isEmpty()) return;
      // Looks in the last dialog of the list. If it holds no Body, nothing is adjusted and the
      // shot shows the dialog unchanged.
      if (auto* body = shown.back()->findChild<Body*>()) then(body);
    });
  });
  return host;
}

// Returns an opener for over(). It keeps only the store's pointer, so the store has to outlive the
// window.
std::function<void(QWidget*)> signIn(OdrixStore* store, bool expired) {
  return [store, expired](QWidget* host) {
    // The coroutine lambda captures nothing and takes its values as parameters, which are copied
    // into the coroutine's frame. Captures would live in the temporary lambda object, which is
    // gone once this statement ends while the coroutine is still waiting on the dialog.
    runDetached(
        [](QWidget* h, OdrixStore* s, bool e) -> QCoro::Task<void> {
          co_await showAuthDialog(h, *s, nullptr, e);
        }(host, store, expired),
        {});
  };
}

// Needs no store, so it has the opener's signature itself and is passed to over() by name.
void resetEmail(QWidget* host) {
  runDetached([](QWidget* h) -> QCoro::Task<void> { co_await showResetPasswordDialog(h); }(host),
              {});
}

void resetRecovery(QWidget* host) {
  runDetached([](QWidget* h) -> QCoro::Task<void> { co_await showRecoveryResetDialog(h); }(host),
              {});
}

// Bound to a store as signIn() is, with the same demand on its lifetime.
std::function<void(QWidget*)> bindEmail(OdrixStore* store) {
  return [store](QWidget* host) {
    runDetached(
        [](QWidget* h, OdrixStore* st) -> QCoro::Task<void> {
          co_await showBindEmailDialog(h, *st);
        }(host, store),
        {});
  };
}

}  // namespace

NIMBREL_DIALOG_SCREEN("auth-signin", [](ScreenContext& ctx) {
  return over<AuthDialog>(signIn(ctx.store, false));
});
// The error line comes from pressing the form's own button, not from showErrorForScreenshot.
NIMBREL_DIALOG_SCREEN("auth-signin-error", [](ScreenContext& ctx) {
  return over<AuthDialog>(signIn(ctx.store, false), [](AuthDialog* d) {
    d->accountField()->setText(QStringLiteral("anna_01"));
    d->passwordField()->setText(QStringLiteral("secret"));
    d->submitButton()->click();
  });
});
NIMBREL_DIALOG_SCREEN("auth-signin-busy", [](ScreenContext& ctx) {
  return over<AuthDialog>(signIn(ctx.store, false), [](AuthDialog* d) {
    d->accountField()->setText(QStringLiteral("anna_01"));
    d->passwordField()->setText(QStringLiteral("secret-pass"));
    // Sets the busy look directly; the submit button is not pressed in this shot.
    d->showBusyForScreenshot();
  });
});
NIMBREL_DIALOG_SCREEN("auth-signin-tab-focus", [](ScreenContext& ctx) {
  return over<AuthDialog>(signIn(ctx.store, false), [](AuthDialog* d) {
    // Offscreen nothing is active by itself: the focus needs an active window.
    QApplication::setActiveWindow(d->window());
    // The reason matters: focus that arrives by Tab is what brings up the ring.
    d->submitButton()->setFocus(Qt::TabFocusReason);
  });
});
NIMBREL_DIALOG_SCREEN("auth-signin-clicked-tick", [](ScreenContext& ctx) {
  return over<AuthDialog>(signIn(ctx.store, false), [](AuthDialog* d) {
    QApplication::setActiveWindow(d->window());
    // Sends a real press and release, since QAbstractButton::click() would deliver no mouse event
    // and this shot is about focus after the mouse.
    QCheckBox* box = d->rememberBox();
    const QPointF at = box->rect().center();
    const QPointF global = box->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(box, &press);
    // The buttons argument is the state after the event: left is held during the press, none after
    // the release. sendEvent delivers at once, so events on the stack are enough.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(box, &release);
  });
});
NIMBREL_DIALOG_SCREEN("auth-register", [](ScreenContext& ctx) {
  return over<AuthDialog>(signIn(ctx.store, false), [](AuthDialog* d) {
    // Switches the form first; the e-mail and code parts filled in below belong to registering.
    d->setRegistering(true);
    d->accountField()->setText(QStringLiteral("anna_01"));
    d->emailField()->setText(QStringLiteral("anna@example.com"));
    d->codeButton()->startCountdown();
    d->showErrorForScreenshot(QStringLiteral("验证码不对或已过期"));
  });
});
NIMBREL_DIALOG_SCREEN("auth-expired", [](ScreenContext& ctx) {
  // Set before the dialog exists: the opener runs only on a later turn, so the expired prompt
  // finds the account name in place.
  fixtureConfig(*ctx.store).cloudAccount = "anna_01";
  auto* w = over<AuthDialog>(signIn(ctx.store, true));
  // The store serves beyond this window, so the name is removed when the window goes. The lambda
  // copies the store's pointer and not the reference to ctx, which may be gone by then.
  QObject::connect(w, &QObject::destroyed,
                   [s = ctx.store] { fixtureConfig(*s).cloudAccount.clear(); });
  return w;
});
// Submits a short password with the code and the confirmation left empty, so the form answers with
// its own complaint.
NIMBREL_DIALOG_SCREEN("auth-reset-email", [](ScreenContext&) {
  return over<ResetPasswordDialog>(resetEmail, [](ResetPasswordDialog* d) {
    d->emailField()->setText(QStringLiteral("anna@example.com"));
    d->codeButton()->startCountdown();
    d->passwordField()->setText(QStringLiteral("short"));
    d->submitButton()->click();
  });
});
// Every field is filled and both passwords agree, so the busy form looks as it would after a valid
// entry.
NIMBREL_DIALOG_SCREEN("auth-reset-email-busy", [](ScreenContext&) {
  return over<ResetPasswordDialog>(resetEmail, [](ResetPasswordDialog* d) {
    d->emailField()->setText(QStringLiteral("anna@example.com"));
    d->codeField()->setText(QStringLiteral("482913"));
    d->passwordField()->setText(QStringLiteral("new-secret-1"));
    d->confirmField()->setText(QStringLiteral("new-secret-1"));
    d->showBusyForScreenshot();
  });
});
NIMBREL_DIALOG_SCREEN("auth-reset-recovery", [](ScreenContext&) {
  return over<RecoveryResetDialog>(resetRecovery, [](RecoveryResetDialog* d) {
    d->accountField()->setText(QStringLiteral("anna_01"));
    // The message is put in directly; no recovery code is entered or submitted.
    d->showErrorForScreenshot(QStringLiteral("恢复码不对或已用过"));
  });
});
NIMBREL_DIALOG_SCREEN("auth-reset-recovery-busy", [](ScreenContext&) {
  return over<RecoveryResetDialog>(resetRecovery, [](RecoveryResetDialog* d) {
    d->accountField()->setText(QStringLiteral("anna_01"));
    d->codeField()->setText(QStringLiteral("K7QM-4XPA-93TD"));
    d->passwordField()->setText(QStringLiteral("new-secret-1"));
    d->confirmField()->setText(QStringLiteral("new-secret-1"));
    d->showBusyForScreenshot();
  });
});
NIMBREL_DIALOG_SCREEN("auth-bind-email", [](ScreenContext& ctx) {
  return over<BindEmailDialog>(bindEmail(ctx.store), [](BindEmailDialog* d) {
    // An address without a domain, submitted to bring out the form's own reaction.
    d->emailField()->setText(QStringLiteral("anna@"));
    d->submitButton()->click();
  });
});
NIMBREL_DIALOG_SCREEN("auth-bind-email-busy", [](ScreenContext& ctx) {
  return over<BindEmailDialog>(bindEmail(ctx.store), [](BindEmailDialog* d) {
    d->emailField()->setText(QStringLiteral("anna@example.com"));
    d->showBusyForScreenshot();
  });
});
