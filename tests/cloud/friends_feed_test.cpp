// The friends page's fetching without the page: what one refresh asks for, in which order,
// and that nothing more is asked once the answers are no longer wanted.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "data/friends_feed.h"
#include "data/friends_records.h"
#include "support/fake_cloud_service.h"
#include "support/qt_app.h"
#include "support/run_task.h"

namespace {

using namespace friends;

// Sets up one account with one friend and one message from her, enough for all three requests of a
// full refresh to have something to return. The tests then compare both the answers and the number
// of requests the service saw.
class FriendsFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    ASSERT_TRUE(cloud.start());
    cloud.addAccount("me", "pw", kMe);
    cloud.addAccount("ann", "pw", kAnn).nickname = "Ann";
    cloud.befriend(kMe, kAnn);
    cloud.addMessage(kAnn, kMe, "你好", 1'700'000'000'000);
    token = cloud.signIn(kMe);
  }
  void TearDown() override { CloudApi::resetEndpoint(); }
  template <typename T>
  T run(QCoro::Task<T> task) {
    auto out = runTask(std::move(task));
    if (out.error) std::rethrow_exception(out.error);
    return std::move(*out.value);
  }
  // Counts requests to exactly this path: those to /v1/messages/CCCC-DDDD are not counted under
  // /v1/messages.
  int asked(const QString& path) { return int(cloud.requestsTo(path).size()); }

  static constexpr const char* kMe = "AAAA-BBBB";
  static constexpr const char* kAnn = "CCCC-DDDD";
  FakeCloudService cloud;
  std::string token;
};

TEST_F(FriendsFeed, AFullRefreshAsksForThePeopleTheConversationsAndTheOpenOne) {
  const auto got = run(fetchFull(token, QString(kAnn), [] { return true; }));
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->friends.ok());
  ASSERT_TRUE(got->convos && got->convos->ok());
  ASSERT_TRUE(got->conversation && got->conversation->ok());
  EXPECT_EQ(people(got->friends.data(), "friends").at(0).id, kAnn);
  EXPECT_EQ(messages(got->conversation->data()).at(0).text, "你好");

  // Without a peer the refresh still succeeds. The count of 1 checked below comes from the first
  // refresh.
  const auto withoutPeer = run(fetchFull(token, std::nullopt, [] { return true; }));
  ASSERT_TRUE(withoutPeer.has_value());
  EXPECT_FALSE(withoutPeer->conversation.has_value());
  EXPECT_EQ(asked("/v1/messages/" + QString(kAnn)), 1) << "no conversation open, none asked";
}

TEST_F(FriendsFeed, AFailedPeopleRequestEndsTheRefreshWithItsAnswer) {
  cloud.script("GET", "/v1/friends", FakeReply::json(500, R"({"error":"坏了"})"), 1);
  const auto got = run(fetchFull(token, QString(kAnn), [] { return true; }));
  // A failed request still gives a value, holding the error. An empty result is kept for answers
  // that are no longer wanted.
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->friends.ok());
  EXPECT_FALSE(got->convos.has_value());
  EXPECT_EQ(asked("/v1/messages"), 0);
}

TEST_F(FriendsFeed, NothingMoreIsAskedOnceTheAnswersAreNoLongerWanted) {
  struct Case {
    const char* name;
    int wantedAnswers;  // how many answers `current` says yes to
    int friendsAsked, convosAsked, chatAsked;
  };
  // The callback is asked once after each answer. With wantedAnswers 1 it says yes after the
  // people (0 < 1) and no after the conversations (1 < 1), so the open conversation is never
  // requested. With 2 all three are requested, but the result is still dropped.
  const Case cases[] = {
      {"gone after the people", 0, 1, 0, 0},
      {"gone after the conversations", 1, 1, 1, 0},
      {"gone after the open conversation", 2, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The service keeps counting across the cases, so each case compares with the counts at its
    // start.
    const int friendsBefore = asked("/v1/friends");
    const int convosBefore = asked("/v1/messages");
    const int chatBefore = asked("/v1/messages/" + QString(kAnn));
    int answers = 0;
    const auto got =
        run(fetchFull(token, QString(kAnn), [&] { return answers++ < c.wantedAnswers; }));
    EXPECT_FALSE(got.has_value());
    EXPECT_EQ(asked("/v1/friends") - friendsBefore, c.friendsAsked);
    EXPECT_EQ(asked("/v1/messages") - convosBefore, c.convosAsked);
    EXPECT_EQ(asked("/v1/messages/" + QString(kAnn)) - chatBefore, c.chatAsked);
  }
  // The single-conversation fetch keeps the same rule: an answer no longer wanted gives an empty
  // result, not an error.
  EXPECT_FALSE(run(fetchConversation(token, kAnn, [] { return false; })).has_value());
  const auto light = run(fetchConversation(token, kAnn, [] { return true; }));
  ASSERT_TRUE(light && light->ok());
  EXPECT_EQ(messages(light->data()).size(), 1u);
}

}  // namespace
