// The account screens driven as a person would, against the test service: what the
// profile dialog, sign-out, deletion, the login devices page, the recovery codes and the
// claim card leave at the service and in the data folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "data/avatar.h"
#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/cloud_sync.h"
#include "data/detached_task.h"
#include "data/json.h"
#include "data/secure_store.h"
#include "data/store.h"
#include "support/cloud_probes.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/run_task.h"
#include "support/spin_until.h"
#include "support/test_pictures.h"
#include "support/ui_app.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/claim_data_card.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/cloud/recovery_codes_dialog.h"
#include "ui/cloud/sessions_page.h"
#include "ui/settings/settings_platform.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/full_window_route.h"

using Json = jsonio::Json;
using namespace std::chrono;

namespace {

// The one account the fixture signs in with. The same string serves as the account's id and as the
// owner id of its days, so an empty owner in these tests means a day nobody has claimed.
constexpr const char* kId = "AAAA-2222";

// The newest dialog over the window, or none.
QWidget* topDialog(QWidget* window) {
  const QList<QWidget*> open = DialogHost::openDialogs(window);
  return open.isEmpty() ? nullptr : open.back();
}

// A null root gives null, so the result of topDialog can be passed straight in while no dialog is
// open. The text must match exactly, and hidden buttons are passed over because a dialog may hold
// one with the same label that its current state does not offer.
QPushButton* button(QWidget* root, const QString& text) {
  if (!root) return nullptr;
  for (QPushButton* b : root->findChildren<QPushButton*>())
    if (b->text() == text && b->isVisible()) return b;
  return nullptr;
}

// Waits for a dialog holding a button with this text and clicks it.
bool clickInDialog(QWidget* window, const QString& text) {
  // The predicate stores the button on each poll, so the one clicked below is the one found by the
  // last, successful look. A button that is found but still disabled keeps the wait going until it
  // is enabled or the time runs out.
  QPushButton* b = nullptr;
  if (!spinUntil(
          [&] { return (b = button(topDialog(window), text)) != nullptr && b->isEnabled(); }))
    return false;
  b->click();
  return true;
}

// An empty string means that no error line is showing, which lets a test wait for an error by
// polling until the text is not empty.
QString errorText(QWidget* root) {
  for (QLabel* l : root->findChildren<QLabel*>(QStringLiteral("errorLine")))
    if (l->isVisible()) return l->text();
  return {};
}

// Gives a null value when the file cannot be opened. With exceptions switched off, malformed text
// comes back as a discarded value instead of throwing from the parser.
Json readJson(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return Json();
  return Json::parse(f.readAll().toStdString(), nullptr, false);
}

// Holds a running test service, a shown window and a store whose config is signed in as Alice and
// already written to disk. Tests act through the dialogs over the window, then look at the
// service's account, at the store in memory, or at the folder, often through a store opened
// afresh.
class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiApp();
    win = new QWidget;
    // This comes before the store is opened and saved, since that first save already writes the
    // token to credential.enc.
    SecureStore::setLibraryFolder(QStringLiteral(FAKE_SECURE_DIR));
    ASSERT_TRUE(service.start());
    FakeCloudService::Account& a = service.addAccount("alice", "pw 1", kId);
    a.nickname = "Alice";
    win->resize(900, 720);
    win->show();
    dir = tmp.filePath("data");
    // open() reads dir, so the path has to be set first.
    store = open();
    AppConfig& c = fixtureConfig(*store);
    c.cloudEnabled = true;
    c.cloudToken = service.signIn(kId, "dev-me");
    c.cloudId = kId;
    c.cloudAccount = "alice";
    c.nickname = "Alice";
    // The folder starts out owned by the account, so no claim is offered by default. Tests about
    // claiming clear this field first.
    c.dataOwnerId = kId;
    // The token is marked apart from the config because it goes to a file of its own,
    // credential.enc, while the other fields go to config.json.
    store->markTokenDirty();
    store->markConfigDirty();
    save();
    // Stands in for the system's file chooser, which a test cannot drive. It reads picked at the
    // moment of the click, so a test may change the file between two clicks; an unset value
    // returns no file.
    SettingsPlatform::current().chooseAvatarFile =
        [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return picked; };
  }
  void TearDown() override {
    // Dialogs close through the event loop, and the profile dialog's task writes into this
    // fixture when it ends: both are waited for before the fixture goes.
    EXPECT_TRUE(spinUntil([&] {
      // Each poll closes only the newest dialog, so a stack of them comes down from the top while
      // the event loop runs in between. The flag is part of the condition because the coroutine of
      // openProfile still writes to the fixture after its dialog has closed.
      if (QWidget* d = topDialog(win)) DialogHost::close(d);
      return !topDialog(win) && !profileTaskRunning;
    }));
    // The window goes while the store is still alive, because widgets under it were given
    // references to the store. The fixture's members are destroyed only after this method has
    // returned.
    delete win;
    CloudApi::resetEndpoint();
  }

  // Opens a store on the test's folder with the fixture's clock. Tests call it again after
  // store.reset() to see what a restart would read from disk; the reset comes first so that two
  // stores never work on one folder. An error is rethrown, so it fails the test instead of leaving
  // a null store.
  std::unique_ptr<OdrixStore> open() {
    auto out = runTask(OdrixStore::open(dir, {.clock = [this] { return now; }}));
    if (out.error) std::rethrow_exception(out.error);
    return std::move(*out.value);
  }
  // Runs the save to its end before returning, so the files can be checked on the next line.
  void save() {
    auto out = runTask(store->save());
    ASSERT_FALSE(out.error) << out.what();
  }
  // An empty owner makes an unowned day. The count of 1 shows that the record was taken in, also
  // when the same date already exists under another owner.
  void addDay(const std::string& date, const std::string& owner, double cm) {
    DayRecord r{.date = date, .cm = cm};
    r.ownerId = owner;
    ASSERT_EQ(store->importBackupRecords({r}), 1);
  }

  // Opens the profile dialog; the result lands in `result` when it closes.
  ProfileDialog* openProfile() {
    // A result left from an earlier opening would make closed() succeed at once, which matters to
    // tests that open the dialog more than once.
    result.reset();
    // Set before the coroutine starts, since it runs at once up to its first suspension. Setting
    // it afterwards could overwrite the false written by a run that had already ended.
    profileTaskRunning = true;
    // The fixture is passed as a parameter and not captured. Parameters are copied into the
    // coroutine's frame, whereas captures live in the lambda object, which is gone when
    // openProfile returns while the dialog is still open.
    auto task = [](AccountTest* t) -> QCoro::Task<void> {
      const QPointer<QWidget> over(t->win);
      t->result = co_await showProfileDialog(over, nullptr, *t->store);
      t->profileTaskRunning = false;
    };
    // The returned task is dropped and the coroutine runs on without it. From here result and
    // profileTaskRunning are the only signs of how far it has come.
    task(this);
    ProfileDialog* d = nullptr;
    // On a timeout d stays null, which is why callers assert on the returned pointer before they
    // use it.
    spinUntil([&] { return (d = win->findChild<ProfileDialog*>()) != nullptr; });
    return d;
  }
  bool closed() {
    return spinUntil([&] { return result.has_value(); });
  }
  bool fileExists(const QString& name) const { return QFile::exists(dir + "/" + name); }

  // Members are destroyed in reverse order: the store goes before the temporary folder it writes
  // to, and the service outlives both.
  FakeCloudService service;
  QTemporaryDir tmp;
  QString dir;
  QWidget* win = nullptr;
  std::unique_ptr<OdrixStore> store;
  // Fixed at 04:00 UTC on 15 March 2026, so the days the tests add, 10 to 12 March, lie in the
  // past whatever the real date is.
  system_clock::time_point now = sys_days{year{2026} / 3 / 15} + hours{4};
  // Empty while the profile dialog is open. It becomes true when the dialog closes after a save or
  // a sign-out, and false when it is dismissed.
  std::optional<bool> result;
  bool profileTaskRunning = false;
  std::optional<QString> picked;
};

TEST_F(AccountTest, SaveSendsNicknameAndDetailedStatusAndStoresThem) {
  ProfileDialog* d = openProfile();
  ASSERT_TRUE(d);
  // The blanks around the name must be gone both at the service and in config.json, while the
  // characters between them stay as typed.
  d->findChild<QLineEdit*>("nicknameField")->setText(QStringLiteral("  跑步的猫  "));
  d->findChild<QAbstractButton*>("statusMode2")->click();
  for (QAbstractButton* chip : d->findChildren<QAbstractButton*>("statusPreset"))
    if (chip->text() == QStringLiteral("离开")) chip->click();
  // Picking a preset must fill in the text without leaving the detailed mode chosen above.
  EXPECT_TRUE(d->findChild<QAbstractButton*>("statusMode2")->isChecked());
  d->findChild<QPushButton*>("saveProfile")->click();
  ASSERT_TRUE(closed());
  EXPECT_TRUE(*result);
  const FakeCloudService::Account* a = service.accountById(kId);
  EXPECT_EQ(a->nickname, "跑步的猫");
  EXPECT_EQ(a->statusMode, 2);
  EXPECT_EQ(a->statusText, "离开");
  // Read from disk with no save() by the test, so this also shows that the dialog wrote the edit
  // itself before it closed.
  const Json config = readJson(dir + "/config.json");
  EXPECT_EQ(config.value("nickname", ""), "跑步的猫");
  // The default of -1 is no valid expectation here, so a missing key fails the check instead of
  // passing by chance.
  EXPECT_EQ(config.value("status_mode", -1), 2);
  EXPECT_EQ(config.value("status_text", ""), "离开");
}

// The dialog's first frame, and with it its refresh from the service, can come after the
// user has saved; a slow disk lets the refresh's answer arrive while the save is written.
TEST_F(AccountTest, ARefreshThatBeginsAfterTheSaveLeavesTheEditAlone) {
  // The first store has to let go of the folder before a second one with the slow writer opens it.
  store.reset();
  auto opened =
      runTask(OdrixStore::open(dir, {.clock = [this] { return now; },
                                     .writer =
                                         [](const QString& path, const std::string& text) {
                                           // Every file write takes 300 ms longer, which leaves
                                           // time for the refresh's answer, still naming "Alice",
                                           // to arrive before the save has ended.
                                           QThread::msleep(300);
                                           OdrixStore::atomicWriteFile(path, text);
                                         }}));
  ASSERT_FALSE(opened.error);
  store = std::move(*opened.value);
  ProfileDialog* d = openProfile();
  ASSERT_TRUE(d);
  d->findChild<QLineEdit*>("nicknameField")->setText(QStringLiteral("跑步的猫"));
  d->findChild<QPushButton*>("saveProfile")->click();
  ASSERT_TRUE(closed());
  EXPECT_TRUE(*result);
  // The service and the store are both checked: a refresh that won the race would leave the new
  // name at the service but put "Alice" back in the store.
  EXPECT_EQ(service.accountById(kId)->nickname, "跑步的猫");
  EXPECT_EQ(store->config.nickname, "跑步的猫");
}

TEST_F(AccountTest, NicknameRules) {
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("   "), QStringLiteral("用户名不能为空")},
  };
  ProfileDialog* d = openProfile();
  ASSERT_TRUE(d);
  auto* field = d->findChild<QLineEdit*>("nicknameField");
  for (const auto& [name, error] : cases) {
    field->setText(name);
    d->findChild<QPushButton*>("saveProfile")->click();
    // Gives the event loop a moment in which a wrongly accepted name would close the dialog, so
    // the missing result below means something.
    QTest::qWait(20);
    EXPECT_EQ(errorText(d), error) << name.toStdString();
    EXPECT_FALSE(result.has_value());
  }
  // The field holds 16 code units: nine characters outside the basic plane do not fit.
  field->setText(QString::fromUtf8("😀😀😀😀😀😀😀😀😀"));
  // Nine emoji take two UTF-16 units each, 18 in all, so the field keeps the first 16 units, which
  // are eight whole emoji.
  EXPECT_EQ(field->text().size(), 16);
  // Each of these takes one UTF-16 unit but three bytes in UTF-8. The name is therefore 16 units
  // and 48 bytes, and its acceptance shows that the limit counts units and not bytes.
  field->setText(QString(16, QChar(0x732B)));  // sixteen Chinese characters
  d->findChild<QPushButton*>("saveProfile")->click();
  ASSERT_TRUE(closed());
  EXPECT_EQ(service.accountById(kId)->nickname, QString(16, QChar(0x732B)).toStdString());
}

TEST_F(AccountTest, RefusedProfileUpdateStaysOpenAndIsNotRevertedByARefresh) {
  struct Case {
    FakeReply reply;
    QString error;
    QString nickname;
  };
  // A refusal with an error text shows that text as it is. One without it falls back to a general
  // message that carries the status code, here 500.
  const Case cases[] = {
      {FakeReply::json(400, R"({"error":"资料暂时改不了"})"), QStringLiteral("资料暂时改不了"),
       QStringLiteral("新名字")},
      {FakeReply::json(500, "{}"), QStringLiteral("服务器开小差了（500）"),
       QStringLiteral("再换个名字")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.toStdString());
    service.script("POST", "/v1/profile", c.reply);
    // Counted before the dialog opens, because its opening refresh adds a request to the same path
    // and the wait below looks for exactly that increase.
    const int asked = int(service.requestsTo("/v1/me").size());
    ProfileDialog* d = openProfile();
    ASSERT_TRUE(d);
    // The edit starts only after the refresh has been asked for, so the refresh belongs to the
    // time before the edit and the account it reports still has the earlier name.
    ASSERT_TRUE(spinUntil([&] { return int(service.requestsTo("/v1/me").size()) > asked; }));
    d->findChild<QLineEdit*>("nicknameField")->setText(c.nickname);
    d->findChild<QPushButton*>("saveProfile")->click();
    ASSERT_TRUE(spinUntil([&] { return !d->busy(); }));
    EXPECT_FALSE(result.has_value());  // still open
    EXPECT_EQ(errorText(d), c.error);
    // The service refused the name, yet the edit is kept on disk. This is what allows the later
    // refresh to send it again.
    EXPECT_EQ(readJson(dir + "/config.json").value("nickname", ""), c.nickname.toStdString());

    // The shell's next refresh sends the edit again instead of putting the old name back.
    auto refreshed = runTask(syncAccountFromCloud(*store));
    ASSERT_TRUE(refreshed.ok()) << refreshed.what();
    EXPECT_EQ(store->config.nickname, c.nickname.toStdString());
    EXPECT_EQ(service.accountById(kId)->nickname, c.nickname.toStdString());
    DialogHost::close(topDialog(win));
    ASSERT_TRUE(closed());
    // A closed dialog is removed through the event loop. Without this wait the findChild in the
    // next round's openProfile could return the old dialog.
    ASSERT_TRUE(spinUntil([&] { return !win->findChild<ProfileDialog*>(); }));
  }
}

TEST_F(AccountTest, SignOutWithTheServiceDownLeavesNoCredentialMirrorOrCursor) {
  // Both values differ from their empty state, so the 0 and the empty string expected after
  // reopening can only come from the sign-out.
  fixtureConfig(*store).syncSince = 12345;
  fixtureConfig(*store).reportedUpTo = "2026-03-14";
  store->markConfigDirty();
  save();
  {
    // The inner scope closes the file, so its content is written out and no handle is open when
    // the sign-out removes it.
    QFile mirror(dir + "/cloud_mirror.json");
    ASSERT_TRUE(mirror.open(QIODevice::WriteOnly));
    mirror.write("{}");
  }
  ASSERT_TRUE(fileExists("credential.enc"));
  service.script("POST", "/v1/logout", FakeReply{.kind = FakeReply::Kind::Drop}, -1);
  ProfileDialog* d = openProfile();
  ASSERT_TRUE(d);
  d->findChild<QPushButton*>("signOut")->click();
  // Checked directly after the click with no event loop in between: the dialog must be busy before
  // click() returns, or a second press could start another action.
  EXPECT_TRUE(d->findChild<QPushButton*>("saveProfile")->isEnabled() == false);  // busy
  ASSERT_TRUE(closed());
  EXPECT_TRUE(*result);
  // Only the beginning is compared, since more text may follow it. On a failure the number of
  // logout requests tells whether the service was asked at all.
  EXPECT_TRUE(currentSnackBarText(win).startsWith(QStringLiteral("已在本机退出。")))
      << currentSnackBarText(win).toStdString() << " logout requests "
      << service.requestsTo("/v1/logout").size();
  EXPECT_FALSE(fileExists("credential.enc"));
  EXPECT_FALSE(fileExists("cloud_mirror.json"));
  // Reopening reads the config from disk, so the checks below cover what was written and not just
  // what the old store held in memory.
  store.reset();
  store = open();
  EXPECT_EQ(store->config.syncSince, 0);
  EXPECT_EQ(store->config.reportedUpTo, "");
  EXPECT_FALSE(store->config.cloudEnabled);
  EXPECT_EQ(store->config.cloudId, kId);  // the account stays known
}

TEST_F(AccountTest, DeletionFinishesWhenTheDialogIsClosedDuringASlowAnswer) {
  // One day belongs to the account and one to nobody. Both must be gone in the end, as
  // dayBuckets() is expected to be empty.
  addDay("2026-03-10", kId, 100);
  addDay("2026-03-11", "", 50);
  save();
  FakeReply slow = FakeReply::json(200, R"({"grace_days":3})");
  // The answer is held back for 400 ms, long enough for the dialog to be closed while the request
  // is still running.
  slow.headDelayMs = 400;
  service.script("POST", "/v1/account/delete", slow);
  ProfileDialog* d = openProfile();
  ASSERT_TRUE(d);
  d->findChild<QPushButton*>("deleteAccount")->click();
  ASSERT_TRUE(clickInDialog(win, QStringLiteral("继续注销")));
  QLineEdit* password = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (password = win->findChild<QLineEdit*>("deletePassword")); }));
  password->setText(QStringLiteral("pw 1"));  // blanks and all
  ASSERT_TRUE(clickInDialog(win, QStringLiteral("确认注销")));
  // Escape must not be sent before the request has begun, or the test would only show that an idle
  // dialog can be dismissed.
  ASSERT_TRUE(spinUntil([&] { return d->busy(); }));
  // The user clicks outside: the profile dialog goes while the request runs.
  QTest::keyClick(topDialog(win)->parentWidget(), Qt::Key_Escape);
  ASSERT_TRUE(closed());
  // The dialog was dismissed, so it reports false although the deletion goes on and succeeds
  // without it.
  EXPECT_FALSE(*result);
  // The dialog can no longer tell when the deletion ends, so the store is watched instead: the
  // token must be cleared and the config no longer waiting to be written.
  ASSERT_TRUE(spinUntil([&] { return store->config.cloudToken.empty() && !store->configDirty(); }));
  // Closing the dialog must neither cancel the request nor cause a second one.
  ASSERT_EQ(service.requestsTo("/v1/account/delete").size(), 1);
  EXPECT_EQ(
      FakeCloudService::bodyOf(service.requestsTo("/v1/account/delete")[0]).value("password", ""),
      "pw 1");
  save();  // queued behind the deletion's own save, so its files are on disk after this

  store.reset();  // a restart
  store = open();
  EXPECT_TRUE(store->dayBuckets().empty());
  EXPECT_FALSE(fileExists("credential.enc"));
  EXPECT_TRUE(store->config.cloudToken.empty());
  EXPECT_FALSE(store->config.cloudEnabled);
  EXPECT_EQ(store->config.dataOwnerId, "");
}

TEST_F(AccountTest, DeletedNoticeNamesTheGraceEndOnlyWhenGiven) {
  // A second argument of 0 means that no end date was given, so the text names the number of days.
  // Formatting the 0 as a time would print a date in 1970, which the next check rules out.
  EXPECT_TRUE(ProfileDialogProbe::deletedText(3, 0).contains(QStringLiteral("3 天冷静期")));
  EXPECT_FALSE(ProfileDialogProbe::deletedText(3, 0).contains(QStringLiteral("1970")));
  // 2030-03-17 17:46 UTC is 2030-03-18 at UTC+8.
  EXPECT_TRUE(ProfileDialogProbe::deletedText(5, 1'900'000'000'000)
                  .contains(QStringLiteral("将于 2030-03-18 之后彻底删除")));
}

TEST_F(AccountTest, DevicesPageEndsOtherLoginsAndThenThisOne) {
  // The second login's token is kept so that the test can later ask the service with it.
  const std::string other = service.signIn(kId, "dev-other");
  ProfileDialog* d = openProfile();
  ASSERT_TRUE(d);
  d->findChild<QPushButton*>("openDevices")->click();
  SessionsPage* page = nullptr;
  ASSERT_TRUE(
      spinUntil([&] { return (page = win->findChild<SessionsPage*>()) && !page->loading(); }));
  ASSERT_EQ(page->sessions().size(), 2u);
  // Only this device's card can be renamed: the request names no login.
  EXPECT_EQ(page->findChildren<QPushButton*>("renameButton").size(), 1);
  auto* others = page->findChild<QPushButton*>("revokeOthers");
  EXPECT_EQ(others->text(), QStringLiteral("退出其他 1 台设备"));
  others->click();
  ASSERT_TRUE(clickInDialog(win, QStringLiteral("全部退出")));
  ASSERT_TRUE(spinUntil([&] { return !page->loading() && page->sessions().size() == 1; }));
  auto stillIn = runTask(CloudApi::me(other));
  // ok() only says that an answer came; the refusal is in its status. The 401 shows that the login
  // was ended at the service and not just taken off the page's list.
  ASSERT_TRUE(stillIn.ok());
  EXPECT_EQ(stillIn.value->status, 401);
  EXPECT_FALSE(page->findChild<QPushButton*>("revokeOthers")->isVisible());

  // One card is left by now, so the first revokeButton found is the one of this device.
  page->findChild<QPushButton*>("revokeButton")->click();
  ASSERT_TRUE(clickInDialog(win, QStringLiteral("退出")));
  // Ending this device's own login also closes the profile dialog beneath the page, with true,
  // just as the sign-out button does.
  ASSERT_TRUE(closed());
  EXPECT_TRUE(*result);
  EXPECT_TRUE(store->config.cloudToken.empty());
  save();  // the shell's settings-changed callback saves after a true result
  EXPECT_FALSE(fileExists("credential.enc"));
}

// One answer with 100,000 logins: the page keeps the first ones as cards, and this device's
// although it comes last; "退出其他" still counts every other login. The cards keep their
// look: a long name is cut, "本机" follows the name, the button is outlined with a sign,
// and the rename dialog shows its hint whole.
TEST_F(AccountTest, DevicesPageKeepsItsBoundAndItsLookWithAHundredThousandLogins) {
  const std::string longName(80, 'W');
  std::string body = R"({"sessions":[{"id":1,"platform":"windows","label":")" + longName + "\"}";
  // One named login, 99,998 empty ones and this device's at the end make 100,000.
  for (int i = 0; i < 99'998; ++i) body += ",{}";
  body += R"(,{"id":7,"current":true,"label":"我的电脑"}]})";
  // The body must stay below the limit on an answer's size. Otherwise the request would fail for
  // its length and the bound on the number of cards would not be reached.
  ASSERT_LT(qint64(body.size()), CloudApi::kMaxAnswerBytes);
  service.script("GET", "/v1/sessions", FakeReply::json(200, QByteArray::fromStdString(body)));
  win->resize(900, 720);
  SessionsPage::open(win, store->config.cloudToken, *store, [] {});
  SessionsPage* page = nullptr;
  ASSERT_TRUE(
      spinUntil([&] { return (page = win->findChild<SessionsPage*>()) && !page->loading(); }));
  // The first kMaxSessions logins are kept, plus this device's, which lies far beyond that bound
  // and is appended last.
  ASSERT_EQ(page->sessions().size(), SessionsPage::kMaxSessions + 1);
  EXPECT_TRUE(page->sessions().back().value("current", false));
  EXPECT_EQ(page->findChildren<QWidget*>("sessionCard").size(),
            qsizetype(SessionsPage::kMaxSessions + 1));
  auto* others = page->findChild<AppButton*>("revokeOthers");
  ASSERT_NE(others, nullptr);
  // The number comes from the whole answer and not from the cards: 100,000 logins less this one
  // are 99,999.
  EXPECT_EQ(others->text(), QStringLiteral("退出其他 99999 台设备"));
  EXPECT_EQ(others->kind(), AppButton::Kind::outlined);
  // The cards are laid out once the page's column has its width.
  QWidget* firstCard = page->findChild<QWidget*>("sessionCard");
  // Before the layout has run the widths say nothing, and the checks on cutting and position below
  // would compare meaningless geometry.
  ASSERT_TRUE(spinUntil([&] { return firstCard->width() > 400; }));

  const QList<ElidedLabel*> names = page->findChildren<ElidedLabel*>("sessionName");
  ASSERT_EQ(names.size(), qsizetype(SessionsPage::kMaxSessions + 1));
  // The 80 wide letters do not fit the card, so the shown text must end in an ellipsis, U+2026.
  EXPECT_TRUE(names.front()->shownText().endsWith(QChar(0x2026)))
      << names.front()->shownText().toStdString();
  EXPECT_LE(names.front()->geometry().right(), names.front()->parentWidget()->width());
  QWidget* badge = page->findChild<QWidget*>("currentBadge");
  ASSERT_NE(badge, nullptr);
  ElidedLabel* current = badge->parentWidget()->findChild<ElidedLabel*>("sessionName");
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->shownText(), QStringLiteral("我的电脑"));
  // QRect::right() is the last pixel inside the rectangle. Adding 1 gives the first one after the
  // name, and the further 8 are the gap before the badge.
  EXPECT_EQ(badge->geometry().left(), current->geometry().right() + 1 + 8)
      << "本机 is not after the name";
  // A short name must not stretch and push the badge to the far side of its row.
  EXPECT_LT(badge->geometry().right(), badge->parentWidget()->width() / 2);
  EXPECT_EQ(badge->findChild<ElidedLabel*>()->text(), QStringLiteral("本机"));

  page->findChild<QPushButton*>("renameButton")->click();
  QLineEdit* field = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] { return (field = win->findChild<QLineEdit*>("renameField")) && field->isVisible(); }));
  // Delivers the pending layout requests now, so that the field's width is final when it is
  // measured.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // What the field's border, padding and own margins leave for the text.
  const int room = field->width() - 2 * (1 + 8 + 2);
  EXPECT_GE(room, QFontMetrics(field->font()).horizontalAdvance(field->placeholderText()))
      << "the hint is cut";
  ASSERT_TRUE(clickInDialog(win, QStringLiteral("取消")));
  FullWindowRoute::of(page)->closeWith(false);
}

TEST_F(AccountTest, SessionTexts) {
  const system_clock::time_point t = system_clock::now();
  const int64_t ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  // A time of 0 counts as unknown. A time up to a minute ago is "刚刚", and so is one 5 seconds
  // ahead, as when two clocks differ. Larger spans are rounded down: 61 minutes give 1 hour, 23
  // hours 59 minutes give 23 hours, and exactly 24 hours give 1 day.
  const std::vector<std::pair<int64_t, QString>> ago = {
      {0, QStringLiteral("未知")},
      {ms - 59'000, QStringLiteral("刚刚")},
      {ms + 5'000, QStringLiteral("刚刚")},
      {ms - 61 * 60'000, QStringLiteral("1 小时前")},
      {ms - (23 * 60 + 59) * 60'000LL, QStringLiteral("23 小时前")},
      {ms - 24 * 3'600'000LL, QStringLiteral("1 天前")},
  };
  for (const auto& [at, text] : ago) EXPECT_EQ(SessionsPageProbe::ago(at, t), text) << at;
  // The index counts from 0 and the shown number from 1, so index 2 without any label or platform
  // becomes device 3. In the next case a label of blanks counts as none and the platform supplies
  // the name.
  EXPECT_EQ(SessionsPageProbe::label(Json::object(), 2), QStringLiteral("未知设备 3"));
  EXPECT_EQ(SessionsPageProbe::label(Json{{"label", "   "}, {"platform", "android"}}, 0),
            QStringLiteral("Android 手机"));
  EXPECT_EQ(SessionsPageProbe::platformIcon(Json::object()), QStringLiteral("devices_outlined"));
}

TEST_F(AccountTest, RecoveryCodes) {
  // A failed status request shows its error and no claim that no codes exist.
  service.script("GET", "/v1/recovery/status", FakeReply::json(400, R"({"error":"出错了"})"));
  auto show = [this] { showRecoveryCodesDialog(win, store->config.cloudToken); };
  show();
  RecoveryCodesDialog* d = nullptr;
  ASSERT_TRUE(
      spinUntil([&] { return (d = win->findChild<RecoveryCodesDialog*>()) && !d->loading(); }));
  EXPECT_EQ(errorText(d), QStringLiteral("出错了"));
  EXPECT_FALSE(d->findChild<QLabel*>("recoveryCount")->isVisible());
  DialogHost::close(topDialog(win));
  // The same search is used for the second dialog, so the first must be gone or d would point at
  // it again.
  ASSERT_TRUE(spinUntil([&] { return !win->findChild<RecoveryCodesDialog*>(); }));

  FakeReply slow = FakeReply::json(200, R"({"codes":["AAAA-1111","BBBB-2222"]})");
  // The delay keeps the dialog busy long enough for the checks on closing to run before the codes
  // arrive.
  slow.headDelayMs = 300;
  service.script("POST", "/v1/recovery/issue", slow);
  show();
  ASSERT_TRUE(
      spinUntil([&] { return (d = win->findChild<RecoveryCodesDialog*>()) && !d->loading(); }));
  EXPECT_EQ(d->findChild<QLabel*>("recoveryCount")->text(),
            QStringLiteral("还没有生成过恢复码。现在生成，忘记密码时才有退路。"));
  topDialog(win)->findChild<QPushButton*>("recoveryGenerate")->click();
  ASSERT_TRUE(clickInDialog(win, QStringLiteral("生成")));
  ASSERT_TRUE(spinUntil([&] { return d->busy(); }));
  // Closing now would lose the new batch: neither "关闭" nor Esc closes it.
  QWidget* frame = topDialog(win);
  EXPECT_FALSE(frame->findChild<QPushButton*>("recoveryClose")->isEnabled());
  QTest::keyClick(frame->parentWidget(), Qt::Key_Escape);
  // Escape has been sent by now. That d can still be read and then shows the codes proves that the
  // dialog stayed open.
  ASSERT_TRUE(spinUntil([&] { return !d->busy(); }));
  EXPECT_EQ(d->codes(), QStringList({"AAAA-1111", "BBBB-2222"}));
  EXPECT_EQ(d->findChild<QLabel*>("recoveryCodes")->text(), QStringLiteral("AAAA-1111\nBBBB-2222"));
  EXPECT_EQ(frame->findChild<QPushButton*>("recoveryGenerate")->text(), QStringLiteral("重新生成"));
}

// A batch of 100,000 codes laid out in the one label froze the dialog for seconds: the
// first kMaxRecoveryCodes are shown.
TEST_F(AccountTest, AHundredThousandRecoveryCodesShowTheFirstWithinTheBound) {
  std::string body = R"({"codes":["AAAA-0000")";
  // With the first code this makes 100,000. Adding 100,000 to i gives every further code six
  // digits, from 100001 to 199999, so all of them are distinct.
  for (int i = 1; i < 100'000; ++i) body += ",\"" + std::to_string(100'000 + i) + "\"";
  body += "]}";
  ASSERT_LT(qint64(body.size()), CloudApi::kMaxAnswerBytes);
  service.script("POST", "/v1/recovery/issue",
                 FakeReply::json(200, QByteArray::fromStdString(body)));
  showRecoveryCodesDialog(win, store->config.cloudToken);
  RecoveryCodesDialog* d = nullptr;
  ASSERT_TRUE(
      spinUntil([&] { return (d = win->findChild<RecoveryCodesDialog*>()) && !d->loading(); }));
  topDialog(win)->findChild<QPushButton*>("recoveryGenerate")->click();
  ASSERT_TRUE(clickInDialog(win, QStringLiteral("生成")));
  // Both parts are needed: not being busy is also true before the request starts, and the codes
  // are filled only by its answer. The longer limit allows for the size of the answer.
  ASSERT_TRUE(spinUntil([&] { return !d->busy() && !d->codes().isEmpty(); }, 20000));
  ASSERT_EQ(d->codes().size(), kMaxRecoveryCodes);
  EXPECT_EQ(d->codes().front(), QStringLiteral("AAAA-0000"));
  // Codes are joined by line breaks, so n shown codes have n - 1 breaks between them.
  EXPECT_EQ(d->findChild<QLabel*>("recoveryCodes")->text().count(u'\n'), kMaxRecoveryCodes - 1);
}

// While an upload runs nothing in the dialog can be pressed or edited: the avatar shows its
// spinner and "保存" a spinner in place of its text.
TEST_F(AccountTest, EveryActionOfTheProfileDialogIsDisabledWhileItIsBusy) {
  fixtureConfig(*store).dataOwnerId.clear();  // the claim card shows with its button
  addDay("2026-03-11", "", 50);
  save();
  fixtureConfig(*store).statusMode = 2;  // the preset chips and the status text show
  picked = tmp.filePath("me.png");
  {
    QFile f(*picked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test_pictures::encode(test_pictures::quadrants(), "png"));
  }
  // A held request gets no answer until the test releases it, so the dialog stays busy for as long
  // as the checks need.
  service.script("POST", "/v1/avatar", FakeReply::ofKind(FakeReply::Kind::Held));
  ProfileDialog* d = openProfile();
  ASSERT_TRUE(d);
  QWidget* frame = topDialog(win);
  // Collects every visible widget that can be pressed or edited, also those outside the dialog's
  // content, such as buttons of the frame. It is called anew while the dialog is busy, so a
  // control that appears only then is checked as well.
  auto actions = [&] {
    QList<QWidget*> out;
    for (QWidget* w : frame->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(frame)) continue;
      if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
          qobject_cast<QPlainTextEdit*>(w) || w->objectName() == QStringLiteral("avatarButton"))
        out << w;
    }
    return out;
  };
  const QList<QWidget*> before = actions();
  // Makes sure that the list really holds the controls that matter. The all_of below would also
  // succeed on an empty list.
  for (const char* name : {"signOut", "saveProfile", "statusMode0", "claimButton", "avatarButton"})
    EXPECT_TRUE(std::ranges::any_of(before, [&](QWidget* w) { return w->objectName() == name; }))
        << name;
  ASSERT_TRUE(std::ranges::all_of(before, [](QWidget* w) { return w->isEnabled(); }));

  QTest::mouseClick(d->findChild<QWidget*>("avatarButton"), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return !service.requestsTo("/v1/avatar").isEmpty(); }));
  ASSERT_TRUE(d->busy());
  for (QWidget* w : actions()) {
    EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className() << " "
                                 << w->objectName().toStdString() << " "
                                 << w->accessibleName().toStdString();
  }
  EXPECT_TRUE(d->findChild<QWidget*>("avatarBusy")->isVisible());
  EXPECT_TRUE(d->findChild<AppButton*>("saveProfile")->isBusy());

  // The connection is closed without an answer, so the upload fails. A failure must also end the
  // busy state and enable the same controls again.
  service.http().closeHeld();
  ASSERT_TRUE(spinUntil([&] { return !d->busy(); }));
  EXPECT_TRUE(std::ranges::all_of(before, [](QWidget* w) { return w->isEnabled(); }));
}

// The opened dialog shows the parts its account and status mode call for, and a change of
// mode shows or hides the presets while it is open.
TEST_F(AccountTest, TheOpenedProfileDialogShowsThePartsItsAccountCallsFor) {
  fixtureConfig(*store).statusMode = 1;
  // Without an email the dialog has to offer to bind one, which is why bindEmail is among the
  // parts expected below.
  fixtureConfig(*store).cloudEmail.clear();
  save();
  ProfileDialog* d = openProfile();
  ASSERT_TRUE(d);
  auto shown = [&](const char* name) {
    // A part that was never created and one that is merely hidden both count as not shown.
    QWidget* w = d->findChild<QWidget*>(QString::fromLatin1(name));
    return w && w->isVisible();
  };
  for (const char* name : {"avatarButton", "copyId", "emailText", "bindEmail", "statusMode0",
                           "statusHelp", "signOut", "deleteAccount", "saveProfile"})
    EXPECT_TRUE(shown(name)) << name;
  for (const char* name : {"avatarBusy", "bioNote", "statusTextField"})
    EXPECT_FALSE(shown(name)) << name;

  QTest::mouseClick(d->findChild<QWidget*>("statusMode2"), Qt::LeftButton);
  EXPECT_TRUE(shown("statusTextField"));
  QTest::mouseClick(d->findChild<QWidget*>("statusMode1"), Qt::LeftButton);
  EXPECT_FALSE(shown("statusTextField"));
}

// The claim is offered for days without an owner, to a signed-in account, while the folder
// has no owner yet.
TEST_F(AccountTest, TheClaimCardOffersOwnerlessDaysOnlyToAnAccountOfAFolderWithoutOwner) {
  addDay("2026-03-11", "", 50);
  save();
  // Copied out because the loop overwrites cloudId, and the cases need the original value.
  const std::string signedInAs = fixtureConfig(*store).cloudId;
  ASSERT_FALSE(signedInAs.empty());
  ASSERT_GT(store->anonymousDayCount(), 0);
  struct Case {
    std::string owner, cloudId;
    bool offered;
  };
  // The unowned day is the same in all three cases; only owner and account vary. The offer needs
  // an empty owner and a signed-in account: the second case lacks the first, the third lacks the
  // second.
  for (const Case& k :
       {Case{"", signedInAs, true}, Case{signedInAs, signedInAs, false}, Case{"", "", false}}) {
    fixtureConfig(*store).dataOwnerId = k.owner;
    fixtureConfig(*store).cloudId = k.cloudId;
    // The card is built anew for each case, after the config has been set, and leaves the window
    // again at the end of the round.
    ClaimDataCard card(*store, false, win);
    EXPECT_EQ(card.offered(), k.offered) << k.owner << "/" << k.cloudId;
    EXPECT_EQ(!card.isHidden(), k.offered) << k.owner << "/" << k.cloudId;
    if (k.offered)
      EXPECT_EQ(card.findChild<QLabel*>("claimTitle")->text(),
                QStringLiteral("本机有 %1 天记录还未归属").arg(store->anonymousDayCount()));
  }
}

TEST_F(AccountTest, UnusableOrOversizedPictureShowsTheErrorAndUploadsNothing) {
  const QString text = tmp.filePath("notes.png");
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The name ends in .png but the content is plain text, so the refusal has to come from
    // decoding and not from the file's extension.
    f.write("just some text");
  }
  const QString huge = tmp.filePath("huge.jpg");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(avatar::kMaxFileBytes + 1));  // sparse: refused before it is read
  }
  ProfileDialog* d = openProfile();
  ASSERT_TRUE(d);
  for (const QString& file : {text, huge}) {
    SCOPED_TRACE(file.toStdString());
    picked = file;
    // Both files lead to the same message. If the first one stayed visible, the wait in the second
    // round would end at once without the second file having been looked at.
    d->findChild<QLabel*>("errorLine")->hide();
    QTest::mouseClick(d->findChild<QWidget*>("avatarButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !errorText(d).isEmpty(); }));
    EXPECT_EQ(errorText(d), QStringLiteral("图片无法解析，请换一张试试"));
    EXPECT_FALSE(d->busy());
  }
  EXPECT_TRUE(service.requestsTo("/v1/avatar").isEmpty());
}

TEST_F(AccountTest, APickedSidewaysPhotoArrivesUprightAndStaysPendingThroughTheOpeningRefresh) {
  using namespace test_pictures;
  // A phone photo stored sideways: orientation 6, quadrants red, green / blue, yellow.
  const QString photo = tmp.filePath("IMG_0001.JPG");
  {
    QFile f(photo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(withOrientation(encode(quadrants(), "jpeg"), 6));
  }
  picked = photo;
  // The opening refresh's account answer is held until the upload has been taken: it
  // tells of no picture under review, as it did when it was asked.
  service.script("GET", "/v1/me", FakeReply::ofKind(FakeReply::Kind::Held));
  ProfileDialog* d = openProfile();
  ASSERT_TRUE(d);
  // The refresh must have been asked before the upload starts; only then does its answer describe
  // the time before the new picture.
  ASSERT_TRUE(spinUntil([&] { return !service.requestsTo("/v1/me").isEmpty(); }));
  QTest::mouseClick(d->findChild<QWidget*>("avatarButton"), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return !currentSnackBarText(win).isEmpty(); }));
  EXPECT_EQ(currentSnackBarText(win), QStringLiteral("头像已提交，审核通过后展示给大家"));
  EXPECT_FALSE(d->busy());
  EXPECT_EQ(d->findChild<QLabel*>("avatarHint")->text(),
            QStringLiteral("新头像审核中，通过前大家看到的仍是当前头像"));

  const QByteArray& got = service.accountById(kId)->avatar;
  EXPECT_EQ(frameMarkers(got), std::vector<int>{0xC0});  // one baseline frame
  QImage upright;
  ASSERT_TRUE(upright.loadFromData(got, "JPEG"));
  ASSERT_EQ(upright.size(), QSize(256, 256));
  // Turned clockwise and cropped to the square: no grey margin at the edges.
  EXPECT_TRUE(near(upright.pixel(2, 2), kBlue));
  // In the stored picture red is top left, green top right, blue bottom left and yellow bottom
  // right. A clockwise quarter turn carries the bottom left to the top left and the top left to
  // the top right, hence blue and red above, yellow and green below.
  EXPECT_TRUE(near(upright.pixel(253, 2), kRed));
  EXPECT_TRUE(near(upright.pixel(2, 253), kYellow));
  EXPECT_TRUE(near(upright.pixel(253, 253), kGreen));

  // The held reply is sent as raw bytes, headers included. The length must equal the body's 42
  // bytes, or the client would wait for more or cut the JSON short.
  service.http().sendHeld(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 42\r\n\r\n"
      R"({"nickname":"Alice","av":0,"av_status":""})");
  service.http().closeHeld();
  // The old answer arrives and writes nothing (it would have cleared the flag at once).
  EXPECT_FALSE(spinUntil([&] { return !store->config.avatarPending; }, 500));
  EXPECT_TRUE(readJson(dir + "/config.json").value("avatar_pending", false));
}

// A login is stored whole or not at all: nothing of it is written before the claim
// question is answered, so a quit at the question (the last save, then the store goes)
// leaves no token behind without its account.
TEST_F(AccountTest, AQuitAtTheClaimQuestionStoresNoHalfLogin) {
  // The fixture starts signed in, so that login is ended first. The missing credential.enc
  // asserted below makes certain that a later one could only come from the new login.
  store->session().end(CloudSession::Ending::signedOut);
  fixtureConfig(*store).dataOwnerId.clear();
  addDay("2026-03-10", "", 10);
  save();
  ASSERT_FALSE(fileExists("credential.enc"));
  // The dialog's task is moved into a coroutine as its parameter, so the frame owns it and the
  // test can go on while the dialog is open.
  runDetached(
      [](QCoro::Task<bool> dialog) -> QCoro::Task<void> {
        co_await std::move(dialog);
      }(showAuthDialog(QPointer<QWidget>(win), *store, nullptr, false)),
      {});
  AuthDialog* d = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (d = win->findChild<AuthDialog*>()) != nullptr; }));
  d->accountField()->setText(QStringLiteral("alice"));
  service.accountById(kId)->password = "password1";  // the dialog asks for eight at least
  d->passwordField()->setText(QStringLiteral("password1"));
  d->submitButton()->click();
  // The claim question appears only once the service has accepted the login, so here the token has
  // been obtained but not yet stored.
  ASSERT_TRUE(spinUntil([&] { return button(topDialog(win), QStringLiteral("并入本账号")); }))
      << errorText(win).toStdString();

  save();
  // The question is still unanswered when the store goes, as it would be on a quit. The reopened
  // store shows what reached the disk.
  store.reset();
  EXPECT_FALSE(fileExists("credential.enc"));
  store = open();
  EXPECT_TRUE(store->config.cloudToken.empty());
  EXPECT_FALSE(store->config.cloudEnabled);
}

TEST_F(AccountTest, ClaimCardMovesUnownedDaysAndStartsOneBackfillWithThem) {
  fixtureConfig(*store).dataOwnerId.clear();
  addDay("2026-03-10", "", 10);
  addDay("2026-03-11", "", 20);
  addDay("2026-03-12", "", 30);
  // The account already has a day of its own on 12 March, so the claim has to merge two records of
  // one date.
  addDay("2026-03-12", kId, 5);
  save();

  CloudSync sync;
  const CloudBookkeeping& book = sync.book();
  int startups = 0;
  // Plays the part of the shell, which starts a cloud run whenever the store reports a change. The
  // counter shows how many changes the claim raised.
  QObject::connect(&store->revision, &ChangeCounter::changed, [&] {
    ++startups;
    CloudSync::detach(sync.cloudStartup(*store));
  });

  ClaimDataCard card(*store, false, win);
  card.show();
  ASSERT_TRUE(card.isVisible());
  // Four records were added, but the one owned by the account is not counted, which leaves three.
  EXPECT_EQ(card.findChild<QLabel*>("claimTitle")->text(),
            QStringLiteral("本机有 3 天记录还未归属"));
  card.findChild<QPushButton*>("claimButton")->click();
  ASSERT_TRUE(clickInDialog(win, QStringLiteral("暂不并入")));
  // Lets the event loop run after the refusal, so that a claim made by mistake would have time to
  // show in the count.
  QTest::qWait(30);
  EXPECT_EQ(store->anonymousDayCount(), 3);

  card.findChild<QPushButton*>("claimButton")->click();
  ASSERT_TRUE(clickInDialog(win, QStringLiteral("并入本账号")));
  // The report goes out before the run is over, so both are awaited; otherwise the counts below
  // could be read while requests are still to come.
  ASSERT_TRUE(spinUntil(
      [&] { return !service.requestsTo("/v1/report").isEmpty() && !book.cloudStartupRunning; }));
  // Three days move but only one change is raised, so a single run with one pull and one report
  // uploads them all.
  EXPECT_EQ(startups, 1);
  EXPECT_EQ(currentSnackBarText(win), QStringLiteral("已并入 3 天，稍后自动上传到云端。"));
  EXPECT_FALSE(card.isVisible());
  EXPECT_EQ(store->config.dataOwnerId, kId);
  EXPECT_EQ(service.requestsTo("/v1/sync").size(), 1);
  const auto batches = service.requestsTo("/v1/report");
  ASSERT_EQ(batches.size(), 1);
  std::set<std::string> dates;
  for (const Json& day : FakeCloudService::bodyOf(batches[0]).value("days", Json::array()))
    dates.insert(day.value("date", ""));
  EXPECT_EQ(dates, (std::set<std::string>{"2026-03-10", "2026-03-11", "2026-03-12"}));
  // The anonymous 30 cm and the account's 5 cm of one date reach the service as one day.
  const auto* merged = service.day(kId, "2026-03-12", store->config.deviceId);
  ASSERT_NE(merged, nullptr) << "the service stored no merged day";
  EXPECT_DOUBLE_EQ(merged->record.value("cm", 0.0), 35.0);
}

TEST_F(AccountTest, AClaimDuringARunningStartupGetsAFollowUpRun) {
  fixtureConfig(*store).dataOwnerId.clear();
  fixtureConfig(*store).deviceId = "dev-me";
  addDay("2026-03-10", "", 10);
  save();
  CloudSync sync;
  const CloudBookkeeping& book = sync.book();
  FakeReply slowPull = FakeReply::json(200, R"({"days":[],"server_time":2000})");
  // The 300 ms keep the first run waiting in its pull while the claim is made.
  slowPull.headDelayMs = 300;
  service.script("GET", "/v1/sync", slowPull);
  CloudSync::detach(sync.cloudStartup(*store));
  ASSERT_TRUE(spinUntil([&] { return book.cloudStartupRunning; }));
  // The claim lands while the pull is under way; its start-up request is dropped.
  store->claimAnonymousDays(kId);
  fixtureConfig(*store).dataOwnerId = kId;
  store->revision.raise();
  // The first run is still going, so this call starts no second one beside it. The claimed day can
  // only go out if the running one notes the request and is followed by another run.
  CloudSync::detach(sync.cloudStartup(*store));
  ASSERT_TRUE(spinUntil([&] { return !book.cloudStartupRunning; }));
  // Dates are gathered from all reports, because it does not matter here which of them carried the
  // claimed day.
  std::set<std::string> dates;
  for (const RecordedRequest& r : service.requestsTo("/v1/report"))
    for (const Json& day : FakeCloudService::bodyOf(r).value("days", Json::array()))
      dates.insert(day.value("date", ""));
  EXPECT_TRUE(dates.count("2026-03-10"));
  // One pull belongs to the first run and one to the follow-up. A single pull would mean that the
  // request made during the run was lost.
  EXPECT_EQ(service.requestsTo("/v1/sync").size(), 2);
}

}  // namespace
