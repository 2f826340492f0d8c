// Every kind of cloud call a screen makes, left waiting at the service while what started
// it goes: the screen or dialog, the store, or the application state that owns the store
// (a quit: the state's last save takes the store with it). The answer
// then arrives and must touch nothing of what went (the sanitized build reports any read)
// and write nothing: the configuration held and the files in the data folder stay as they
// were.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "data/cloud.h"
#include "data/cloud_sync.h"
#include "data/detached_task.h"
#include "data/store.h"
#include "state/nimbrel_app.h"
#include "support/cloud_probes.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/run_task.h"
#include "support/spin_until.h"
#include "support/test_pictures.h"
#include "support/ui_app.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/friends_page.h"
#include "ui/cloud/leaderboard_page.h"
#include "ui/cloud/notifications_panel.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/cloud/sessions_page.h"
#include "ui/cloud/user_profile_card.h"
#include "ui/settings/settings_platform.h"
#include "ui/widgets/dialog_host.h"

using namespace nimbrel::test;

namespace {

// Runs each kind of cloud call with each way its surroundings can go away. The fixture opens a
// store, either on its own or inside an application state, signs in and saves, so memory and disk
// agree. The test makes the service hold the reply, starts the call as a person would, notes the
// configuration and files, removes the screen, store or state, and then lets the reply through.
// Nothing noted may have changed. A new kind of call needs just one more entry in the table.
constexpr const char* kId = "ANNA-2345";
constexpr const char* kFriend = "BOBB-2345";

// What goes while the call waits. With screen the store lives on, with store the window stays open
// over a store that is gone, and with state the store goes along with the state that owns it.
enum class Gone { screen, store, state };

// A dialog's task run on its own, its answer dropped.
QCoro::Task<void> dropped(QCoro::Task<bool> dialog) { co_await std::move(dialog); }

// Declared early because the start function below takes the fixture, which is defined after the
// table's entry type.
class PendingCalls;

// One kind of call: the request it waits at, and how a person starts it. start returns the
// widget to take away for Gone::screen.
struct CallKind {
  const char* name;
  QByteArray method;
  QString path;
  std::function<QWidget*(PendingCalls&)> start;
  // Kinds whose reply fields play no part in the check keep the empty object.
  QByteArray answer = "{}";
};

// The parameter pairs a position in kinds() with what goes away.
class PendingCalls : public ::testing::TestWithParam<std::tuple<int, Gone>> {
 public:
  void SetUp() override {
    ensureUiApp();
    ASSERT_TRUE(service.start());
    service.addAccount("anna", "password1", kId).nickname = "安娜";
    service.addAccount("bob", "pw", kFriend).nickname = "鲍勃";
    service.befriend(kId, kFriend);
    dir = tmp.filePath("data");
    if (std::get<1>(GetParam()) == Gone::state) {
      startState();
      // A fatal assertion inside startState leaves that function only, so SetUp has to stop here
      // by itself.
      if (HasFatalFailure()) return;
    } else {
      auto opened = runTask(OdrixStore::open(dir));
      ASSERT_TRUE(opened.ok()) << opened.what();
      // The fixture owns this store, so the test can free it while the window is still open. In
      // the state case ownStore stays null and the state is the owner.
      ownStore = std::move(*opened.value);
      store = ownStore.get();
    }
    win = std::make_unique<QWidget>();
    win->resize(1000, 760);
    win->show();
    picture = tmp.filePath("me.png");
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test_pictures::encode(test_pictures::quadrants(), "png"));
    // Replaces the file chooser, so the avatar upload gets a real picture without a system dialog.
    // The replacement captures this fixture and is therefore cleared in TearDown.
    SettingsPlatform::current().chooseAvatarFile =
        [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return picture; };
  }
  void TearDown() override {
    // The window goes first, as its screens use the store that the state may own. The rounds
    // afterwards let work already queued run while the service is still alive.
    win.reset();
    if (state) state->dispose();
    state.reset();
    spinRounds();
    SettingsPlatform::current().chooseAvatarFile = {};
    CloudApi::resetEndpoint();
  }

  // A state whose store is the one the screens get, with no engine and none of its own
  // cloud work: what it adds is the owner that frees the store at a quit.
  void startState() {
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile config(dir + "/config.json");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // Agreed and onboarded already, so the state starts up as it would for a returning user.
    config.write(R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true})");
    config.close();
    AppStateHooks h;
    h.openStore = [folder = dir] { return OdrixStore::open(folder); };
    // The state has to become ready without an engine. The hooks below leave out waiting, exiting
    // and the state's own cloud calls, so the recorded requests come from the screen under test.
    h.openEngine = []() -> std::unique_ptr<OdrixEngine> {
      throw std::runtime_error("no engine in this test");
    };
    h.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    h.exitProcess = [](int) {};
    h.systemPrefersDark = [] { return std::optional<bool>(); };
    h.log = [](const QString&) {};
    h.cloudStartup = [](OdrixStore&) -> QCoro::Task<void> { co_return; };
    h.restoreSession = [](OdrixStore&) -> QCoro::Task<void> { co_return; };
    h.uploadDay = [](OdrixStore&, OdrixStore::TimePoint) -> QCoro::Task<void> { co_return; };
    h.maybeUploadTick = [](OdrixStore&, bool) {};
    state = std::make_unique<NimbrelAppState>(h);
    state->initState();
    // Also ends on a fatal error, so a failed start is reported with its text and not as a
    // timeout.
    ASSERT_TRUE(spinUntil([&] { return state->ready() || state->fatal().has_value(); }));
    ASSERT_FALSE(state->fatal().has_value()) << state->fatal()->toStdString();
    // Borrowed: the state frees it, and the test sets the pointer to null when the state goes.
    store = state->store();
    ASSERT_TRUE(store);
  }

  void signIn() {
    AppConfig& c = fixtureConfig(*store);
    c.deviceId = "dev-me";
    c.cloudEnabled = true;
    c.cloudToken = service.signIn(kId, "dev-me");
    c.cloudId = kId;
    c.nickname = "安娜";
    c.dataOwnerId = kId;
    c.cloudPromptDismissed = true;
    // Both marks are set because the fields were written directly into the configuration. The save
    // then puts them on disk, which gives the files their starting contents.
    store->markTokenDirty();
    store->markConfigDirty();
    ASSERT_TRUE(runTask(store->save()).ok());
  }
  // A file that cannot be opened reads as a fixed word, so a missing file equals a missing one but
  // differs from an empty one.
  QByteArray file(const QString& name) const {
    QFile f(dir + "/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
  }
  QWidget* topDialog() const {
    const QList<QWidget*> open = DialogHost::openDialogs(win.get());
    return open.isEmpty() ? nullptr : open.back();
  }
  // Returns null when the wait times out. Entries that go on to use the widget check for that
  // first.
  template <typename T>
  T* waitFor() {
    T* found = nullptr;
    spinUntil([&] { return (found = win->findChild<T*>()) != nullptr; });
    return found;
  }
  // Opens the profile dialog (its own task); its opening refresh runs once it paints.
  ProfileDialog* openProfile() {
    runDetached(dropped(showProfileDialog(QPointer<QWidget>(win.get()), nullptr, *store)), {});
    return waitFor<ProfileDialog>();
  }
  // Opens the profile dialog and waits for its opening refresh to end.
  ProfileDialog* openProfileSettled() {
    ProfileDialog* d = openProfile();
    spinUntil([&] { return !service.requestsTo("/v1/persona").isEmpty(); });
    spinRounds(20);
    return d;
  }
  // Accepts a null root, so it can follow a lookup that found nothing.
  static QPushButton* button(QWidget* root, const char* name) {
    return root ? root->findChild<QPushButton*>(name) : nullptr;
  }

  FakeCloudService service;
  QTemporaryDir tmp;
  QString dir;
  QString picture;
  std::unique_ptr<NimbrelAppState> state;
  std::unique_ptr<OdrixStore> ownStore;
  OdrixStore* store = nullptr;  // the state's or ownStore
  // Declared last and so destroyed first among the members, ahead of the store and the service
  // that its screens use.
  std::unique_ptr<QWidget> win;
};

// The position of an entry is the test's index parameter. The list is built on the first call, so
// the suite's instantiation and the tests can both use it, whichever comes first.
const std::vector<CallKind>& kinds() {
  static const std::vector<CallKind> k = {
      {"account refresh", "GET", "/v1/me",
       [](PendingCalls& t) -> QWidget* {
         // Does not settle, because here the opening refresh is itself the call left waiting.
         t.openProfile();
         return t.topDialog();
       },
       R"({"nickname":"晚到的名字","status_mode":2})"},
      {"profile save", "POST", "/v1/profile",
       [](PendingCalls& t) -> QWidget* {
         ProfileDialog* d = t.openProfileSettled();
         if (!d) return nullptr;
         d->findChild<QLineEdit*>("nicknameField")->setText(QStringLiteral("新名字"));
         PendingCalls::button(d, "saveProfile")->click();
         return t.topDialog();
       },
       R"({"bio_status":"pending","bio_pending":"晚到"})"},
      {"avatar upload", "POST", "/v1/avatar",
       [](PendingCalls& t) -> QWidget* {
         ProfileDialog* d = t.openProfileSettled();
         if (!d) return nullptr;
         // The click leads to the replaced chooser, which answers at once with the prepared
         // picture, and the upload begins.
         QTest::mouseClick(d->findChild<QWidget*>("avatarButton"), Qt::LeftButton);
         return t.topDialog();
       }},
      {"friends fetch", "GET", "/v1/friends",
       [](PendingCalls& t) -> QWidget* {
         auto* page = new FriendsPage(t.store, {}, t.win.get());
         page->show();
         return page;
       },
       R"({"friends":[],"incoming":[],"outgoing":[]})"},
      {"chat send", "POST", "/v1/messages",
       [](PendingCalls& t) -> QWidget* {
         // Without the poller the page makes no periodic requests that could mix with the message
         // being sent.
         auto* page = new FriendsPage(t.store, {.startPoller = false}, t.win.get());
         page->show();
         page->setTab(1);
         FriendsPageProbe::openChat(*page, QString::fromLatin1(kFriend));
         page->findChild<QLineEdit*>("messageField")->setText(QStringLiteral("你好"));
         FriendsPageProbe::sendMsg(*page);
         return page;
       }},
      {"leaderboard", "GET", "/v1/leaderboard",
       [](PendingCalls& t) -> QWidget* {
         auto* page = new LeaderboardPage(t.store, nullptr, t.win.get());
         page->show();
         return page;
       },
       R"({"rows":[{"id":"ANNA-2345","cm":100,"rank":1}],"me":{"rank":1,"cm":100}})"},
      {"profile card", "GET", QStringLiteral("/v1/user/") + kFriend,
       [](PendingCalls& t) -> QWidget* {
         UserProfileCardArgs args;
         args.id = QString::fromLatin1(kFriend);
         args.myId = QString::fromLatin1(kId);
         args.token = QString::fromStdString(t.store->config.cloudToken);
         runDetached(showUserProfileCard(QPointer<QWidget>(t.win.get()), std::move(args)), {});
         spinUntil([&] { return t.topDialog() != nullptr; });
         return t.topDialog();
       },
       R"({"id":"BOBB-2345","nickname":"鲍勃","intro":"晚到"})"},
      {"notifications", "GET", "/v1/notifications",
       [](PendingCalls& t) -> QWidget* {
         // A plain widget plays the button the panel is opened from. Deleting it takes away the
         // panel's context while the fetch is still waiting.
         auto* bell = new QWidget(t.win.get());
         bell->show();
         runDetached(showNotifications(QPointer<QWidget>(bell), *t.store), {});
         return bell;
       },
       R"({"items":[{"id":1,"text":"晚到","type":"system"}],"unread":1})"},
      {"devices", "GET", "/v1/sessions",
       [](PendingCalls& t) -> QWidget* {
         auto* from = new QWidget(t.win.get());
         runDetached(
             [](QPointer<QWidget> context, std::string token, OdrixStore& s) -> QCoro::Task<void> {
               // The context and token are parameters, not captures. A coroutine keeps its
               // parameters in its own frame, whereas captures would go with the temporary lambda
               // while the page is still open.
               co_await SessionsPage::open(context, std::move(token), s, [] {});
             }(QPointer<QWidget>(from), t.store->config.cloudToken, *t.store),
             {});
         return t.waitFor<SessionsPage>();
       },
       R"({"sessions":[{"id":1,"current":true,"platform":"windows"}]})"},
      {"sign-in", "POST", "/v1/login",
       [](PendingCalls& t) -> QWidget* {
         // Signed out first: the dialog's answer is a login of its own.
         t.store->session().end(CloudSession::Ending::signedOut);
         // Saved here so that the signed-out state is already on disk when the test notes the
         // files. Otherwise its own later save would change them.
         EXPECT_TRUE(runTask(t.store->save()).ok());
         runDetached(
             dropped(showAuthDialog(QPointer<QWidget>(t.win.get()), *t.store, nullptr, false)), {});
         auto* d = t.waitFor<AuthDialog>();
         if (!d) return nullptr;
         d->accountField()->edit()->setText(QStringLiteral("anna"));
         d->passwordField()->edit()->setText(QStringLiteral("password1"));
         // Return in the password field submits the form, which sends the login request.
         QTest::keyClick(d->passwordField()->edit(), Qt::Key_Return);
         return t.topDialog();
       },
       R"({"token":"late-login","id":"ANNA-2345","nickname":"安娜"})"},
  };
  return k;
}

TEST_P(PendingCalls, AnAnswerAfterItsStarterWentTouchesAndWritesNothing) {
  const auto& [index, gone] = GetParam();
  const CallKind& kind = kinds()[size_t(index)];
  SCOPED_TRACE(kind.name);
  signIn();
  // Set after signing in and before the call starts. The service takes the request but keeps its
  // reply until sendHeld.
  service.script(kind.method, kind.path, FakeReply::ofKind(FakeReply::Kind::Held));

  QPointer<QWidget> starter = kind.start(*this);
  // A start that did not find its widget returns null and ends the test here, before anything is
  // compared.
  ASSERT_TRUE(starter);
  // The request must have reached the service before anything is removed, or the test would cover
  // a call that was never sent.
  ASSERT_TRUE(spinUntil([&] { return !service.requestsTo(kind.path).isEmpty(); }));
  spinRounds();
  // Noted after the start, not before, since starting may itself save: the sign-in kind signs out
  // first.
  const AppConfig held = store->config;
  const QByteArray config = file("config.json"), credential = file("credential.enc");

  switch (gone) {
    case Gone::screen:
      // Deletes the widget directly, so its destructor runs while the call is still open. The
      // store and the rest of the window remain.
      delete starter.data();
      break;
    case Gone::store:
      ownStore.reset();
      store = nullptr;
      break;
    case Gone::state:
      state->dispose();
      state.reset();
      store = nullptr;
      break;
  }
  spinRounds();

  // A complete response written by hand. The length is taken from the body, so the client sees a
  // finished answer and not one cut short.
  service.http().sendHeld("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(kind.answer.size()) + "\r\n\r\n" + kind.answer);
  service.http().closeHeld();
  // The answer is read and whatever waited on it has run to its end.
  spinUntil([] { return false; }, 300);

  // Left only when the screen went. Saving now would carry any change marked by the late answer
  // into the files, where the comparisons below would find it.
  if (store) {
    EXPECT_TRUE(store->config == held) << "the configuration changed";
    runTask(store->save());
  }
  EXPECT_EQ(file("config.json"), config);
  EXPECT_EQ(file("credential.enc"), credential);
}

// Ten kinds with three ways to go make thirty tests.
INSTANTIATE_TEST_SUITE_P(EveryCall, PendingCalls,
                         ::testing::Combine(::testing::Range(0, int(kinds().size())),
                                            ::testing::Values(Gone::screen, Gone::store,
                                                              Gone::state)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Gone>>& info) {
                           std::string name = kinds()[size_t(std::get<0>(info.param))].name;
                           // Test names may hold letters, digits and underscores, so spaces and
                           // hyphens are replaced: "sign-in" with the store gone becomes
                           // sign_in_storeGone.
                           for (char& ch : name)
                             if (ch == ' ' || ch == '-') ch = '_';
                           switch (std::get<1>(info.param)) {
                             case Gone::screen:
                               return name + "_screenGone";
                             case Gone::store:
                               return name + "_storeGone";
                             case Gone::state:
                               return name + "_stateGone";
                           }
                           return name;
                         });

}  // namespace
