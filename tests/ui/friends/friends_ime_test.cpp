// The friends page in the running application and the input method: the message field sits
// on a page, so the page turns the input method on while it is on screen and off when the
// section is left or the window is hidden or minimised.
#include <QTest>

#include "data/cloud.h"
#include "data/store.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/spin_until.h"
#include "support/ui_fixture.h"
#include "ui/app_root/app_root.h"
#include "ui/app_root/cloud_shell_hooks.h"
#include "ui/app_root/state_presenter.h"
#include "ui/cloud/friends_page.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/shell/account_card.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/shell/sidebar_button.h"
#include "ui/widgets/dialog_host.h"

namespace {

class FriendsIme : public UiStateTest {
 protected:
  void SetUp() override {
    UiStateTest::SetUp();
    ASSERT_TRUE(_cloud.start());
    _cloud.addAccount("ann", "pw", "ANNA-2345");
    installCloudShellHooks();
    writeConfig(doneConfig(R"("cloud_id": "ANNA-2345", "cloud_enabled": true)"));
    start();
    fixtureConfig(*_state->store()).cloudToken = _cloud.signIn("ANNA-2345");
    _shell = std::make_unique<AppShell>(shellArgsFor(*_state));
    _shell->resize(1100, 720);
    _shell->show();
    // The shell is the window here.
    _shell->setDialogs((new StatePresenter(*_state, _shell.get()))->guard());
    _shell->refresh();
  }
  void TearDown() override {
    _shell.reset();
    shellCloudHooks() = placeholderCloudHooks();
    CloudApi::resetEndpoint();
    UiStateTest::TearDown();
  }
  FriendsPage* friendsPage() const { return qobject_cast<FriendsPage*>(_shell->currentPage()); }
  void go(NavSection section) {
    QTest::mouseClick(
        section == NavSection::friends ? _shell->friendsButton() : _shell->navRow(section),
        Qt::LeftButton);
    QCoreApplication::processEvents();
  }

  FakeCloudService _cloud;
  std::unique_ptr<AppShell> _shell;
};

TEST_F(FriendsIme, OnWhileThePageIsShownOffWhenLeftOrTheWindowHides) {
  FakeEngineState& engine = scriptedEngine();
  ASSERT_TRUE(_shell->friendsButton()->isVisible()) << "the section is offered with the cloud on";
  engine.imeEnabled = 0;
  go(NavSection::friends);
  ASSERT_TRUE(friendsPage());
  EXPECT_EQ(engine.imeEnabled, 1) << "shown";

  // Hidden to the tray and minimised both reach the page as the window hiding.
  for (AppLifecycle away : {AppLifecycle::hidden, AppLifecycle::paused}) {
    _state->didChangeAppLifecycleState(away);
    EXPECT_EQ(engine.imeEnabled, 0) << int(away);
    _state->didChangeAppLifecycleState(AppLifecycle::resumed);
    EXPECT_EQ(engine.imeEnabled, 1) << int(away);
  }

  // The shell's refresh at every tick asks nothing more of the engine.
  const int calls = engine.imeCalls;
  for (int i = 0; i < 3; ++i) _shell->refresh();
  EXPECT_EQ(engine.imeCalls, calls);

  go(NavSection::overview);
  EXPECT_FALSE(friendsPage());
  EXPECT_EQ(engine.imeEnabled, 0) << "left";

  // Coming back while the window is hidden leaves it off until the window shows.
  _state->didChangeAppLifecycleState(AppLifecycle::hidden);
  go(NavSection::friends);
  ASSERT_TRUE(friendsPage());
  EXPECT_EQ(engine.imeEnabled, 0);
  _state->didChangeAppLifecycleState(AppLifecycle::resumed);
  EXPECT_EQ(engine.imeEnabled, 1);
}

// The page and a text dialog over it both want the input method: the dialog closing
// leaves it on for the page's chat input, and leaving the page then turns it off.
TEST_F(FriendsIme, ADialogClosingOverThePageLeavesItOn) {
  FakeEngineState& engine = scriptedEngine();
  go(NavSection::friends);
  ASSERT_TRUE(friendsPage());
  ASSERT_EQ(engine.imeEnabled, 1);

  QTest::mouseClick(_shell->accountCard(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return _shell->findChild<ProfileDialog*>() != nullptr; }));
  EXPECT_EQ(engine.imeEnabled, 1) << "the dialog open";
  const QList<QWidget*> open = DialogHost::openDialogs(_shell.get());
  ASSERT_FALSE(open.isEmpty());
  DialogHost::close(open.back());
  // The dialog's task ends a little after the dialog goes.
  ASSERT_TRUE(spinUntil([&] { return _state->engine()->imeClaims() == 1; }))
      << _state->engine()->imeClaims();
  ASSERT_TRUE(friendsPage());
  EXPECT_EQ(engine.imeEnabled, 1) << "the dialog closed, the page still shown";

  go(NavSection::overview);
  EXPECT_EQ(engine.imeEnabled, 0) << "the last claim released";
}

}  // namespace
