// The friends page end to end against the fake service: its states, accepting a request,
// adding a friend, chatting, the cadence on the manual clock, a hidden window, leaving the
// page during a slow fetch, another account signing in, and answers of the wrong shape.
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "friends_page_fixture.h"
#include "support/cloud_probes.h"
#include "support/config_door.h"
#include "ui/cloud/chat_view.h"
#include "ui/cloud/friend_list.h"
#include "ui/cloud/friends_rows.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/segmented_selector_base.h"

namespace {

using namespace std::chrono_literals;
using Json = jsonio::Json;

// Holding back the head of the answer for ms keeps the request in flight, so a test can press a
// key twice or look at the busy page before the answer lands.
FakeReply slowly(const QByteArray& body, int ms = 300) {
  FakeReply r = FakeReply::json(200, body);
  r.headDelayMs = ms;
  return r;
}

// SetUp leaves the cloud on and signed in; this test takes the two away one after the other,
// because the card names a different remedy for each.
TEST_F(FriendsPageTest, WithoutAnActiveCloudOnlyTheCardAndNoRequests) {
  fixtureConfig(*store).cloudEnabled = false;
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(showsInactiveCard());
  EXPECT_TRUE(shows("云功能未开启，开启后才能使用好友、私信功能。"));
  EXPECT_TRUE(shows("在设置里打开「云功能」即可。"));
  // cloudEnabled is still false here, so the new text shows that a missing login is named ahead of
  // the switch being off.
  fixtureConfig(*store).cloudToken.clear();
  p.refresh();
  EXPECT_TRUE(shows("登录云账号后才能使用好友、私信功能。"));
  EXPECT_TRUE(shows("在左下角用户卡片登录即可。"));
  timers->advance(40s);
  ASSERT_TRUE(settle());
  // The count runs from the start of the test, so it covers the first load, the explicit refresh
  // and the ticks within the 40 s.
  EXPECT_TRUE(cloud.requests().isEmpty());
  EXPECT_EQ(timers->nextIn(), 10s) << "the poller keeps ticking";
}

TEST_F(FriendsPageTest, FirstLoadFailsThenRetryShowsTheLists) {
  // Once: the client never tries a request again by itself.
  cloud.script("GET", "/v1/friends", FakeReply::ofKind(FakeReply::Kind::Drop), 1);
  // The friendship exists before the first load, but that load is dropped; Ann can therefore only
  // appear through the retry.
  cloud.befriend(kMe, kAnn);
  makePage();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(shows("连不上服务器，请检查网络"));
  ASSERT_TRUE(button("重试"));
  // The wait after one failure equals the normal 10 s interval; it grows only when failures follow
  // each other.
  EXPECT_EQ(timers->nextIn(), 10s) << "backing off";
  // The manual clock is not advanced, so the lists that follow come from the click and not from
  // the next tick.
  QTest::mouseClick(button("重试"), Qt::LeftButton);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(shows("连不上服务器，请检查网络"));
  EXPECT_FALSE(button("重试"));
  ASSERT_EQ(friendCount(), 1);
  EXPECT_TRUE(shows("Ann"));
  EXPECT_TRUE(shows("我的好友"));
}

TEST_F(FriendsPageTest, AcceptingARequestMakesFriendsAtTheService) {
  // The order of the arguments is sender, then receiver: bob asks me, which makes it an incoming
  // request with a row to accept.
  cloud.requestFriend(kBob, kMe);
  makePage();
  ASSERT_TRUE(settle());
  // Requests but no friends: the requests, then "我的好友" with 0 and no rows.
  const QStringList texts = shown();
  EXPECT_TRUE(texts.contains("待处理的请求"));
  EXPECT_TRUE(texts.contains("我的好友"));
  ASSERT_EQ(rows<friends::RequestRow>().size(), 1u);
  EXPECT_EQ(friendCount(), 0);
  // The search is limited to the request's own row, so a button with the same text elsewhere on
  // the page cannot be picked.
  QAbstractButton* accept = button("同意", true, rows<friends::RequestRow>()[0]);
  QTest::mouseClick(accept, Qt::LeftButton);
  // Read straight after the click, before events are processed again: the button must go off
  // within the click itself, or a second click could send the request twice.
  EXPECT_FALSE(accept->isEnabled()) << "busy while it runs";
  ASSERT_TRUE(settle());
  EXPECT_EQ(snack(), "已添加好友");
  // Asks the service and not the page, so a page that merely moved the row would fail here.
  EXPECT_TRUE(cloud.areFriends(kMe, kBob));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(rows<friends::RequestRow>().empty());
  ASSERT_EQ(friendCount(), 1);
  EXPECT_EQ(friendList()->rowName(0), "Bob");
}

TEST_F(FriendsPageTest, NoFriendsNoRequestsShowsTheEmptyText) {
  makePage();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(shows("还没有好友。到「添加好友」页签输入朋友的 ID，"));
  // The heading goes only when both lists are empty; with one incoming request and no friends it
  // stays, with a count of 0.
  EXPECT_FALSE(shows("我的好友"));
}

// Clicks a part of a friend row where a person would.
void clickPart(friends::FriendList* list, int row, friends::FriendList::Part part) {
  // The parts are painted and have no widgets of their own, so the click is sent to the list's
  // viewport at the middle of the part's rectangle.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->partRect(row, part).center());
}

// The rows are painted by one list view: each row is a list item for assistive tools whose
// press opens the profile card and which holds its two actions as named buttons; the mouse
// and the keyboard reach the same three parts.
TEST_F(FriendsPageTest, AFriendRowsThreePartsAreReachedByMouseKeyboardAndAssistiveTools) {
  cloud.befriend(kMe, kAnn);
  // A second friend gives the Down key a row to move to and the accessible list more than one
  // child.
  cloud.befriend(kMe, kBob);
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  friends::FriendList* list = friendList();
  ASSERT_EQ(friendCount(), 2);
  // The order of the rows is not taken for granted: Ann's row is looked up by name and used from
  // here on.
  const int ann = list->rowName(0) == "Ann" ? 0 : 1;

  QAccessibleInterface* li = QAccessible::queryAccessibleInterface(list);
  ASSERT_TRUE(li);
  EXPECT_EQ(li->role(), QAccessible::List);
  ASSERT_EQ(li->childCount(), 2);
  QAccessibleInterface* row = li->child(ann);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->role(), QAccessible::ListItem);
  EXPECT_EQ(row->text(QAccessible::Name), "Ann，" + list->rowStatus(ann));
  EXPECT_EQ(row->parent(), li);
  ASSERT_EQ(row->childCount(), 2);
  const QString names[] = {"发私信", "删除好友"};
  for (int i = 0; i < 2; ++i) {
    QAccessibleInterface* b = row->child(i);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->role(), QAccessible::Button);
    EXPECT_EQ(b->text(QAccessible::Name), names[i]);
    EXPECT_EQ(b->parent(), row);
    // Parent and index are checked in both directions, since assistive tools walk the tree up as
    // well as down.
    EXPECT_EQ(row->indexOfChild(b), i);
    ASSERT_TRUE(b->actionInterface());
    EXPECT_EQ(b->actionInterface()->actionNames(),
              QStringList(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(row->rect().contains(b->rect())) << "inside its row on screen";
  }
  // The accessible press opens the chat, as the button would.
  row->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(tab(), 1);
  EXPECT_EQ(chatName(), "Ann");
  // The press moved the page to the messages tab; the mouse and keyboard steps below need the
  // friends list on screen again.
  chooseTab(0);

  // Between the two icons is the row, not its profile part: a click there does nothing.
  const QRect chat = list->partRect(ann, friends::FriendList::chat);
  // QRect::right() is the last column inside the rectangle, so + 2 lands just past the icon: a
  // part from x = 100 with a width of 30 has right() 129, and the click goes to 131.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    QPoint(chat.right() + 2, chat.center().y()));
  // A dialog could open a little after the click, so events run once before its absence is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(DialogHost::openDialogs(&p).isEmpty());

  // The keyboard: Down chooses the next row, Right and Tab walk the parts, Space uses one.
  list->setFocus(Qt::TabFocusReason);
  list->setCurrentIndex(list->model()->index(0, 0));
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentIndex().row(), 1);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(list->currentIndex().row(), 0);
  EXPECT_EQ(list->currentPart(), friends::FriendList::profile);
  QTest::keyClick(list, Qt::Key_Right);
  EXPECT_EQ(list->currentPart(), friends::FriendList::chat);
  // The focus seen by assistive tools follows the current part: child 0 of row 0 is the chat
  // button, and the list reports that same object as its focused child.
  EXPECT_TRUE(li->child(0)->child(0)->state().focused);
  EXPECT_EQ(li->focusChild(), li->child(0)->child(0));
  QTest::keyClick(list, Qt::Key_Tab);
  EXPECT_EQ(list->currentPart(), friends::FriendList::remove);
  EXPECT_TRUE(list->hasFocus());
  // From remove, two steps back pass chat and reach the profile part. Focus stays inside the list
  // for both, as the parts are walked before Tab leaves the widget.
  QTest::keyClick(list, Qt::Key_Backtab);
  QTest::keyClick(list, Qt::Key_Backtab);
  EXPECT_EQ(list->currentPart(), friends::FriendList::profile);
  EXPECT_TRUE(list->hasFocus());
  // Space acts on the current part, which was last the profile, so the dialog awaited below is the
  // profile card.
  list->setCurrentIndex(list->model()->index(ann, 0));
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_TRUE(spinUntil([&] { return !DialogHost::openDialogs(&p).isEmpty(); }));
}

TEST_F(FriendsPageTest, WhileAnActionRunsOnlyRemovingIsOff) {
  cloud.befriend(kMe, kAnn);
  cloud.requestFriend(kBob, kMe);
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  friends::FriendList* list = friendList();
  ASSERT_EQ(friendCount(), 1);
  // The checks down to the final settle() rely on this 400 ms window: once the answer arrives, the
  // action ends and removing is allowed again.
  cloud.script("POST", "/v1/friends/accept", slowly("{}", 400));
  QTest::mouseClick(button("同意", true, rows<friends::RequestRow>()[0]), Qt::LeftButton);
  ASSERT_TRUE(busy());
  QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list)->child(0);
  EXPECT_TRUE(row->child(1)->state().disabled);
  // A disabled button offers no press action, so an assistive tool cannot start a removal that the
  // mouse is refused.
  EXPECT_TRUE(row->child(1)->actionInterface()->actionNames().isEmpty());
  EXPECT_FALSE(row->child(0)->state().disabled);
  clickPart(list, 0, friends::FriendList::remove);
  QCoreApplication::processEvents();
  EXPECT_TRUE(DialogHost::openDialogs(&p).isEmpty()) << "no removal while busy";
  // The keyboard skips the disabled action: Tab from 发私信 leaves the row.
  list->setFocus(Qt::TabFocusReason);
  // Asking for the disabled part directly ends on chat, the nearest part before it that can still
  // be used.
  list->setCurrentPart(friends::FriendList::remove);
  EXPECT_EQ(list->currentPart(), friends::FriendList::chat);
  clickPart(list, 0, friends::FriendList::profile);
  EXPECT_TRUE(spinUntil([&] { return !DialogHost::openDialogs(&p).isEmpty(); }))
      << "the profile still opens";
  ASSERT_TRUE(settle());
  // The end of the action alone must bring the button back, although the profile dialog is still
  // open over the page.
  EXPECT_FALSE(row->child(1)->state().disabled);
}

TEST_F(FriendsPageTest, RemovingAFriendAsksFirstAndQuotesTheNicknameUnchanged) {
  // An empty nickname is treated in two ways: the list shows a placeholder name, while the dialog
  // quotes the stored value, which leaves two spaces in a row in its sentence.
  cloud.accountById(kAnn)->nickname = "";
  cloud.befriend(kMe, kAnn);
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  ASSERT_EQ(friendCount(), 1);
  EXPECT_TRUE(shows("匿名用户"));
  clickPart(friendList(), 0, friends::FriendList::remove);
  QList<QWidget*> dialogs;
  // The condition stores the list it has just read, so after the wait dialogs holds the very
  // dialogs that ended it.
  ASSERT_TRUE(spinUntil([&] { return !(dialogs = DialogHost::openDialogs(&p)).isEmpty(); }));
  auto* dialog = qobject_cast<SafeAlertDialog*>(dialogs.back());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title(), "删除好友");
  auto* body = qobject_cast<QLabel*>(dialog->content());
  ASSERT_TRUE(body);
  EXPECT_EQ(body->text(), "确定不再和  做好友吗？对方不会收到通知。");
  // With plain text, a nickname that contains markup is shown letter for letter and not rendered
  // inside the question.
  EXPECT_EQ(body->textFormat(), Qt::PlainText);
  // The confirming button is the last of the dialog's actions; its text is checked before it is
  // clicked.
  auto* remove = qobject_cast<QAbstractButton*>(dialog->actions().back());
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->text(), "删除");
  QTest::mouseClick(remove, Qt::LeftButton);
  // The wait is for the message and not settle(), which could return at once if the dialog's
  // answer has not yet started the removal.
  ASSERT_TRUE(spinUntil([&] { return snack() == "已删除好友"; }));
  EXPECT_FALSE(cloud.areFriends(kMe, kAnn));
}

TEST_F(FriendsPageTest, AddingAFriendSendsOneUpperCasedRequestAndRejectsBadIds) {
  makePage();
  ASSERT_TRUE(settle());
  chooseTab(2);
  QLineEdit* field = this->field("friendIdField");
  field->setFocus();
  // Only letters, digits and the hyphen, at most 9 characters.
  QTest::keyClicks(field, "ab cd-efgh9");
  EXPECT_EQ(field->text(), "abcd-efgh");
  const QString path = "/v1/friends/request";
  cloud.script("POST", path, slowly(R"({"text":"已发送，等对方同意"})"));
  QTest::keyClick(field, Qt::Key_Return);
  // The second Return falls into the delay of the first answer and must be ignored, which the
  // single request counted below confirms.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_FALSE(button("发送请求")->isEnabled());
  ASSERT_TRUE(spinUntil([&] { return !busy(); }));
  ASSERT_EQ(requestsTo(path), 1);
  // The field keeps the letters as typed; they are turned to upper case only on sending.
  EXPECT_EQ(FakeCloudService::bodyOf(cloud.requestsTo(path)[0])["id"], "ABCD-EFGH");
  EXPECT_EQ(snack(), "已发送，等对方同意");
  EXPECT_TRUE(field->text().isEmpty());

  // A pasted id often brings blanks around it: they are dropped, not the whole paste.
  const std::pair<const char*, const char*> pastes[] = {{" \tABCD-EFGH \n", "ABCD-EFGH"},
                                                        {"  abcd-efgh", "abcd-efgh"},
                                                        {"  ABCD-EFGHJ ", ""},
                                                        {" AB CD ", ""}};
  // Outer blanks go first, then the rest is taken whole or not at all: "ABCD-EFGHJ" still has 10
  // characters and "AB CD" a space inside, so both leave the field empty. Typing differs, as it
  // drops single characters.
  for (const auto& [pasted, kept] : pastes) {
    field->clear();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(pasted));
    field->paste();
    EXPECT_EQ(field->text(), kept) << pasted;
  }
  field->clear();

  for (const char* bad : {"ABCD-EFG0", "ABCD-EFGI", "ABCDEFGH", "abcd-efg1"}) {
    field->setText(bad);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(snack(), "ID 格式不对，应为 XXXX-XXXX（字母数字，不含 0/O/1/I）") << bad;
    EXPECT_EQ(field->text(), bad);
  }
  ASSERT_TRUE(settle());
  // Still the one request of the valid id above: a refused id must not reach the service.
  EXPECT_EQ(requestsTo(path), 1);
}

TEST_F(FriendsPageTest, AFailedRequestKeepsTheIdAndShowsTheServiceText) {
  makePage();
  ASSERT_TRUE(settle());
  chooseTab(2);
  // The id is well formed, so it passes the page's own check and is refused by the service, which
  // has no such account.
  field("friendIdField")->setText("zzzz-zzzz");
  QTest::mouseClick(button("发送请求"), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return !busy(); }));
  EXPECT_EQ(snack(), "找不到这个用户");
  // A successful request empties the field; a failed one must keep the id so that it can be
  // corrected.
  EXPECT_EQ(field("friendIdField")->text(), "zzzz-zzzz");
}

TEST_F(FriendsPageTest, ChattingSendsOnceOnEnterTwiceAndShowsTheNewMessage) {
  cloud.befriend(kMe, kAnn);
  cloud.addMessage(kAnn, kMe, "你好呀", 1'700'000'000'000);
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  clickPart(friendList(), 0, friends::FriendList::chat);
  EXPECT_EQ(tab(), 1);
  EXPECT_EQ(chatName(), "Ann");
  ASSERT_TRUE(settle());
  ASSERT_EQ(messageCount(), 1);
  EXPECT_FALSE(mine(0));

  QLineEdit* input = field("messageField");
  input->setFocus();
  input->setText("   ");
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_FALSE(busy()) << "only spaces send nothing";
  input->setText("  在吗  ");
  // This scripted answer reports success without storing the message, which matters for the count
  // at the end.
  cloud.script("POST", "/v1/messages", slowly("{}"));
  QTest::keyClick(input, Qt::Key_Return);
  QTest::keyClick(input, Qt::Key_Return);
  ASSERT_TRUE(settle());
  // The path serves both the list of conversations (GET) and sending (POST), so only the POSTs are
  // counted; each comparison adds 0 or 1.
  const auto posts = [&] {
    int n = 0;
    for (const auto& r : cloud.requestsTo("/v1/messages")) n += r.method == "POST";
    return n;
  };
  EXPECT_EQ(posts(), 1);
  EXPECT_TRUE(input->text().isEmpty());

  // Unscripted, the service keeps it and the refresh brings it into the list.
  input->setText("  在吗  ");
  QTest::keyClick(input, Qt::Key_Return);
  ASSERT_TRUE(settle());
  EXPECT_EQ(posts(), 2);
  for (const auto& r : cloud.requestsTo("/v1/messages"))
    if (r.method == "POST") {
      // Both sends carry the trimmed text: the blanks around the words are dropped, those typed
      // into the field included.
      EXPECT_EQ(FakeCloudService::bodyOf(r)["text"], "在吗");
    }
  // Ann's message plus the second send: the first send was answered by the script and is not in
  // the service's list.
  ASSERT_EQ(messageCount(), 2);
  EXPECT_TRUE(mine(1));
  EXPECT_EQ(messageText(1), "在吗");
  EXPECT_TRUE(chat()->isVisibleTo(&p)) << "the list, not the empty text";
}

TEST_F(FriendsPageTest, OpeningAnotherConversationEmptiesTheMessagesAtOnce) {
  cloud.befriend(kMe, kAnn);
  cloud.befriend(kMe, kBob);
  cloud.addMessage(kAnn, kMe, "一", 1000);
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  FriendsPageProbe::openChat(p, kAnn);
  ASSERT_TRUE(settle());
  ASSERT_EQ(messageCount(), 1);
  FriendsPageProbe::openChat(p, kAnn);  // the same one keeps its messages until the refresh
  // Read before events run again, so this is the message already held and not one fetched anew.
  EXPECT_EQ(messageCount(), 1);
  ASSERT_TRUE(settle());
  FriendsPageProbe::openChat(p, kBob);
  // No wait comes before this check: the switch itself must empty the list, or Ann's words would
  // stand under Bob's name until the answer came.
  EXPECT_EQ(messageCount(), 0);
  EXPECT_TRUE(shows("还没有消息，先打个招呼吧"));
}

TEST_F(FriendsPageTest, CadenceHiddenWindowAndOneRefreshWhenShown) {
  cloud.befriend(kMe, kAnn);
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  EXPECT_EQ(requestsTo("/v1/friends"), 1);
  EXPECT_EQ(requestsTo("/v1/messages"), 1);
  timers->advance(10s);
  ASSERT_TRUE(settle());
  EXPECT_EQ(requestsTo("/v1/friends"), 2) << "10 s with nothing open";

  // A conversation open: 5 s, the full refresh every third tick, light ones between.
  FriendsPageProbe::openChat(p, kAnn);
  ASSERT_TRUE(settle());
  const QString convo = QStringLiteral("/v1/messages/") + kAnn;
  // Opening the conversation makes a full refresh at once, so the count goes from 2 to 3 without
  // the clock moving.
  EXPECT_EQ(requestsTo("/v1/friends"), 3);
  for (int i = 0; i < 3; ++i) {
    timers->advance(5s);
    ASSERT_TRUE(settle());
  }
  // Of the three ticks only the third asks for the friends, 3 + 1 = 4, while the conversation is
  // fetched once on opening and once per tick, 1 + 3 = 4.
  EXPECT_EQ(requestsTo("/v1/friends"), 4);
  EXPECT_EQ(requestsTo(convo), 4);

  // Hidden: no social request at all; shown again: one refresh at once.
  const int before = int(cloud.requests().size());
  visibility(false);
  // At 5 s a tick, 120 s would have meant 24 refreshes had the window stayed visible.
  timers->advance(120s);
  ASSERT_TRUE(settle());
  EXPECT_EQ(int(cloud.requests().size()), before);
  visibility(true);
  ASSERT_TRUE(settle());
  EXPECT_EQ(requestsTo("/v1/friends"), 5);
  // A single timer shows that coming back did not start a second chain of ticks beside the first.
  EXPECT_EQ(timers->pending(), 1);
}

TEST_F(FriendsPageTest, FailuresBackOffEndToEnd) {
  cloud.script("GET", "/v1/friends", FakeReply::json(500, R"({"error":"服务器出错了"})"), 3);
  makePage();
  ASSERT_TRUE(settle());
  std::vector<std::chrono::milliseconds> delays;
  for (int i = 0; i < 3; ++i) {
    // The first load uses up one of the three scripted errors, so the loop reads the waits after
    // failures one, two and three; its last advance meets the service's real answer.
    delays.push_back(*timers->nextIn());
    timers->advance(*timers->nextIn());
    ASSERT_TRUE(settle());
  }
  EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{10s, 20s, 40s}));
  EXPECT_EQ(timers->nextIn(), 10s) << "the first success restores the interval";
}

TEST_F(FriendsPageTest, LeavingDuringASlowFetchSendsNothingMore) {
  cloud.script("GET", "/v1/friends", slowly(R"({"friends":[]})", 200));
  makePage();
  // The page must go while the service already holds the request, so the test waits for its
  // arrival and not for the page to settle.
  ASSERT_TRUE(spinUntil([&] { return requestsTo("/v1/friends") == 1; }));
  page.reset();  // the shell drops the page while the fetch is suspended
  // Longer than the 200 ms delay, so the late answer comes in with the page already gone.
  QTest::qWait(400);
  timers->advance(120s);
  QTest::qWait(50);
  EXPECT_EQ(requestsTo("/v1/friends"), 1);
  // The conversations are asked for after the friends, so a fetch that carried on past the page's
  // end would show up here.
  EXPECT_EQ(requestsTo("/v1/messages"), 0);
  EXPECT_EQ(timers->pending(), 0);
}

TEST_F(FriendsPageTest, AnotherAccountEmptiesTheListsAndLateAnswersAreDropped) {
  cloud.befriend(kMe, kAnn);
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  FriendsPageProbe::openChat(p, kAnn);
  ASSERT_TRUE(settle());
  ASSERT_EQ(friendCount(), 1);

  // A slow answer for the old login arrives after bob signed in; bob's own answer is held
  // until the lists have been looked at, so it cannot paper over an applied late one.
  cloud.script("GET", "/v1/friends", slowly(R"({"friends":[{"id":"CCCC-DDDD"}]})", 200));
  // Scripted answers are used in order: the old login's request takes the slow one above, bob's
  // takes this one and stays open until sendHeld().
  cloud.script("GET", "/v1/friends", FakeReply::ofKind(FakeReply::Kind::Held));
  const int asked = requestsTo("/v1/friends");
  p.poller().refresh();
  ASSERT_TRUE(
      spinUntil([&] { return requestsTo("/v1/friends") == asked + 1 && p.poller().running(); }));
  // The token and the id change together, before refresh() lets the page notice the new account.
  fixtureConfig(*store).cloudToken = cloud.signIn(kBob);
  fixtureConfig(*store).cloudId = kBob;
  p.refresh();
  // Checked without waiting: the old account's friends and open conversation must go in the same
  // call, not with the next answer.
  EXPECT_EQ(friendCount(), 0);
  EXPECT_EQ(chatName(), "");
  EXPECT_TRUE(showsSpinner());
  // One fetch at a time: bob's request goes out only once the old answer has been taken.
  ASSERT_TRUE(spinUntil([&] { return requestsTo("/v1/friends") == asked + 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(friendCount(), 0) << "the old login's answer was applied";
  EXPECT_TRUE(showsSpinner());
  const QByteArray bob = R"({"friends":[],"incoming":[],"outgoing":[]})";
  // The held reply is written as raw HTTP, so the head must give the exact length of the body for
  // the client to know where the answer ends.
  cloud.http().sendHeld("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(bob.size()) + "\r\n\r\n" + bob);
  cloud.http().closeHeld();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(showsSpinner());
  EXPECT_EQ(friendCount(), 0);
}

// Lists of 100,000 requests and conversations in one answer: the page keeps the first
// kMaxRows of each as rows (the friends list, painted, keeps every friend).
TEST_F(FriendsPageTest, HugeListsKeepTheFirstRowsAndTheFriendsListKeepsAll) {
  // Only the first entry carries an id: many(3, "X") gives [{"id":"X"},{},{}]. That makes it
  // possible to tell later which end of the list was kept.
  const auto many = [](int n, const char* first) {
    std::string out = std::string("[{\"id\":\"") + first + "\"}";
    for (int i = 1; i < n; ++i) out += ",{}";
    return out + "]";
  };
  cloud.script(
      "GET", "/v1/friends",
      FakeReply::json(200, QByteArray::fromStdString("{\"friends\":" + many(100'000, kAnn) +
                                                     ",\"incoming\":" + many(100'000, kBob) +
                                                     ",\"outgoing\":" + many(100'000, kBob) + "}")),
      -1);
  cloud.script("GET", "/v1/messages",
               FakeReply::json(200, QByteArray::fromStdString(
                                        "{\"conversations\":" + many(100'000, kAnn) + "}")),
               -1);
  FriendsPage& p = makePage();
  // Reading 400,000 members under the sanitizers on two busy cores took over a minute.
  ASSERT_TRUE(settle(30000 * nimbrel::test::kDefaultWaitScale));
  // A hidden retry button tells a load that succeeded from one that gave up on the size of the
  // answer.
  EXPECT_FALSE(button("重试", false)->isVisibleTo(&p));
  EXPECT_EQ(friendCount(), 100'000);
  EXPECT_EQ(countAfter("我的好友"), "100000");
  const QString kept = QString::number(friends::kMaxRows);
  // The number beside these two headings is that of the rows kept, not the 100,000 received.
  EXPECT_EQ(countAfter("待处理的请求"), kept);
  EXPECT_EQ(countAfter("已发出的请求"), kept);
  EXPECT_EQ(rows<friends::RequestRow>().size(), friends::kMaxRows);
  EXPECT_EQ(rows<friends::SentRow>().size(), friends::kMaxRows);
  EXPECT_EQ(rows<friends::ConvoRow>().size(), friends::kMaxRows);
  // The id stands only in the first entry, so finding it in the front row shows that the list was
  // cut at its end.
  EXPECT_TRUE(shown(rows<friends::RequestRow>().front()).contains(kBob))
      << "the first ones are kept";
}

// A friend whose nickname nests 150,000 deep: the answer is unreadable as a whole, nothing
// walks it, and the next good answer is shown.
TEST_F(FriendsPageTest, AnAnswerNestedTooDeepIsNoAnswer) {
  cloud.befriend(kMe, kAnn);
  // The brackets are balanced here, so depth alone makes this answer unreadable; the one for the
  // conversations below also leaves its braces open.
  const QByteArray deep = R"({"friends":[{"id":"CCCC-DDDD","nickname":)" +
                          QByteArray(150'000, '[') + QByteArray(150'000, ']') + "}]}";
  cloud.script("GET", "/v1/friends", FakeReply::json(200, deep));
  cloud.script("GET", "/v1/messages",
               FakeReply::json(200, R"({"conversations":[{"id":"CCCC-DDDD","last":)" +
                                        QByteArray(150'000, '{') + "}]}"));
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  // The friend's id stands before the nested part, yet the entry is not taken over in part.
  EXPECT_EQ(friendCount(), 0);
  EXPECT_TRUE(rows<friends::ConvoRow>().empty());
  // Both scripted answers are used up, so this refresh gets the service's own lists.
  p.poller().refresh();
  ASSERT_TRUE(settle());
  ASSERT_EQ(friendCount(), 1);
  EXPECT_EQ(friendList()->rowName(0), "Ann");
}

TEST_F(FriendsPageTest, AnswersOfTheWrongShapeFailTheRefreshAndChangeNothing) {
  cloud.befriend(kMe, kAnn);
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  ASSERT_EQ(friendCount(), 1);
  // The first body has a number where the list belongs; the second is a proper list with one field
  // of the wrong type, and that one entry is enough to fail the answer.
  for (const char* body : {R"({"friends":5})", R"({"friends":[{"id":"X","av":"3"}]})"}) {
    cloud.script("GET", "/v1/friends", FakeReply::json(200, body));
    p.poller().refresh();
    ASSERT_TRUE(settle());
    EXPECT_EQ(p.poller().failures(), 1) << body;
    EXPECT_EQ(friendCount(), 1);
    EXPECT_EQ(friendList()->rowName(0), "Ann");
    // Retry belongs to a page with nothing loaded yet; here the earlier lists stay in view and the
    // poller tries again by itself.
    EXPECT_FALSE(button("重试", false)->isVisibleTo(&p));
    // The next tick gets a good answer and sets the failures back to 0, so the second body also
    // starts from a clean count.
    timers->advance(*timers->nextIn());
    ASSERT_TRUE(settle());
    EXPECT_EQ(p.poller().failures(), 0);
  }
}

TEST_F(FriendsPageTest, APeerGoneFromBothListsClosesTheConversation) {
  cloud.befriend(kMe, kAnn);
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  FriendsPageProbe::openChat(p, kAnn);
  ASSERT_TRUE(settle());
  cloud.script("GET", "/v1/friends", FakeReply::json(200, R"({"friends":[]})"));
  // With this request failed, nothing is known about the conversations, so Ann's absence from the
  // friends alone must not close the chat.
  cloud.script("GET", "/v1/messages", FakeReply::json(500, R"({"error":"x"})"));
  p.poller().refresh();
  ASSERT_TRUE(settle());
  EXPECT_EQ(chatName(), "Ann") << "stays open while the conversations request failed";
  // Now both answers are good and neither names her, which is what closes the conversation.
  cloud.script("GET", "/v1/friends", FakeReply::json(200, R"({"friends":[]})"));
  cloud.script("GET", "/v1/messages", FakeReply::json(200, R"({"conversations":[]})"));
  p.poller().refresh();
  ASSERT_TRUE(settle());
  EXPECT_EQ(chatName(), "");
  EXPECT_TRUE(shows("在好友列表点「发私信」，或从左侧选一个会话"));
}

TEST_F(FriendsPageTest, TheChatHeaderTakesTheFriendEntryUntilTheServiceListsTheConversation) {
  cloud.befriend(kMe, kBob);
  cloud.accountById(kBob)->statusText = "在写代码";
  cloud.script("GET", "/v1/messages", FakeReply::json(200, R"({"conversations":[]})"));
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  FriendsPageProbe::openChat(p, kBob);
  // A script serves one answer, so the refresh started by openChat() needs an empty list of its
  // own.
  cloud.script("GET", "/v1/messages", FakeReply::json(200, R"({"conversations":[]})"));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(shows("Bob"));
  EXPECT_TRUE(shows("在写代码"));
  cloud.script("GET", "/v1/messages",
               FakeReply::json(
                   200, R"({"conversations":[{"id":"EEEE-FFFF","nickname":"B2","unread":100}]})"));
  p.poller().refresh();
  ASSERT_TRUE(settle());
  // Once the service lists the conversation, its entry replaces the friend's in the header: the
  // name becomes B2, and as the entry brings no status, the offline text takes the place of Bob's
  // status line.
  EXPECT_TRUE(shows("B2"));
  EXPECT_TRUE(shows("离线"));
  ASSERT_EQ(rows<friends::ConvoRow>().size(), 1u);
  // The entry's 100 unread messages are over what the badge writes out, so it shows 99+.
  EXPECT_EQ(rows<friends::ConvoRow>()[0]->badgeText(), "99+");
}

TEST_F(FriendsPageTest, TheTabSelectorRefreshesAnOpenConversation) {
  cloud.befriend(kMe, kAnn);
  FriendsPage& p = makePage();
  ASSERT_TRUE(settle());
  FriendsPageProbe::openChat(p, kAnn);
  ASSERT_TRUE(settle());
  chooseTab(0);
  // Counted after leaving the messages tab, so that only the return to it is measured.
  const int before = requestsTo("/v1/friends");
  chooseTab(1);
  ASSERT_TRUE(settle());
  // The clock stands still, so the one extra request comes from choosing the tab.
  EXPECT_EQ(requestsTo("/v1/friends"), before + 1);
}

}  // namespace
