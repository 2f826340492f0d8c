// The user profile card against the fake service: who may send a friend request, what the
// head shows before and after the answer, the two failure texts, the introduction, the
// friend request's texts and copying the id.
#include <QClipboard>
#include <QGuiApplication>

#include "board_fixture.h"
#include "ui/cloud/user_profile_card.h"
#include "ui/cloud/user_profile_card_view.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/avatar_url.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/role_label.h"
#include "ui/widgets/round_icon_button.h"
#include "ui/widgets/user_avatar.h"
#include "ui/widgets/visible_texts.h"

namespace {

// loading() looks for this text as a whole entry among the visible texts, so it must match the
// card's wording to the last character. If it didn't, loading() would be false from the start and
// open() would return before the answer.
const QString kLoading = QStringLiteral("正在加载资料…");

// What the card shows, read off the widgets a person sees: the name line, the status line
// ("" while it is hidden), the avatar's picture address and frame, and every visible text.
struct Shown {
  QString name, status, frame;
  // Stays empty when the card has no UserAvatar, which keeps a missing avatar apart from one whose
  // address is empty.
  std::optional<QUrl> picture;
  QStringList texts;
};

// The result is a copy of one moment, so tests take a new one after each change they wait for. A
// widget that isn't found leaves its field at the default, and the test then fails on a comparison
// instead of a null pointer.
Shown shown(const UserProfileCardView* card) {
  Shown s;
  if (auto* name = card->findChild<ElidedLabel*>("profileName")) s.name = name->text();
  auto* status = card->findChild<RoleLabel*>("profileStatus");
  // isVisibleTo() asks whether the line would show if the card did, so the result does not depend
  // on the card's window being on screen.
  if (status && status->isVisibleTo(card)) s.status = status->plainText();
  if (auto* avatar = card->findChild<UserAvatar*>()) {
    s.frame = avatar->framePicture();
    s.picture = avatar->address();
  }
  s.texts = visibleTexts(card);
  return s;
}

bool loading(const UserProfileCardView* card) { return visibleTexts(card).contains(kLoading); }

AppButton* addFriendButton(const UserProfileCardView* card) {
  return card->findChild<AppButton*>("addFriendButton");
}

// Only starts the closing: callers that open another card afterwards wait until dialogs() is
// empty.
void closeCard(const UserProfileCardView* card) {
  card->findChild<RoundIconButton*>("closeButton")->click();
}

class ProfileCard : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    _host->show();
  }
  // Opens the card and waits for its one request to end.
  UserProfileCardView* open(UserProfileCardArgs args) {
    // The returned task isn't kept. The card is looked up through dialogContent() instead, and the
    // closing test is the one that holds on to its task.
    showUserProfileCard(_host.get(), std::move(args));
    UserProfileCardView* card = dialogContent<UserProfileCardView>();
    // An ASSERT can't stand in a function that returns a value, so this records the failure,
    // returns null and leaves the ASSERT to the callers.
    EXPECT_NE(card, nullptr);
    if (!card) return nullptr;
    // The loading text goes before the head changes, so a test that reads the new name or status
    // must wait once more after open().
    EXPECT_TRUE(spinUntil([&] { return !loading(card); }));
    return card;
  }
  // The picture version 3 comes back in the tests as avatarUrl(id, 3), the mark of the caller's
  // own picture. With the defaults there is no own id and no token, so the card has no friend
  // button.
  static UserProfileCardArgs args(const QString& id, const QString& myId = {},
                                  std::optional<QString> token = std::nullopt) {
    return {id, QStringLiteral("调用者的名字"), QStringLiteral("调用者的签名"), 3, myId, token};
  }
};

TEST_F(ProfileCard, TheFriendButtonOnlyForAnotherAccountWithALogin) {
  struct Case {
    const char* name;
    QString myId;
    std::optional<QString> token;
    bool offered;
  };
  // The button needs all three: a token that isn't empty, an own id that isn't empty, and an own
  // id other than the card's. QString() is a token that is present but empty, unlike std::nullopt.
  const Case cases[] = {
      {"another account, signed in", "ANNA-2345", QStringLiteral("tok"), true},
      {"own card", "CATT-2345", QStringLiteral("tok"), false},
      {"cloud not active", "", std::nullopt, false},
      {"empty token", "ANNA-2345", QString(), false},
      {"no own id", "", QStringLiteral("tok"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built directly and not shown, so the button has to exist as soon as the constructor returns.
    UserProfileCardView view(args("CATT-2345", c.myId, c.token));
    EXPECT_EQ(addFriendButton(&view) != nullptr, c.offered);
  }
}

TEST_F(ProfileCard, TheHeadShowsTheCallersValuesThenTheServicesFromTheNextFrame) {
  FakeCloudService::Account* cat = _cloud.accountById("CATT-2345");
  cat->nickname = "";  // the service has none: "匿名用户"
  cat->statusText = "在线 · 写代码";
  cat->frame = "quillo";
  cat->av = 7;
  cat->intro = "<b>不是</b>富文本";
  showUserProfileCard(_host.get(), args("CATT-2345"));
  UserProfileCardView* card = dialogContent<UserProfileCardView>();
  ASSERT_NE(card, nullptr);
  // Read before the event loop runs again, so the answer can't have been handled yet and these
  // must be the caller's values.
  Shown first = shown(card);
  EXPECT_EQ(first.name, "调用者的名字");
  EXPECT_TRUE(first.texts.contains("调用者的签名")) << first.texts.join(" | ").toStdString();
  EXPECT_EQ(first.status, "") << "no status line before the answer";
  EXPECT_EQ(first.frame, "");
  EXPECT_EQ(first.picture, avatarUrl("CATT-2345", 3));
  EXPECT_TRUE(first.texts.contains(kLoading));
  ASSERT_TRUE(spinUntil([&] { return !loading(card); }));
  EXPECT_TRUE(visibleTexts(card).contains("<b>不是</b>富文本"));
  auto* intro = card->findChild<QLabel*>("profileIntro");
  ASSERT_NE(intro, nullptr);
  // QLabel's default format guesses from the text and would render the <b> tags. Plain text shows
  // what the user typed.
  EXPECT_EQ(intro->textFormat(), Qt::PlainText);
  // The intro is already there at this point while the head follows a frame later. The status is
  // empty before the answer, so its arrival marks the change.
  ASSERT_TRUE(spinUntil([&] { return shown(card).status == "在线 · 写代码"; }));
  const Shown after = shown(card);
  EXPECT_EQ(after.name, "匿名用户");
  EXPECT_TRUE(after.texts.contains("每天都在动"));
  EXPECT_FALSE(after.texts.contains("调用者的签名"));
  EXPECT_EQ(after.frame, UserAvatar::frameResource("quillo"));
  // Without this check, an empty resource for "quillo" would match an avatar that has no frame.
  EXPECT_FALSE(after.frame.isEmpty());
  EXPECT_EQ(after.picture, avatarUrl("CATT-2345", 7));
  EXPECT_EQ(_cloud.requestsTo("/v1/user/CATT-2345").size(), 1) << "one request for the card's life";
}

TEST_F(ProfileCard, AnswersWithoutAvatarOrIntroAndTheTwoFailures) {
  // No "av" keeps the caller's picture; no intro shows the placeholder text.
  Json answer = Json::object({{"nickname", "猫"}, {"intro", nullptr}});
  _cloud.script("GET", "/v1/user/CATT-2345",
                FakeReply::json(200, QByteArray::fromStdString(answer.dump())));
  UserProfileCardView* card = open(args("CATT-2345"));
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(visibleTexts(card).contains("TA 还没有写简介。"));
  // The loading text is already gone, but the head may still show the caller's name for a frame.
  ASSERT_TRUE(spinUntil([&] { return shown(card).name == "猫"; }));
  const Shown s = shown(card);
  EXPECT_EQ(s.picture, avatarUrl("CATT-2345", 3));
  EXPECT_FALSE(s.texts.contains("调用者的签名"))
      << "the service's empty profile line removes the box";
  closeCard(card);
  // The first card must be gone before the loop opens the next, or dialogContent() could find the
  // old one.
  ASSERT_TRUE(spinUntil([&] { return dialogs().isEmpty(); }));

  struct Case {
    int status;
    const char* text;
  };
  for (const Case c : {Case{404, "该用户暂时不可见。"}, Case{500, "资料加载失败，请稍后再试。"}}) {
    SCOPED_TRACE(c.status);
    _cloud.script("GET", "/v1/user/CATT-2345", FakeReply::json(c.status, R"({"error":"x"})"));
    UserProfileCardView* failed = open(args("CATT-2345"));
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(visibleTexts(failed).contains(QString::fromUtf8(c.text)));
    // The head must not change after a failure, so there is no event to wait for. The pause gives
    // a wrong change time to appear.
    QTest::qWait(20);
    const Shown s = shown(failed);
    EXPECT_EQ(s.name, "调用者的名字");
    EXPECT_TRUE(s.texts.contains("调用者的签名"));
    EXPECT_EQ(s.picture, avatarUrl("CATT-2345", 3));
    closeCard(failed);
    ASSERT_TRUE(spinUntil([&] { return dialogs().isEmpty(); }));
  }
}

TEST_F(ProfileCard, TheFriendRequestShowsTheServicesTextOrTheDefault) {
  // This test presses the button, so it uses a token the fake has issued. The first test just
  // looks for the button and makes do with "tok".
  const std::string token = _cloud.signIn("ANNA-2345");
  struct Case {
    // Without a value the service sends no text of its own and the card falls back to its default.
    std::optional<std::string> text;
    const char* shown;
    bool byEnter;  // the button focused and Enter pressed, else clicked
  };
  for (const Case& c :
       {Case{std::nullopt, "好友请求已发出", false}, Case{"已经是好友了", "已经是好友了", true}}) {
    SCOPED_TRACE(c.shown);
    _cloud.friendRequestText = c.text;
    UserProfileCardView* card = open(args("CATT-2345", "ANNA-2345", QString::fromStdString(token)));
    ASSERT_NE(card, nullptr);
    AppButton* button = addFriendButton(card);
    ASSERT_NE(button, nullptr);
    if (c.byEnter) {
      button->setFocus();
      QTest::keyClick(button, Qt::Key_Return);
    } else {
      button->click();
    }
    // Checked straight after the press, before waiting for the answer. While the button is
    // disabled, another click does nothing, so one press can't turn into two requests.
    EXPECT_TRUE(button->isBusy());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "加为好友") << "the text stays beside the spinner";
    ASSERT_TRUE(spinUntil([&] { return !button->isBusy(); }));
    EXPECT_EQ(currentSnackBarText(_host.get()), QString::fromUtf8(c.shown));
    EXPECT_TRUE(button->isEnabled()) << "the button stays for another try";
    closeCard(card);
    ASSERT_TRUE(spinUntil([&] { return dialogs().isEmpty(); }));
  }
}

TEST_F(ProfileCard, TappingTheIdCopiesExactlyTheId) {
  UserProfileCardView* card = open(args("CATT-2345"));
  ASSERT_NE(card, nullptr);
  QAbstractButton* id = nullptr;
  // Searched by accessible name, which states the action, while the visible text is just "ID
  // CATT-2345".
  for (auto* b : card->findChildren<QAbstractButton*>())
    if (b->accessibleName() == "复制 ID CATT-2345") id = b;
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->text(), "ID CATT-2345");
  id->click();
  // The "ID " in front belongs to the label and must not reach the clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "CATT-2345");
  EXPECT_EQ(currentSnackBarText(_host.get()), "ID 已复制");
}

TEST_F(ProfileCard, ClosingWhileTheRequestRunsDropsTheAnswer) {
  FakeReply slow = FakeReply::json(200, R"({"nickname":"晚到"})");
  // Holds the answer back long enough for the card to be closed and deleted first.
  slow.headDelayMs = 200;
  _cloud.script("GET", "/v1/user/CATT-2345", slow);
  auto task = showUserProfileCard(_host.get(), args("CATT-2345"));
  // A QPointer turns null when the card is deleted, which the wait below relies on. A plain
  // pointer would dangle.
  QPointer<UserProfileCardView> card = dialogContent<UserProfileCardView>();
  ASSERT_NE(card, nullptr);
  closeCard(card);
  auto done = runTask(std::move(task));
  EXPECT_TRUE(done.ok());
  EXPECT_TRUE(dialogs().isEmpty());
  // The card is gone before its answer comes: the answer must find nothing to write into
  // (under the sanitizer a write into the freed card fails the test).
  ASSERT_TRUE(spinUntil([&] { return card.isNull(); })) << "the closed card outlived its dialog";
  EXPECT_TRUE(_cloud.http().answeredMs().empty()) << "the answer came too early to test this";
  ASSERT_TRUE(spinUntil([&] { return _cloud.http().answeredMs().size() == 1; }));
  // The service has sent its answer, but this side may not have handled it yet. These rounds let
  // it arrive before the checks that nothing came of it.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs().isEmpty()) << "the late answer brought the card back";
  EXPECT_FALSE(visibleTexts(_host.get()).contains("晚到"));
  EXPECT_EQ(currentSnackBarText(_host.get()), "");
}

}  // namespace
