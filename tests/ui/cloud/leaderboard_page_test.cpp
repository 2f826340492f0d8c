// The leaderboard page against the fake service: anonymous browsing, the cache per date and
// board, late answers, the failure bodies, the own row and own-rank line, the cards it
// opens, turning the cloud on and the one-time question.
#include <QAbstractButton>
#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>

#include "board_fixture.h"
#include "data/cloud_session.h"
#include "leaderboard_view.h"
#include "support/cloud_probes.h"
#include "support/config_door.h"
#include "support/fake_dialogs.h"
#include "support/time_zone.h"
#include "ui/app_root/app_root.h"
#include "ui/cloud/leaderboard_page.h"
#include "ui/cloud/user_profile_card_view.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/shell/sidebar_button.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/round_icon_button.h"
#include "ui/widgets/visible_texts.h"

using namespace std::chrono;

namespace {

// Drives a real LeaderboardPage in a host window against the fake cloud service and judges it by
// what it shows and by the requests the service recorded. A test normally reports distances to the
// service, opens the page, acts on its buttons and settles before it reads anything, because each
// answer arrives through the event loop. The page, the store and the service share the test clock,
// so moving it ages cached answers without waiting. Two counters record the announcements that
// make the application save. The last fixture runs the same page inside the whole shell to follow
// the cloud switch through to disk.
class Leaderboard : public BoardTest {
 protected:
  void TearDown() override {
    // The host's layout has made the page a child of the host, so the pointer is dropped here and
    // not deleted.
    _page = nullptr;
    // The hooks live outside the fixture, so they are put back before the next test can meet hooks
    // left by this one.
    shellCloudHooks() = placeholderCloudHooks();
    BoardTest::TearDown();
  }
  // Wires the counters and the fake dialogs before the page is shown, so nothing announced while
  // it opens is missed. It returns once loading has ended, which means the first request has
  // already been counted when a test goes on.
  LeaderboardPage& open() {
    _page = new LeaderboardPage(store.get(), nullptr, _host.get());
    // The application settles a sign-in on the session's announcement.
    QObject::connect(&store->session(), &CloudSession::accountChanged, _page,
                     [this] { ++_accountChanges; });
    // Other configuration keys are ignored. The page is the context object, so the connection ends
    // with the page while the counter itself carries on across pages.
    QObject::connect(&store->configChanges, &ConfigChanges::changed, _page,
                     [this](std::string_view key) {
                       if (key == "cloud_enabled") ++_switchAnnounced;
                     });
    _page->setDialogs(_accountDialogs.guard());
    _host->layout()->addWidget(_page);
    _host->show();
    settle();
    return *_page;
  }
  // Loading is recognised by its text on the page. A timeout is a non-fatal failure, so the test
  // goes on and its later checks still report.
  void settle() {
    EXPECT_TRUE(spinUntil([this] { return !view().loading(); }));
  }
  // The view keeps just the page pointer and reads the widgets anew on each call, so one held in a
  // local stays current after clicks. It must not be used once its page is deleted.
  BoardView view() const { return BoardView(_page); }
  QList<RecordedRequest> boardRequests() const { return _cloud.requestsTo("/v1/leaderboard"); }
  QString dateOf(int back) const { return QString::fromStdString(dateKey(now - hours(24) * back)); }
  // The row is scrolled into view first, since a click at the centre of a row outside the viewport
  // would miss it. Item views take mouse input on the viewport, and visualRect is in viewport
  // coordinates.
  void clickRow(int row) {
    QListView* list = view().rankList();
    list->scrollTo(list->model()->index(row, 0));
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  }

  LeaderboardPage* _page = nullptr;
  FakeDialogs _accountDialogs;
  // The application saves and settles on either: the store announcing the cloud switch or
  // the session announcing the account.
  int _switchAnnounced = 0;
  int _accountChanges = 0;
  // A switch turned on through a sign-in could announce both ways and save twice, so tests compare
  // the sum with 1 instead of looking at one counter.
  int settles() const { return _switchAnnounced + _accountChanges; }
};

TEST_F(Leaderboard, AnonymousBrowsingAsksTodaysAllBoardWithoutAToken) {
  // Reported out of order on purpose: by distance the rows must read BOBB 1500, CATT 900, ANNA
  // 500. The android report counts too, as the board asked for is the one over all devices.
  report("ANNA-2345", 0, 500);
  report("BOBB-2345", 0, 1500);
  report("CATT-2345", 0, 900, "android");
  open();
  const BoardView page = view();

  ASSERT_EQ(boardRequests().size(), 1);
  const RecordedRequest r = boardRequests().front();
  EXPECT_EQ(r.query().queryItemValue("date"), dateOf(0));
  EXPECT_EQ(r.query().queryItemValue("board"), "all");
  // Browsing without an account must send no authorization header at all.
  EXPECT_TRUE(r.header("authorization").isEmpty());

  EXPECT_TRUE(page.listShown());
  ASSERT_EQ(page.rowCount(), 3);
  // Shown as a person reads it: the fallback name, the id under an empty bio.
  const QAbstractItemModel* m = page.rankList()->model();
  EXPECT_EQ(m->index(0, 0).data().toString(), "匿名用户");
  EXPECT_EQ(m->index(0, 0).data(Qt::ToolTipRole).toString(), "BOBB-2345");
  // Row 1 is CATT with 900, whose tooltip is a bio, while row 0 has none and falls back to the id.
  EXPECT_EQ(m->index(1, 0).data(Qt::ToolTipRole).toString(), "每天都在动");
  EXPECT_TRUE(m->index(0, 0).data(Qt::AccessibleTextRole).toString().startsWith("第 1 名"));
  EXPECT_EQ(page.ownRowIndex(), -1);
  EXPECT_TRUE(page.bannerShown());
  EXPECT_EQ(page.dayLabel(), "今日 · 实时");
  EXPECT_EQ(page.subtitle(), "全球每日鼠标里程 · 前 200 名 · 约每 5 分钟更新");
  EXPECT_EQ(page.bottomText(), "登录后即可上榜并追踪自己的名次（左下角头像处登录）");
  // Today is the newest day, so there is nothing to step forward to.
  EXPECT_FALSE(page.newerButton()->isEnabled());
  EXPECT_NE(page.refreshButton(), nullptr) << "no button read as 刷新";
}

TEST_F(Leaderboard, PastDaysComeFromTheCacheTodayFor30SecondsAndRefreshAlwaysAsks) {
  open();
  const BoardView page = view();
  ASSERT_EQ(boardRequests().size(), 1);

  // The fetch for a day not seen yet is the second request. Going back to today and then to
  // yesterday again must be answered from the cache, which leaves the count at 2.
  page.olderButton()->click();
  settle();
  ASSERT_EQ(boardRequests().size(), 2);
  EXPECT_EQ(boardRequests().back().query().queryItemValue("date"), dateOf(1));
  EXPECT_EQ(page.dayLabel(), "昨天");
  page.newerButton()->click();
  settle();
  page.olderButton()->click();
  settle();
  EXPECT_EQ(boardRequests().size(), 2) << "today within 30 s and yesterday again ask nothing";

  // One second past the 30 that today's answer is kept for. Only the test clock moves, so no real
  // time is spent.
  now += seconds(31);
  page.newerButton()->click();
  settle();
  EXPECT_EQ(boardRequests().size(), 3) << "today after 30 s asks again";
  page.olderButton()->click();
  settle();
  EXPECT_EQ(boardRequests().size(), 3) << "a past day is kept for the page's life";

  // Yesterday is in the cache and would not be fetched by navigation, so the fourth request can
  // come only from the button.
  page.refreshButton()->click();
  settle();
  EXPECT_EQ(boardRequests().size(), 4);
  EXPECT_EQ(boardRequests().back().query().queryItemValue("date"), dateOf(1));

  // The six days before today and no further.
  for (int i = 0; i < 8; ++i) {
    page.olderButton()->click();
    settle();
  }
  EXPECT_EQ(page.dayLabel(), "5月9日");
  EXPECT_FALSE(page.olderButton()->isEnabled());
  EXPECT_EQ(boardRequests().size(), 9);

  // Boards are cached apart from each other.
  page.boardChip("电脑端")->click();
  settle();
  EXPECT_EQ(boardRequests().back().query().queryItemValue("board"), "pc");
  EXPECT_EQ(page.subtitle(), "电脑端里程 · 鼠标操作 · 前 200 名 · 约每 5 分钟更新");
  page.boardChip("总榜")->click();
  settle();
  EXPECT_EQ(boardRequests().size(), 10);
  EXPECT_TRUE(page.boardChip("总榜")->isChecked());
  EXPECT_FALSE(page.boardChip("电脑端")->isChecked());
}

TEST_F(Leaderboard, ALateAnswerForAnEarlierChoiceIsCachedButNotShown) {
  report("ANNA-2345", 0, 500);
  report("BOBB-2345", 1, 700);
  Json slowToday = Json::object();
  slowToday["top"] = Json::array({Json::object({{"id", "ANNA-2345"}, {"cm", 500.0}})});
  FakeReply slow = FakeReply::json(200, QByteArray::fromStdString(slowToday.dump()));
  // Holds today's answer back for 400 ms, long enough for the test to move to yesterday and have
  // that answered first.
  slow.headDelayMs = 400;
  _cloud.script("GET", "/v1/leaderboard", slow);

  // Built by hand because open() settles, and settling would wait for the very answer that has to
  // be late here.
  _page = new LeaderboardPage(store.get(), nullptr, _host.get());
  _host->layout()->addWidget(_page);
  _host->show();
  ASSERT_TRUE(spinUntil([&] { return boardRequests().size() == 1; }));
  view().olderButton()->click();  // yesterday, while today's answer is on its way
  settle();
  ASSERT_EQ(view().rowCount(), 1);
  EXPECT_EQ(view().rowTip(0), "BOBB-2345");
  // Both replies have left the service by now. The short wait after it gives the page time to read
  // the late one, otherwise the checks below could pass before it arrived.
  ASSERT_TRUE(spinUntil([&] { return _cloud.http().answeredMs().size() >= 2; }));
  QTest::qWait(50);
  ASSERT_EQ(view().rowCount(), 1);
  // Both days have exactly one row, so the row count cannot tell them apart and the id in the
  // tooltip has to.
  EXPECT_EQ(view().rowTip(0), "BOBB-2345") << "the late answer replaced the rows shown";

  view().newerButton()->click();
  settle();
  // Today is shown with no third request, so the rows that follow can come only from the answer
  // that was late.
  EXPECT_EQ(boardRequests().size(), 2) << "the late answer was cached";
  ASSERT_EQ(view().rowCount(), 1);
  EXPECT_EQ(view().rowTip(0), "ANNA-2345");
}

TEST_F(Leaderboard, FailuresShowTheirBodyAndRetryAsksAgain) {
  signIn();
  struct Case {
    int status;
    const char* title;
    bool byEnter;  // the retry focused and Enter pressed, else clicked
  };
  for (const Case c : {Case{503, "云端服务尚未开通", false}, Case{500, "榜单加载失败", true}}) {
    SCOPED_TRACE(c.status);
    // The scripted reply serves the first request. The retry then reaches the service's normal
    // answer, an empty board, which is why the empty-day text is expected at the end.
    _cloud.script("GET", "/v1/leaderboard", FakeReply::json(c.status, "{}"));
    open();
    const BoardView page = view();
    ASSERT_NE(page.retryButton(), nullptr) << "no error body";
    const QString title = QString::fromUtf8(c.title);
    EXPECT_TRUE(page.texts().contains(title));
    const QString text = textAfter(page.texts(), title);
    // If the explanation under the title were missing, the next text read would be the retry
    // button's own label, so that is ruled out along with an empty string.
    EXPECT_FALSE(text.isEmpty() || text == "重试") << "the error has no text";
    // Without an answer the rank is unknown, so the signed-in user sees a dash and not the line
    // for having no distance.
    EXPECT_EQ(page.bottomText(), "我的名次：—");
    const int before = boardRequests().size();
    if (c.byEnter) {
      page.retryButton()->setFocus();
      // Enter has to work on the focused button as a click does, and each way must send exactly
      // one request.
      QTest::keyClick(page.retryButton(), Qt::Key_Enter);
    } else {
      page.retryButton()->click();
    }
    settle();
    EXPECT_EQ(boardRequests().size(), before + 1);
    EXPECT_EQ(page.retryButton(), nullptr);
    EXPECT_TRUE(page.texts().contains("今日还没有人上榜"));
    // The next case needs a page with an empty cache, or today's good answer would be reused and
    // the scripted failure never met.
    delete _page;
  }
}

TEST_F(Leaderboard, EmptyDaysNameTheDayFromTheRequestedDateKey) {
  open();
  const BoardView page = view();
  EXPECT_FALSE(page.listShown());
  EXPECT_EQ(textAfter(page.texts(), "今日还没有人上榜"), "上报一次今日数据就能出现在榜单上。");
  // Two steps without settling in between, so the first day's answer may still be on its way. The
  // text must name the day finally chosen, the 13th, two days before the 15th.
  page.olderButton()->click();
  page.olderButton()->click();
  settle();
  EXPECT_EQ(textAfter(page.texts(), "5月13日还没有人上榜"), "这一天没有留下记录。");

  // Away from UTC+8 shortly after midnight there: the label still names the day asked for.
  ScopedTimeZone zone("America/Los_Angeles");
  // In Los Angeles this instant is 09:30 on the 14th, so counting back two days from the local
  // date would give the 12th. Counting from the UTC+8 date gives the 13th, for the key and the
  // label alike.
  now = sys_days{year{2024} / 5 / 14} + hours(16) + minutes(30);  // 00:30 on the 15th at UTC+8
  EXPECT_EQ(LeaderboardPageProbe::dateFor(*_page, 2), "2024-05-13");
  EXPECT_EQ(LeaderboardPageProbe::labelFor(*_page, 2), "5月13日");
}

TEST_F(Leaderboard, SignedInTheOwnRowAndOwnRankFollowTheBoard) {
  signIn();
  report("ANNA-2345", 0, 2500);
  report("BOBB-2345", 0, 1500, "android");
  open();
  const BoardView page = view();
  // Unlike anonymous browsing, a signed-in request carries the token, and the answer can then hold
  // the user's own standing.
  EXPECT_EQ(boardRequests().front().header("authorization"),
            "Bearer " + QByteArray::fromStdString(_token));
  EXPECT_FALSE(page.bannerShown());
  EXPECT_EQ(page.ownRowIndex(), 0);
  EXPECT_NE(page.ownRankButton(), nullptr);
  EXPECT_EQ(page.bottomText(),
            "今日 · 我的名次 第 1 名 " + QString::fromStdString(formatDistance(2500)));

  // ANNA reported no android distance, so this board has BOBB alone: no own row, and the bottom
  // line says which devices the board counts.
  page.boardChip("手机端")->click();
  settle();
  EXPECT_EQ(page.ownRowIndex(), -1);
  EXPECT_EQ(page.bottomText(), "本榜仅统计手机端数据，你今日暂无");
  page.olderButton()->click();
  page.boardChip("总榜")->click();
  settle();
  EXPECT_EQ(page.bottomText(), "本榜统计你所有设备的合计，你今日暂无");

  // Ranks past the list's 200 rows.
  for (const auto& [rank, text] : {std::pair{200, "第 200 名"}, std::pair{201, "200+"}}) {
    _cloud.script(
        "GET", "/v1/leaderboard",
        FakeReply::json(
            200,
            QByteArray::fromStdString(
                Json({{"top", Json::array()}, {"me", {{"rank", rank}, {"cm", 10.0}}}}).dump())));
    page.refreshButton()->click();
    settle();
    EXPECT_TRUE(page.bottomText().contains(QString::fromUtf8(text)))
        << page.bottomText().toStdString();
  }

  // A rebuild on every tick keeps the list as it is.
  QSignalSpy builds(page.rankList()->model(), &QAbstractItemModel::modelReset);
  for (int i = 0; i < 5; ++i) _page->refresh();
  EXPECT_EQ(builds.count(), 0);
}

// Signed in as A, then as B: the own line and every day already seen are B's, asked for
// once with B's login, and A's kept answers never show for B.
TEST_F(Leaderboard, AfterAnAccountChangeTheOwnLineAndTheCachedDaysAreTheNewAccounts) {
  signIn();
  report("ANNA-2345", 0, 2500);
  report("ANNA-2345", 1, 700);
  report("BOBB-2345", 0, 1500);
  report("BOBB-2345", 1, 900);
  open();
  const BoardView page = view();
  page.olderButton()->click();
  settle();
  EXPECT_EQ(page.bottomText(),
            "昨天 · 我的名次 第 2 名 " + QString::fromStdString(formatDistance(700)));
  // Two so far, one for each day. The change of account adds one for the day on screen, and
  // stepping to today adds the other.
  const int asked = boardRequests().size();

  // The service has to know BOBB's token before the session adopts it, because the page asks again
  // as soon as the account changes.
  const std::string bob = _cloud.signIn("BOBB-2345");
  CloudSession::Login login;
  login.token = bob;
  login.accountId = "BOBB-2345";
  login.nickname = "鲍勃";
  store->session().adopt(login, std::nullopt);
  settle();
  ASSERT_EQ(boardRequests().size(), asked + 1) << "one new request for the day shown";
  EXPECT_EQ(boardRequests().back().header("authorization"),
            "Bearer " + QByteArray::fromStdString(bob));
  // BOBB's 900 beats ANNA's 700 yesterday, so the rank turns from 2 to 1. Today it is 1500 against
  // 2500, so BOBB is second there.
  EXPECT_EQ(page.bottomText(),
            "昨天 · 我的名次 第 1 名 " + QString::fromStdString(formatDistance(900)));
  // Today, seen as A before, is asked again for B rather than taken from A's answer.
  page.newerButton()->click();
  settle();
  EXPECT_EQ(boardRequests().size(), asked + 2);
  EXPECT_EQ(page.bottomText(),
            "今日 · 我的名次 第 2 名 " + QString::fromStdString(formatDistance(1500)));
}

TEST_F(Leaderboard, ARowOpensItsCardWithoutATokenAndTheFriendRequestCarriesIt) {
  signIn();
  report("ANNA-2345", 0, 2500);
  report("CATT-2345", 0, 1500);
  open();
  const BoardView page = view();

  // Row 1 is CATT, 1500 against ANNA's 2500. The card's text is waited for next, since its button
  // is looked up after the profile has loaded.
  clickRow(1);
  ASSERT_EQ(dialogs().size(), 1);
  auto* card = dialogContent<UserProfileCardView>();
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(spinUntil([&] { return !visibleTexts(card).contains("正在加载资料…"); }));
  ASSERT_EQ(_cloud.requestsTo("/v1/user/CATT-2345").size(), 1);
  // The profile is fetched without a token even though the user is signed in. The friend request
  // further down is the call that needs one.
  EXPECT_TRUE(_cloud.requestsTo("/v1/user/CATT-2345").front().header("authorization").isEmpty());
  auto* request = card->findChild<AppButton*>("addFriendButton");
  ASSERT_NE(request, nullptr);
  request->click();
  ASSERT_TRUE(spinUntil([&] { return !request->isBusy(); }));
  const auto sent = _cloud.requestsTo("/v1/friends/request");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent.front().header("authorization"), "Bearer " + QByteArray::fromStdString(_token));
  EXPECT_EQ(FakeCloudService::bodyOf(sent.front())["id"], "CATT-2345");
  card->findChild<QAbstractButton*>("closeButton")->click();
  ASSERT_TRUE(spinUntil([&] { return dialogs().isEmpty(); }));

  // The own row and the own-rank line open the own card, which offers no request.
  clickRow(0);
  ASSERT_NE(dialogContent<UserProfileCardView>(), nullptr);
  EXPECT_EQ(dialogContent<UserProfileCardView>()->findChild<AppButton*>("addFriendButton"),
            nullptr);
  dialogContent<UserProfileCardView>()->findChild<QAbstractButton*>("closeButton")->click();
  ASSERT_TRUE(spinUntil([&] { return dialogs().isEmpty(); }));
  page.ownRankButton()->click();
  ASSERT_NE(dialogContent<UserProfileCardView>(), nullptr);
  EXPECT_EQ(dialogContent<UserProfileCardView>()->findChild<AppButton*>("addFriendButton"),
            nullptr);
  // Still the one request sent from CATT's card, so opening the own card twice sent none.
  EXPECT_EQ(_cloud.requestsTo("/v1/friends/request").size(), 1);
}

TEST_F(Leaderboard, TurningTheCloudOnSignsInFirstWhenNeededAndAsksAgainWithTheToken) {
  int dialogsShown = 0;
  bool signInWorks = false;
  // Stands in for the sign-in dialog: false is a cancelled dialog, true comes after the session
  // has adopted the login. The handler reads signInWorks at each call, so the test can change the
  // outcome between clicks.
  _accountDialogs.onSignIn = [&](bool expired) -> QCoro::Task<bool> {
    OdrixStore* s = store.get();
    ++dialogsShown;
    EXPECT_FALSE(expired);
    if (!signInWorks) co_return false;
    CloudSession::Login login;
    login.token = _token = _cloud.signIn("ANNA-2345");
    login.accountId = "ANNA-2345";
    login.nickname = "anna";
    s->session().adopt(login, std::nullopt);
    co_return true;
  };
  open();
  const BoardView page = view();

  page.enableButton()->click();
  // Nothing is expected to change, so there is no condition to spin on, and a short wait gives a
  // wrong change time to show.
  QTest::qWait(20);
  EXPECT_EQ(dialogsShown, 1);
  EXPECT_FALSE(store->config.cloudEnabled) << "a cancelled sign-in changes nothing";
  EXPECT_EQ(settles(), 0);

  signInWorks = true;
  // Set so that the later check proves something: turning the cloud on must clear an earlier
  // dismissal.
  fixtureConfig(*store).cloudPromptDismissed = true;
  page.enableButton()->click();
  // Today's anonymous answer is already cached, yet a second request must go out, because that
  // answer cannot hold the user's own standing.
  ASSERT_TRUE(spinUntil([&] { return boardRequests().size() == 2 && !page.loading(); }));
  EXPECT_TRUE(store->config.cloudEnabled);
  EXPECT_FALSE(store->config.cloudPromptDismissed);
  // The sign-in and the switch together may make only one announcement, or the application would
  // save twice.
  EXPECT_EQ(settles(), 1) << "the configuration is saved once";
  EXPECT_EQ(boardRequests().back().header("authorization"),
            "Bearer " + QByteArray::fromStdString(_token));
  EXPECT_EQ(page.bottomText(), "本榜统计你所有设备的合计，你今日暂无")
      << "the fresh answer carries the own standing";
  EXPECT_FALSE(page.bannerShown());
}

TEST_F(Leaderboard, TurningTheCloudOnWhenSignedInSavesOnce) {
  // Signed in with the cloud off, so the button has just the switch to turn. The dialog handler
  // would answer false, and a needless question would therefore leave the cloud off.
  signIn(false);
  int dialogsShown = 0;
  _accountDialogs.onSignIn = [&](bool) -> QCoro::Task<bool> {
    ++dialogsShown;
    co_return false;
  };
  open();
  const BoardView page = view();

  page.enableButton()->click();
  ASSERT_TRUE(spinUntil([&] { return boardRequests().size() == 2 && !page.loading(); }));
  EXPECT_EQ(dialogsShown, 0) << "signed in already";
  EXPECT_TRUE(store->config.cloudEnabled);
  EXPECT_EQ(settles(), 1) << "the configuration is saved once";
}

TEST_F(Leaderboard, TheOneTimeQuestionAfterTheFirstFrame) {
  struct Case {
    const char* name;
    bool clickOn;  // else tap outside
  };
  for (const Case c : {Case{"tap outside", false}, Case{"开启云功能", true}}) {
    SCOPED_TRACE(c.name);
    signIn(/*cloudOn=*/false);
    fixtureConfig(*store).cloudPromptDismissed = false;
    open();
    const BoardView page = view();
    // The question comes after the first frame, so it can be absent when open() returns and has to
    // be waited for.
    ASSERT_TRUE(spinUntil([&] { return dialogs().size() == 1; }));
    auto* dialog = qobject_cast<SafeAlertDialog*>(dialogs().front());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "参与排行榜？");
    if (c.clickOn) {
      for (QWidget* a : dialog->actions())
        if (auto* b = qobject_cast<QAbstractButton*>(a); b && b->text() == "开启云功能") b->click();
    } else {
      // The dialog's parent covers the area around it, and the point near its corner lies outside
      // the dialog.
      QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    }
    // Closing the dialog, changing the configuration and loading the board can end at different
    // moments, so all three are awaited before any is checked.
    ASSERT_TRUE(spinUntil([&] {
      return dialogs().isEmpty() && !page.loading() &&
             (c.clickOn ? store->config.cloudEnabled : store->config.cloudPromptDismissed);
    }));
    EXPECT_EQ(store->config.cloudPromptDismissed, !c.clickOn);
    EXPECT_EQ(store->config.cloudEnabled, c.clickOn);
    EXPECT_EQ(page.bannerShown(), !c.clickOn);
    delete _page;
    // Not asked again while dismissed or on.
    LeaderboardPage& again = open();
    // Gives a second question time to appear, as it would come only after the new page's first
    // frame.
    QTest::qWait(30);
    EXPECT_TRUE(dialogs().isEmpty());
    (void)again;
    delete _page;
    // Back to the defaults, so the next case does not start from this one's switch or dismissal.
    fixtureConfig(*store) = AppConfig{};
  }
}

// ---- in the running application ----

class LeaderboardInTheApp : public UiStateTest {
 protected:
  void TearDown() override {
    // The shell was built on the application state, so it goes before the base class takes the
    // state down.
    _shell.reset();
    CloudApi::resetEndpoint();
    UiStateTest::TearDown();
  }
  FakeCloudService _cloud;
  std::unique_ptr<AppShell> _shell;
};

TEST_F(LeaderboardInTheApp, EnablingTheCloudStoresTheSwitchAndAPullFollows) {
  ASSERT_TRUE(_cloud.start());
  _cloud.addAccount("ann", "pw", "ANNA-2345");
  const std::string token = _cloud.signIn("ANNA-2345");
  // The question counts as dismissed already, so no dialog covers the page and the banner's button
  // is what turns the cloud on.
  writeConfig(doneConfig(R"("cloud_id": "ANNA-2345", "cloud_prompt_dismissed": true)"));
  NimbrelAppState& s = start();
  fixtureConfig(*s.store()).cloudToken = token;
  ShellArgs args = shellArgsFor(s);
  args.initialSection = NavSection::leaderboard;
  _shell = std::make_unique<AppShell>(args);
  // As the root does: the state's rebuild reaches the shell.
  QObject::connect(&s, &NimbrelAppState::rebuilt, _shell.get(), &AppShell::refresh);
  _shell->resize(1100, 720);
  _shell->show();
  auto* shown = qobject_cast<LeaderboardPage*>(_shell->currentPage());
  ASSERT_NE(shown, nullptr);
  const BoardView page(shown);
  ASSERT_TRUE(spinUntil([&] { return !page.loading(); }));
  EXPECT_EQ(page.bottomText(), "云功能未开启，在设置里打开「云功能」后即可上榜");
  // With the cloud off a stored login alone starts no sync, so the request seen after the click
  // must come from the switch.
  EXPECT_TRUE(_cloud.requestsTo("/v1/sync").isEmpty());

  page.enableButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !_cloud.requestsTo("/v1/sync").isEmpty(); }))
      << "no pull after the cloud was turned on";
  // The pull has to end and the pending saves be drained before config.json is read, or the file
  // could still hold the old switch.
  ASSERT_TRUE(spinUntil([&] { return !probe(s).cloudStartupRunning(); }));
  EXPECT_TRUE(s.store()->config.cloudEnabled);
  drainSaves();
  EXPECT_NE(_dir.read(QStringLiteral("config.json")).indexOf("\"cloud_enabled\": true"), -1);
  // Relies on the connection made above: the state's rebuild refreshes the shell, which then shows
  // the bell.
  EXPECT_TRUE(_shell->bellButton()->isVisibleTo(_shell.get()));
}

}  // namespace
