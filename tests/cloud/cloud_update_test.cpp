// The update check: the version comparison, where the download button may lead, and the
// dialog as a person sees it over the main window, against the fake service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "data/cloud.h"
#include "data/json.h"
#include "support/clock_waits.h"
#include "support/fake_cloud_service.h"
#include "support/run_task.h"
#include "support/spin_until.h"
#include "support/ui_app.h"
#include "ui/app_root/cloud_shell_hooks.h"
#include "ui/cloud/update_checker.h"
#include "ui/open_external_link.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/widgets/dialog_host.h"

namespace {

// Qt needs a QApplication before the first QWidget is built, so the fixture and the hooks test
// call this ahead of anything else.
QApplication* app() { return ensureUiApp(); }

// Runs the event loop for about ms milliseconds. The tests use it where they expect nothing to
// happen, or in teardown, as there is no condition for spinUntil to watch. A round may take up to
// 10 ms of events and then a 5 ms wait, so the call can overrun a little.
void spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(5);
  }
}

TEST(UpdateVersion, NewerIsComparedPieceByPiece) {
  struct Case {
    const char* remote;
    bool newer;
  };
  const Case cases[] = {
      {"1.2.5", true},   {"1.2.10", true},  {"1.3", true},    {"2", true},
      {"1.2.4.1", true}, {" 1 . 3 ", true}, {"1.2.4", false}, {"1.2.4.0", false},
      {"1.2", false},    {"1.2.3", false},  {"0.9.9", false}, {"1.x.9", false},
      {"", false},       {"x", false},      {"1.2.x", false}, {"1.1.99", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.remote)), c.newer) << c.remote;
}

TEST(UpdateVersion, DownloadLeadsOnlyToTheServiceHost) {
  // An earlier test may have pointed CloudApi elsewhere. The expected addresses below are built
  // from the default base, which makes the table hold whatever the host is.
  CloudApi::resetEndpoint();
  const QString base = CloudApi::baseUrl();
  const QString host = QUrl(base).host();
  struct Case {
    QString url;
    // Empty when the address must be refused.
    std::optional<QString> address;
  };
  // A path with a leading slash is joined to the base, and a full https address passes when its
  // host is the service's, compared without regard to case. A leading slash alone is not enough:
  // //evil.example/d names another host, and browsers read the backslash form the same way. The
  // host must match as a whole, since a name that merely begins with it belongs to another domain.
  // Another scheme, a user name before the host or a bare word is refused too.
  const std::vector<Case> cases = {
      {"/download", base + "/download"},
      {"/dl/nimbrel-1.3.exe?from=app", base + "/dl/nimbrel-1.3.exe?from=app"},
      {"https://" + host + "/d", "https://" + host + "/d"},
      {"https://" + host.toUpper() + "/d", "https://" + host + "/d"},
      {"//evil.example/d", std::nullopt},
      {"/\\evil.example/d", std::nullopt},
      {"http://" + host + "/d", std::nullopt},
      {"https://evil.example/d", std::nullopt},
      {"https://" + host + ".evil.example/d", std::nullopt},
      {"https://user@" + host + "/d", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"mailto:a@" + host, std::nullopt},
      {"download", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    const auto got = updateDownloadAddress(c.url);
    // Must stop the test on a mismatch: the comparison below reads c.address, which may be empty.
    ASSERT_EQ(got.has_value(), c.address.has_value());
    if (got) {
      EXPECT_EQ(got->toString(), *c.address);
    }
  }
}

// Each test sets an answer with offer(), launches the check with start(), which does not wait, and
// then calls waitForDialog(). The check stays suspended while its dialog is open, so *done turns
// true after the dialog has closed or when none was needed.
class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_TRUE(service.start(3000, 3000, 3000));
    window = std::make_unique<QWidget>();
    window->resize(900, 640);
    window->show();
    // Stands in for the browser: it records the address and reports openerWorks, which a test can
    // turn false before clicking. It captures the fixture, so TearDown has to take it out again.
    setExternalLinkOpenerForTesting([this](const QUrl& u) {
      opened.append(u);
      return openerWorks;
    });
  }
  void TearDown() override {
    // A test may leave its dialog open with the check still waiting on it. Closing it and then
    // running events lets that check finish while the window and the service still exist.
    for (QWidget* d : DialogHost::openDialogs(window.get())) DialogHost::close(d);
    spin(20);
    setExternalLinkOpenerForTesting({});
    CloudApi::resetEndpoint();
  }

  // Starts the check; true when it has ended within ms.
  void start() {
    // A fresh flag for each start, shared with the coroutine. A check that ends late then writes
    // to its own flag, not to that of a newer one.
    done = std::make_shared<bool>(false);
    // The task and the flag are parameters, not captures, because a coroutine keeps its parameters
    // in its own frame, while captures die with the lambda when start() returns. The coroutine
    // runs at once, and dropping the returned Task does not cancel it.
    auto runner = [](QCoro::Task<void> t, std::shared_ptr<bool> d) -> QCoro::Task<void> {
      co_await std::move(t);
      *d = true;
    };
    (void)runner(checkForUpdate(window.get()), done);
  }
  // Looked up afresh on each call, so a closed dialog gives null and not a stale pointer.
  UpdateDialog* dialog() {
    for (QWidget* d : DialogHost::openDialogs(window.get()))
      if (auto* u = qobject_cast<UpdateDialog*>(d)) return u;
    return nullptr;
  }
  // Waits for the check to show its dialog or to end without one.
  UpdateDialog* waitForDialog() {
    // Also null when the ten seconds run out, which is why tests expecting no dialog check *done
    // as well.
    spinUntil([&] { return dialog() || *done; }, 10000);
    return dialog();
  }
  QString labelText(const char* name) {
    // No dialog, no label and an empty label all give an empty string. A test that must tell them
    // apart uses findChild itself.
    auto* l = dialog() ? dialog()->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return l ? l->text() : QString();
  }
  void offer(const jsonio::Json& v) { service.version = v; }

  FakeCloudService service;
  std::unique_ptr<QWidget> window;
  QList<QUrl> opened;
  bool openerWorks = true;
  std::shared_ptr<bool> done;
};

TEST_F(UpdateCheck, NoDialogUnlessANewerVersionWithAnAddressIsOffered) {
  // The first answer has a usable address but the running version. The others claim 2.0 with an
  // empty, missing or wrongly typed field, and the last is not an object at all. One field of the
  // wrong type spoils the whole offer, even the notes.
  const char* answers[] = {
      R"({"version":"1.2.4","url":"/download"})",
      R"({"version":"2.0","url":""})",
      R"({"version":"2.0"})",
      R"({"version":2.0,"url":"/download"})",
      R"({"version":"2.0","url":["/download"]})",
      R"({"version":"2.0","url":"/download","notes":5})",
      R"([1,2,3])",
  };
  for (const char* a : answers) {
    SCOPED_TRACE(a);
    offer(jsonio::Json::parse(a));
    start();
    EXPECT_EQ(waitForDialog(), nullptr);
    EXPECT_TRUE(*done);
  }
  // Nor when the service cannot be reached or fails: and nothing is said.
  service.script("GET", "/v1/version", FakeReply::json(500, R"({"error":"坏了"})"));
  start();
  EXPECT_EQ(waitForDialog(), nullptr);
  // A service that never answers: the check ends at the answer's time limit, on a clock.
  ManualClock clock;
  // Starts from the endpoint in use and changes the deadlines alone, so the request still reaches
  // the fake service.
  CloudApi::Endpoint e = CloudApi::endpoint();
  e.deadlines = clock.deadlines();
  ASSERT_TRUE(CloudApi::setEndpointForTesting(e));
  service.script("GET", "/v1/version", FakeReply::ofKind(FakeReply::Kind::Silent));
  // The rounds above have already asked this path, so the new request shows as a rise over this
  // count.
  const auto asked = service.requestsTo("/v1/version").size();
  start();
  // The order matters: the request has to arrive and its time limit has to be pending on the
  // manual clock before the clock moves. Time moved earlier would not count towards that limit.
  ASSERT_TRUE(spinUntil([&] { return service.requestsTo("/v1/version").size() > asked; }));
  ASSERT_TRUE(waitUntilDueIn(clock, std::chrono::milliseconds(e.headMs)));
  EXPECT_FALSE(*done);
  advanceAndSettle(clock, std::chrono::milliseconds(e.headMs));
  EXPECT_EQ(waitForDialog(), nullptr);
  EXPECT_TRUE(*done);
  EXPECT_TRUE(currentSnackBarText(window.get()).isEmpty());
  // The check sends no token.
  for (const RecordedRequest& r : service.requestsTo("/v1/version"))
    EXPECT_TRUE(r.header("authorization").isEmpty());
}

TEST_F(UpdateCheck, DialogShowsTheOfferAndPuttingItOffClosesIt) {
  // In a raw string the backslash and the n reach the JSON parser, which turns them into the one
  // line break the label must show.
  offer(jsonio::Json::parse(
      R"({"version":"1.2.5","url":"/download","notes":"修复了几个问题\n更省电"})"));
  start();
  UpdateDialog* d = waitForDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(labelText("updateTitle"), QStringLiteral("发现新版本 v1.2.5"));
  EXPECT_EQ(labelText("updateCurrent"), QStringLiteral("当前版本 v1.2.4"));
  EXPECT_EQ(labelText("updateNotes"), QStringLiteral("修复了几个问题\n更省电"));
  ASSERT_NE(d->laterButton(), nullptr);
  ASSERT_NE(d->downloadButton(), nullptr);
  EXPECT_EQ(d->downloadButton()->text(), QStringLiteral("去下载"));
  EXPECT_FALSE(*done);
  QTest::mouseClick(d->laterButton(), Qt::LeftButton);
  EXPECT_TRUE(spinUntil([&] { return *done; }));
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(UpdateCheck, EmptyNotesShowNoParagraphAndAClickOutsideCloses) {
  // Here force is the text "true", not the boolean, and it does not make the update forced.
  offer(jsonio::Json::parse(R"({"version":"1.3","url":"/download","force":"true"})"));
  start();
  UpdateDialog* d = waitForDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->force);
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("updateNotes")), nullptr);
  // The click goes to the dialog's parent, near its corner and so outside the dialog itself.
  QTest::mouseClick(d->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_TRUE(spinUntil([&] { return *done; }));
}

TEST_F(UpdateCheck, ForcedUpdateCannotBePutOff) {
  offer(jsonio::Json::parse(R"({"version":"1.3","url":"/download","force":true})"));
  start();
  UpdateDialog* d = waitForDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->laterButton(), nullptr);
  QTest::mouseClick(d->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
  QTest::keyClick(d->parentWidget(), Qt::Key_Escape);
  spin(50);
  // Comparing pointers shows that the same dialog stayed, not that a second one took its place.
  EXPECT_EQ(dialog(), d);
  EXPECT_FALSE(*done);
  // Going to the download page leaves it open too.
  QTest::mouseClick(d->downloadButton(), Qt::LeftButton);
  spin(20);
  EXPECT_EQ(dialog(), d);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].toString(), CloudApi::baseUrl() + "/download");
}

TEST_F(UpdateCheck, DownloadOpensTheServiceAddressOrSaysWhereToGo) {
  offer(jsonio::Json::parse(R"({"version":"1.3","url":"/get?os=win"})"));
  openerWorks = false;
  start();
  UpdateDialog* d = waitForDialog();
  ASSERT_NE(d, nullptr);
  QTest::mouseClick(d->downloadButton(), Qt::LeftButton);
  spin(20);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(currentSnackBarText(window.get()),
            QStringLiteral("无法打开浏览器，请手动访问 ") + CloudApi::baseUrl() + "/get?os=win");
  EXPECT_EQ(dialog(), d);
}

// Unlike an empty address, a refused one still brings up the dialog: the person learns of the new
// version but can only put it off.
TEST_F(UpdateCheck, AnAddressOffTheServiceGetsNoDownloadButton) {
  offer(jsonio::Json::parse(R"({"version":"1.3","url":"https://evil.example/setup.exe"})"));
  start();
  UpdateDialog* d = waitForDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->downloadButton(), nullptr);
  EXPECT_NE(d->laterButton(), nullptr);
  EXPECT_TRUE(opened.isEmpty());
}

// A forced offer whose address is refused says so and can be closed: the window stays usable.
TEST_F(UpdateCheck, AForcedUpdateWithARefusedAddressSaysSoAndCanBeClosed) {
  offer(jsonio::Json::parse(
      R"({"version":"1.3","url":"https://evil.example/setup.exe","force":true})"));
  start();
  UpdateDialog* d = waitForDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->downloadButton(), nullptr);
  EXPECT_EQ(labelText("updateRefused"),
            QStringLiteral("下载地址不在官网上，已拒绝打开。请到官网手动下载新版本。"));
  // With a usable address a forced offer has no such button. Here there is nothing to download, so
  // without it the dialog could not be left.
  ASSERT_NE(d->laterButton(), nullptr);
  QTest::mouseClick(d->laterButton(), Qt::LeftButton);
  EXPECT_TRUE(spinUntil([&] { return *done; }));
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_TRUE(opened.isEmpty());
}

// Notes of megabytes are cut before they are laid out; short notes are shown whole.
TEST_F(UpdateCheck, LongNotesAreCutBeforeTheyAreShown) {
  const std::string longNotes(900000, 'n');
  jsonio::Json v = {{"version", "1.3"}, {"url", "/download"}, {"notes", longNotes}};
  offer(v);
  start();
  ASSERT_NE(waitForDialog(), nullptr);
  const QString shown = labelText("updateNotes");
  // The two extra characters are the ellipsis marks added after the cut.
  EXPECT_EQ(shown.size(), kMaxShownNotes + 2);
  EXPECT_TRUE(shown.endsWith(QStringLiteral("……")));
  EXPECT_EQ(shownUpdateNotes(QStringLiteral("修复了若干问题")), QStringLiteral("修复了若干问题"));
  // A cut never splits a character from outside the basic plane.
  const QString astral = QString(kMaxShownNotes - 1, u'a') + QStringLiteral("😀😀");
  EXPECT_FALSE(shownUpdateNotes(astral).chopped(2).back().isHighSurrogate());
}

}  // namespace

namespace {

// Runs a task to its end and hands an exception from inside it on to the test, before the value is
// read.
template <typename T>
T await(QCoro::Task<T> task) {
  auto out = runTask(std::move(task));
  if (out.error) std::rethrow_exception(out.error);
  return *out.value;
}

// Zero and no value differ here: an answered request gives a number, while a failed one gives
// nullopt, so the caller can tell it from a count of zero. An unread count sent as the text "7" is
// read as 0, not 7.
TEST(CloudShellHooks, UnreadCountsComeFromTheServiceAndFailuresKeepTheCounter) {
  app();
  FakeCloudService service;
  ASSERT_TRUE(service.start(3000, 3000, 3000));
  service.addAccount("anna", "pw", "ANNA-2345");
  const QString token = QString::fromStdString(service.signIn("ANNA-2345"));
  service.addNotification("ANNA-2345", "欢迎");
  service.addNotification("ANNA-2345", "有人加你好友");
  installCloudShellHooks();
  ShellCloudHooks& h = shellCloudHooks();
  EXPECT_EQ(await(h.unreadNotifications(token)), std::optional<int>(2));
  EXPECT_EQ(await(h.unreadMessages(token)), std::optional<int>(0));
  service.script("GET", "/v1/messages/unread", FakeReply::json(200, R"({"unread":"7"})"));
  EXPECT_EQ(await(h.unreadMessages(token)), std::optional<int>(0));
  service.script("GET", "/v1/notifications", FakeReply::json(500, ""));
  EXPECT_EQ(await(h.unreadNotifications(token)), std::nullopt);
  // The hooks are shared by the whole process, so the placeholders go back before another test can
  // reach this service through them.
  shellCloudHooks() = placeholderCloudHooks();
  CloudApi::resetEndpoint();
}

}  // namespace
