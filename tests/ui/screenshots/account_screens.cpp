// The account screens over a plain window, against the test service on 127.0.0.1: the
// profile dialog (plain, with the detailed status and review notes), the deletion's
// warning, password step and closing notice, the recovery codes (their count, and a new
// batch), the login devices page with the claim card and its rename dialog, and the
// question about local records over the sign-in dialog.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>

#include "data/cloud.h"
#include "data/detached_task.h"
#include "data/store.h"
#include "screen_registry.h"
#include "support/cloud_probes.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/cloud/recovery_codes_dialog.h"
#include "ui/cloud/sessions_page.h"
#include "ui/settings/settings_platform.h"
#include "ui/widgets/dialog_host.h"

namespace {

FakeCloudService& service() {
  static FakeCloudService* s = [] {
    auto* fake = new FakeCloudService;
    fake->start();
    FakeCloudService::Account& a = fake->addAccount("mouse_runner", "pw", "K7QM-4XPA");
    a.nickname = "晨跑的鼠标";
    a.bio = "每天一公里";
    fake->issueRecoveryCodes("K7QM-4XPA");
    fake->addAccount("anna_01", "secret-pass", "ANNA-2345");  // signs in on a signed-out store
    return fake;
  }();
  return *s;
}

std::string& token() {
  static std::string t = [] {
    FakeCloudService& s = service();
    // Three different devices, as a user who signed in at home, on the phone and at work
    // would see them.
    struct Device {
      const char* id;
      const char* label;
      const char* platform;
      int64_t created, seen;
      const char* ip;
    };
    const Device devices[] = {
        {"dev-me", "家里的台式机", "windows", 1'735'000'000'000, 1'742'109'600'000, "36.112.8.21"},
        {"dev-phone", "", "android", 1'738'000'000'000, 1'742'020'000'000, "117.136.4.77"},
        {"dev-office", "办公室笔记本", "windows", 1'740'000'000'000, 1'741'600'000'000,
         "61.148.20.5"},
    };
    std::string mine;
    for (const Device& d : devices) {
      const std::string token = s.signIn("K7QM-4XPA", d.id);
      FakeCloudService::Session* session = s.session(token);
      session->label = d.label;
      session->platform = d.platform;
      session->createdAt = d.created;
      session->lastSeenAt = d.seen;
      session->ip = d.ip;
      if (mine.empty()) mine = token;
    }
    return mine;
  }();
  return t;
}

// A window on the fixture store signed in as the service's account; `setup` adjusts the
// configuration for this shot only, `then` runs once the window is shown.
QWidget* accountWindow(ScreenContext& ctx, std::function<void(AppConfig&)> setup,
                       std::function<void(QWidget*, OdrixStore*)> then) {
  OdrixStore* store = ctx.store;
  const AppConfig saved = store->config;
  AppConfig& c = fixtureConfig(*store);
  c.cloudEnabled = false;  // the opening refresh would replace the shot's values
  c.cloudToken = token();
  c.cloudId = "K7QM-4XPA";
  c.cloudAccount = "mouse_runner";
  c.nickname = "晨跑的鼠标";
  c.bio = "每天一公里";
  c.dataOwnerId = "K7QM-4XPA";
  if (setup) setup(c);
  auto* window = new QWidget;
  QObject::connect(window, &QObject::destroyed, [store, saved] { fixtureConfig(*store) = saved; });
  QTimer::singleShot(0, window, [window, store, then] { then(window, store); });
  return window;
}

void openProfile(QWidget* window, OdrixStore* store) { showProfileDialog(window, nullptr, *store); }

void press(QWidget* root, const QString& name) {
  for (QWidget* d : DialogHost::openDialogs(root))
    if (auto* b = d->findChild<QAbstractButton*>(name)) b->click();
}

void pressText(QWidget* root, const QString& text) {
  for (QWidget* d : DialogHost::openDialogs(root))
    for (auto* b : d->findChildren<QAbstractButton*>())
      if (b->text() == text && b->isVisible()) {
        b->click();
        return;
      }
}

// Turns the loop until ready() holds or 5 s pass.
void until(const std::function<bool()>& ready) {
  QDeadlineTimer deadline(5000);
  while (!ready() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The shot is of the answer, not the spinner: the loop turns until the service has answered.
template <typename Screen>
void untilLoaded(QWidget* window) {
  QDeadlineTimer deadline(5000);
  const QPointer<Screen> screen = window->findChild<Screen*>();
  while (screen && screen->loading() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

NIMBREL_DIALOG_SCREEN("account-profile", [](ScreenContext& ctx) {
  return accountWindow(
      ctx, [](AppConfig& c) { c.dataOwnerId.clear(); }, openProfile);
});

NIMBREL_DIALOG_SCREEN("account-profile-detailed", [](ScreenContext& ctx) {
  return accountWindow(
      ctx,
      [](AppConfig& c) {
        c.statusMode = 2;
        c.statusText = "离开";
        c.bioPendingText = "今天也要多走几步";
        c.bioStatus = "pending";
        c.avatarVersion = 2;
        c.avatarPending = true;
        c.cloudEmail = "runner@example.com";
      },
      openProfile);
});

// An avatar upload running, as the user starts one: a picture chosen, the service not yet
// answering. The dark disc with its ring covers the avatar, "保存" spins and every other
// action is disabled.
NIMBREL_DIALOG_SCREEN("account-profile-uploading", [](ScreenContext& ctx) {
  return accountWindow(
      ctx, [](AppConfig& c) { c.avatarVersion = 3; },
      [](QWidget* window, OdrixStore* store) {
        static const QString picture = [] {
          static QTemporaryDir dir;
          const QString path = dir.filePath(QStringLiteral("me.png"));
          QImage image(320, 320, QImage::Format_RGB32);
          image.fill(QColor(0x4a, 0x90, 0xe2));
          image.save(path);
          return path;
        }();
        SettingsPlatform::current().chooseAvatarFile =
            [](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return picture; };
        service().script("POST", "/v1/avatar", FakeReply::ofKind(FakeReply::Kind::Held));
        openProfile(window, store);
        until([window] { return window->findChild<ProfileDialog*>(); });
        if (auto* avatar = window->findChild<QWidget*>(QStringLiteral("avatarButton"))) {
          QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
          QCoreApplication::sendEvent(avatar, &space);
        }
        until([window] {
          const ProfileDialog* d = window->findChild<ProfileDialog*>();
          return !d || d->busy();
        });
      });
});

NIMBREL_DIALOG_SCREEN("account-delete", [](ScreenContext& ctx) {
  return accountWindow(ctx, {}, [](QWidget* window, OdrixStore* store) {
    openProfile(window, store);
    press(window, QStringLiteral("deleteAccount"));
  });
});

NIMBREL_DIALOG_SCREEN("account-delete-password", [](ScreenContext& ctx) {
  return accountWindow(ctx, {}, [](QWidget* window, OdrixStore* store) {
    openProfile(window, store);
    press(window, QStringLiteral("deleteAccount"));
    pressText(window, QStringLiteral("继续注销"));
    until([window] { return window->findChild<QWidget*>(QStringLiteral("deletePassword")); });
  });
});

NIMBREL_DIALOG_SCREEN("account-deleted-notice", [](ScreenContext& ctx) {
  return accountWindow(ctx, {}, [](QWidget* window, OdrixStore*) {
    ProfileDialogProbe::showDeletedNotice(window, 3, 1'900'000'000'000);
  });
});

NIMBREL_DIALOG_SCREEN("account-recovery-codes", [](ScreenContext& ctx) {
  return accountWindow(ctx, {}, [](QWidget* window, OdrixStore*) {
    showRecoveryCodesDialog(window, token());
    untilLoaded<RecoveryCodesDialog>(window);
  });
});

NIMBREL_DIALOG_SCREEN("account-recovery-codes-new", [](ScreenContext& ctx) {
  return accountWindow(ctx, {}, [](QWidget* window, OdrixStore*) {
    showRecoveryCodesDialog(window, token());
    untilLoaded<RecoveryCodesDialog>(window);
    press(window, QStringLiteral("recoveryGenerate"));
    pressText(window, QStringLiteral("生成"));
    const QPointer<RecoveryCodesDialog> d = window->findChild<RecoveryCodesDialog*>();
    until([d] { return !d || (!d->busy() && !d->codes().isEmpty()); });
  });
});

// This device named, a phone, a computer with a name too long for its card, one of no
// known kind.
void scriptSessions(const OdrixStore& store) {
  const qint64 now =
      std::chrono::duration_cast<std::chrono::milliseconds>(store.now().time_since_epoch()).count();
  const QByteArray body =
      QStringLiteral(
          R"({"sessions":[{"id":1,"current":true,"platform":"windows","label":"我的电脑","created_at":%1,"last_seen_at":%2,"ip":"203.0.113.7"},)"
          R"({"id":2,"platform":"android","created_at":%1,"last_seen_at":%3},)"
          R"({"id":3,"platform":"windows","label":"办公室那台放在会议室角落里的旧台式电脑（别关机，周五下午还要用它投屏做周报演示，谢谢配合）","created_at":%1,"last_seen_at":%4},)"
          R"({"id":4,"platform":"web","created_at":0,"last_seen_at":0}]})")
          .arg(now - 40LL * 86'400'000)
          .arg(now - 30'000)
          .arg(now - 3LL * 3'600'000)
          .arg(now - 9LL * 86'400'000)
          .toUtf8();
  service().script("GET", "/v1/sessions", FakeReply::json(200, body));
}

NIMBREL_DIALOG_SCREEN("account-sessions", [](ScreenContext& ctx) {
  return accountWindow(
      ctx, [](AppConfig& c) { c.dataOwnerId.clear(); },
      [](QWidget* window, OdrixStore* store) {
        scriptSessions(*store);
        SessionsPage::open(window, token(), *store, [] {});
        untilLoaded<SessionsPage>(window);
      });
});

NIMBREL_DIALOG_SCREEN("account-sessions-rename", [](ScreenContext& ctx) {
  return accountWindow(ctx, {}, [](QWidget* window, OdrixStore* store) {
    scriptSessions(*store);
    SessionsPage::open(window, token(), *store, [] {});
    untilLoaded<SessionsPage>(window);
    if (auto* b = window->findChild<QAbstractButton*>(QStringLiteral("renameButton"))) b->click();
    until([window] { return !DialogHost::openDialogs(window).isEmpty(); });
    if (auto* f = window->findChild<QLineEdit*>(QStringLiteral("renameField"))) f->clear();
  });
});

// Signing in on a store with records of its own asks whether to take them into the account:
// the question over the sign-in dialog.
NIMBREL_DIALOG_SCREEN("auth-claim-question", [](ScreenContext& ctx) {
  service();
  OdrixStore* store = ctx.store;
  // Signed out, the records owned by nobody: the login asks before it takes them.
  const AppConfig saved = store->config;
  fixtureConfig(*store).cloudToken.clear();
  fixtureConfig(*store).cloudId.clear();
  fixtureConfig(*store).cloudAccount.clear();
  fixtureConfig(*store).dataOwnerId.clear();
  auto* window = new QWidget;
  QObject::connect(window, &QObject::destroyed, [store, saved] { fixtureConfig(*store) = saved; });
  QTimer::singleShot(0, window, [window, store] {
    runDetached(
        [](QWidget* h, OdrixStore* s) -> QCoro::Task<void> {
          co_await showAuthDialog(h, *s, nullptr, false);
        }(window, store),
        {});
    until([window] { return window->findChild<AuthDialog*>() != nullptr; });
    auto* form = window->findChild<AuthDialog*>();
    if (!form) return;
    form->accountField()->setText(QStringLiteral("anna_01"));
    form->passwordField()->setText(QStringLiteral("secret-pass"));
    form->submitButton()->click();
    until([window] { return DialogHost::openDialogs(window).size() == 2; });
  });
  return window;
});
