// The user profile card against the fake service: who may send a friend request, what the
// head shows before and after the answer, the two failure texts, the introduction, the
// friend request's texts and copying the id.
#include "ui/cloud/user_profile_card.h"

#include <QClipboard>
#include <QGuiApplication>

#include "board_fixture.h"
#include "ui/cloud/user_profile_card_view.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/round_icon_button.h"
#include "ui/widgets/visible_texts.h"

namespace {

class ProfileCard : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    host_->show();
  }
  // Opens the card and waits for its one request to end.
  UserProfileCardView* open(UserProfileCardArgs args) {
    showUserProfileCard(host_.get(), std::move(args));
    UserProfileCardView* card = dialogContent<UserProfileCardView>();
    EXPECT_NE(card, nullptr);
    if (!card) return nullptr;
    EXPECT_TRUE(spinUntil([&] { return card->introState() != UserProfileCardView::Intro::loading; }));
    return card;
  }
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
  const Case cases[] = {
      {"another account, signed in", "ANNA-2345", QStringLiteral("tok"), true},
      {"own card", "CATT-2345", QStringLiteral("tok"), false},
      {"cloud not active", "", std::nullopt, false},
      {"empty token", "ANNA-2345", QString(), false},
      {"no own id", "", QStringLiteral("tok"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserProfileCardView view(args("CATT-2345", c.myId, c.token));
    EXPECT_EQ(view._canAddFriend(), c.offered);
    EXPECT_EQ(view.addFriendButton() != nullptr, c.offered);
  }
}

TEST_F(ProfileCard, TheHeadShowsTheCallersValuesThenTheServicesFromTheNextFrame) {
  FakeCloudService::Account* cat = cloud_.accountById("CATT-2345");
  cat->nickname = "";  // the service has none: "匿名用户"
  cat->statusText = "在线 · 写代码";
  cat->frame = "quillo";
  cat->av = 7;
  cat->intro = "<b>不是</b>富文本";
  showUserProfileCard(host_.get(), args("CATT-2345"));
  UserProfileCardView* card = dialogContent<UserProfileCardView>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->shownName(), "调用者的名字");
  EXPECT_EQ(card->shownBio(), "调用者的签名");
  EXPECT_EQ(card->shownStatus(), "") << "no status line before the answer";
  EXPECT_EQ(card->shownFrame(), "");
  EXPECT_EQ(card->introText(), "正在加载资料…");
  ASSERT_TRUE(spinUntil([&] { return card->introState() == UserProfileCardView::Intro::loaded; }));
  EXPECT_EQ(card->introText(), "<b>不是</b>富文本");
  auto* intro = card->findChild<QLabel*>("profileIntro");
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(intro->textFormat(), Qt::PlainText);
  ASSERT_TRUE(spinUntil([&] { return card->shownStatus() == "在线 · 写代码"; }));
  EXPECT_EQ(card->shownName(), "匿名用户");
  EXPECT_EQ(card->shownBio(), "每天都在动");
  EXPECT_EQ(card->shownFrame(), "quillo");
  EXPECT_EQ(card->shownAv(), 7);
  EXPECT_EQ(cloud_.requestsTo("/v1/user/CATT-2345").size(), 1) << "one request for the card's life";
}

TEST_F(ProfileCard, AnswersWithoutAvatarOrIntroAndTheTwoFailures) {
  // No "av" keeps the caller's picture; no intro shows the placeholder text.
  Json answer = Json::object({{"nickname", "猫"}, {"intro", nullptr}});
  cloud_.script("GET", "/v1/user/CATT-2345", FakeReply::json(200, QByteArray::fromStdString(answer.dump())));
  UserProfileCardView* card = open(args("CATT-2345"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->introText(), "TA 还没有写简介。");
  ASSERT_TRUE(spinUntil([&] { return card->shownName() == "猫"; }));
  EXPECT_EQ(card->shownAv(), 3);
  EXPECT_EQ(card->shownBio(), "") << "the service's empty profile line removes the box";
  card->closeButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialogs().isEmpty(); }));

  struct Case {
    int status;
    const char* text;
  };
  for (const Case c : {Case{404, "该用户暂时不可见。"}, Case{500, "资料加载失败，请稍后再试。"}}) {
    SCOPED_TRACE(c.status);
    cloud_.script("GET", "/v1/user/CATT-2345", FakeReply::json(c.status, R"({"error":"x"})"));
    UserProfileCardView* failed = open(args("CATT-2345"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->introState(), UserProfileCardView::Intro::failed);
    EXPECT_EQ(failed->introText(), QString::fromUtf8(c.text));
    QTest::qWait(20);
    EXPECT_EQ(failed->shownName(), "调用者的名字");
    EXPECT_EQ(failed->shownBio(), "调用者的签名");
    EXPECT_EQ(failed->shownAv(), 3);
    failed->closeButton()->click();
    ASSERT_TRUE(spinUntil([&] { return dialogs().isEmpty(); }));
  }
}

TEST_F(ProfileCard, TheFriendRequestShowsTheServicesTextOrTheDefault) {
  const std::string token = cloud_.signIn("ANNA-2345");
  struct Case {
    std::optional<std::string> text;
    const char* shown;
    bool byEnter;  // the button focused and Enter pressed, else clicked
  };
  for (const Case& c :
       {Case{std::nullopt, "好友请求已发出", false}, Case{"已经是好友了", "已经是好友了", true}}) {
    SCOPED_TRACE(c.shown);
    cloud_.friendRequestText = c.text;
    UserProfileCardView* card =
        open(args("CATT-2345", "ANNA-2345", QString::fromStdString(token)));
    ASSERT_NE(card, nullptr);
    AppButton* button = card->addFriendButton();
    ASSERT_NE(button, nullptr);
    if (c.byEnter) {
      button->setFocus();
      QTest::keyClick(button, Qt::Key_Return);
    } else {
      button->click();
    }
    EXPECT_TRUE(button->isBusy());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "加为好友") << "the text stays beside the spinner";
    ASSERT_TRUE(spinUntil([&] { return !card->busy(); }));
    EXPECT_EQ(currentSnackBarText(host_.get()), QString::fromUtf8(c.shown));
    EXPECT_FALSE(button->isBusy());
    EXPECT_TRUE(button->isEnabled()) << "the button stays for another try";
    card->closeButton()->click();
    ASSERT_TRUE(spinUntil([&] { return dialogs().isEmpty(); }));
  }
}

TEST_F(ProfileCard, TappingTheIdCopiesExactlyTheId) {
  UserProfileCardView* card = open(args("CATT-2345"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->idButton()->text(), "ID CATT-2345");
  card->idButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "CATT-2345");
  EXPECT_EQ(currentSnackBarText(host_.get()), "ID 已复制");
}

TEST_F(ProfileCard, ClosingWhileTheRequestRunsDropsTheAnswer) {
  FakeReply slow = FakeReply::json(200, R"({"nickname":"晚到"})");
  slow.headDelayMs = 200;
  cloud_.script("GET", "/v1/user/CATT-2345", slow);
  auto task = showUserProfileCard(host_.get(), args("CATT-2345"));
  QPointer<UserProfileCardView> card = dialogContent<UserProfileCardView>();
  ASSERT_NE(card, nullptr);
  card->closeButton()->click();
  auto done = runTask(std::move(task));
  EXPECT_TRUE(done.ok());
  EXPECT_TRUE(dialogs().isEmpty());
  // The card is gone before its answer comes: the answer must find nothing to write into
  // (under the sanitizer a write into the freed card fails the test).
  ASSERT_TRUE(spinUntil([&] { return card.isNull(); })) << "the closed card outlived its dialog";
  EXPECT_TRUE(cloud_.http().answeredMs().empty()) << "the answer came too early to test this";
  ASSERT_TRUE(spinUntil([&] { return cloud_.http().answeredMs().size() == 1; }));
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs().isEmpty()) << "the late answer brought the card back";
  EXPECT_FALSE(visibleTexts(host_.get()).contains("晚到"));
  EXPECT_EQ(currentSnackBarText(host_.get()), "");
}

}  // namespace
