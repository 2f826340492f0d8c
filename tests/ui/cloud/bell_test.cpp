// The sidebar's bell in the running application against the fake service: the panel, its
// mark-read and the badge after it, and an expired login. The tests run in any order.
#include "board_fixture.h"
#include "data/store.h"
#include "support/config_door.h"
#include "support/manual_clock.h"
#include "ui/app_root/app_root.h"
#include "ui/app_root/cloud_shell_hooks.h"
#include "ui/app_root/state_presenter.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/shell/sidebar_button.h"

namespace {

class Bell : public UiStateTest {
 protected:
  void SetUp() override {
    UiStateTest::SetUp();
    ASSERT_TRUE(_cloud.start());
    _cloud.addAccount("ann", "pw", "ANNA-2345");
    _token = _cloud.signIn("ANNA-2345");
    _cloud.addNotification("ANNA-2345", "欢迎");
    _cloud.addNotification("ANNA-2345", "有人加你为好友", "friend");
    installCloudShellHooks();
    writeConfig(doneConfig(R"("cloud_id": "ANNA-2345", "cloud_enabled": true)"));
    start();
    fixtureConfig(*_state->store()).cloudToken = _token;
    _shell = std::make_unique<AppShell>(shellArgsFor(*_state));
    _shell->resize(1100, 720);
    // The snack bars stay until the test reads them: the expired login's prompt comes only
    // after a durable save, which a busy machine may take seconds over.
    setSnackBarDeadlines(_shell.get(), _snackClock.deadlines());
    _shell->show();
    // The shell is the window here.
    _shell->setDialogs((new StatePresenter(*_state, _shell.get()))->guard());
    ASSERT_TRUE(spinUntil([&] { return _shell->unreadNotices() == 2; }));
  }
  void TearDown() override {
    _shell.reset();
    shellCloudHooks() = placeholderCloudHooks();
    CloudApi::resetEndpoint();
    UiStateTest::TearDown();
  }
  QList<QWidget*> dialogs() { return DialogHost::openDialogs(_shell.get()); }

  FakeCloudService _cloud;
  std::string _token;
  ManualClock _snackClock;
  std::unique_ptr<AppShell> _shell;
};

TEST_F(Bell, AnExpiredLoginGivesOneSignInDialog) {
  _cloud.expire(_token);
  _shell->bellButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !dialogs().isEmpty(); }));
  QTest::qWait(100);
  EXPECT_EQ(dialogs().size(), 1);
  EXPECT_EQ(currentSnackBarText(_shell.get()), "登录已过期，请重新登录");
  EXPECT_TRUE(_cloud.requestsTo("/v1/notifications/read").isEmpty());
  // Closed before the state goes: the prompt must not outlive it.
  QTest::mouseClick(dialogs().front()->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_TRUE(spinUntil([&] { return !probe(*_state).reloginOpen(); }));
}

TEST_F(Bell, TheBellMarksTheFirstItemReadAndTheBadgeFallsToZero) {
  const int asked = _cloud.requestsTo("/v1/notifications").size();
  _shell->bellButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !dialogs().isEmpty(); }));
  EXPECT_EQ(_cloud.requestsTo("/v1/notifications").size(), asked + 1);
  ASSERT_TRUE(spinUntil([&] { return _cloud.requestsTo("/v1/notifications/read").size() == 1; }));
  // The newest first, as the service orders them: its id is the higher one.
  EXPECT_EQ(FakeCloudService::bodyOf(_cloud.requestsTo("/v1/notifications/read").front())["id"], 2);
  QTest::mouseClick(dialogs().front()->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_TRUE(spinUntil([&] { return _shell->unreadNotices() == 0; }))
      << "the badge did not follow the mark-read";
}

// Two quick clicks while the answer is slow: one request, one panel, one mark-read; once it
// has closed the bell opens a panel again.
TEST_F(Bell, TwoQuickClicksOpenOnePanel) {
  const int asked = _cloud.requestsTo("/v1/notifications").size();
  FakeReply slow = FakeReply::json(200, R"({"items":[{"id":2,"text":"有人加你为好友"}]})");
  slow.headDelayMs = 300;
  _cloud.script("GET", "/v1/notifications", slow);
  _shell->bellButton()->click();
  ASSERT_TRUE(
      spinUntil([&] { return _cloud.requestsTo("/v1/notifications").size() == asked + 1; }));
  _shell->bellButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !dialogs().isEmpty(); }));
  ASSERT_TRUE(spinUntil([&] { return _cloud.requestsTo("/v1/notifications/read").size() == 1; }));
  EXPECT_FALSE(spinUntil([&] { return dialogs().size() > 1; }, 300)) << "a second panel opened";
  EXPECT_EQ(_cloud.requestsTo("/v1/notifications").size(), asked + 1);
  EXPECT_EQ(_cloud.requestsTo("/v1/notifications/read").size(), 1);
  QTest::mouseClick(dialogs().front()->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
  // The panel has ended once the badge follows its mark-read.
  ASSERT_TRUE(spinUntil([&] { return _shell->unreadNotices() == 0; }));

  _shell->bellButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !dialogs().isEmpty(); })) << "the bell stayed shut";
  EXPECT_EQ(dialogs().size(), 1);
  QTest::mouseClick(dialogs().front()->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_TRUE(spinUntil([&] { return dialogs().isEmpty(); }));
}

}  // namespace
