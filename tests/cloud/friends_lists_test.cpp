// What one refresh's answers change in the friends page's lists, without the page: only
// what differs from what is shown counts as changed, an answer of the wrong shape changes
// nothing, a failed part fails the refresh, and a conversation whose peer is in neither
// list closes (but not while the conversations could not be asked).
#include <gtest/gtest.h>

#include "data/friends_lists.h"
#include "data/json.h"

namespace {

using Json = jsonio::Json;
using namespace friends;

const QString kAnn = QStringLiteral("CCCC-DDDD");

// Answers are built by hand, so these tests need neither a service nor an event loop.
CloudResult ok(const char* body) { return CloudResult::success(Json::parse(body)); }
// The status matters to failFull, which treats 401 differently from 500.
CloudResult failed(int status = 500) {
  return CloudResult::failure(QStringLiteral("服务器出错了"), status);
}

const char* kAnnFriend = R"({"friends":[{"id":"CCCC-DDDD","nickname":"Ann"}]})";
const char* kNoConvos = R"({"conversations":[]})";
// The sender decides whose message it is: this one comes from the peer and is not mine, while the
// second one below, from "me", is.
const char* kOneMsg = R"({"messages":[{"from":"CCCC-DDDD","text":"一","at":1000}]})";
const char* kTwoMsgs =
    R"({"messages":[{"from":"CCCC-DDDD","text":"一","at":1000},{"from":"me","text":"二","at":2000}]})";

TEST(FriendsLists, TheFirstAnswerDrawsEverythingAndTheSameAnswerAgainNothing) {
  Lists lists;
  // The arguments are the people, the conversations, the open conversation's answer and the peer
  // it was asked for. The last two are empty while no conversation is open.
  const Applied first = lists.applyFull(ok(kAnnFriend), ok(kNoConvos), std::nullopt, std::nullopt);
  EXPECT_TRUE(first.read && first.complete);
  EXPECT_TRUE(first.people && first.convos && first.chat && first.frame && first.scroll);
  EXPECT_FALSE(lists.loading);
  ASSERT_EQ(lists.friends.size(), 1u);
  EXPECT_EQ(lists.friends[0].nickname, "Ann");

  // The answer is read and complete as before, but equals what is held, so no part is flagged for
  // redrawing.
  const Applied again = lists.applyFull(ok(kAnnFriend), ok(kNoConvos), std::nullopt, std::nullopt);
  EXPECT_TRUE(again.read && again.complete);
  EXPECT_FALSE(again.people || again.convos || again.chat || again.frame || again.scroll);

  const Applied requests = lists.applyFull(
      ok(R"({"friends":[{"id":"CCCC-DDDD","nickname":"Ann"}],"incoming":[{"id":"EEEE-FFFF"}]})"),
      ok(kNoConvos), std::nullopt, std::nullopt);
  // A new incoming request counts as a change to the people, although the friends themselves are
  // the same.
  EXPECT_TRUE(requests.people);
  EXPECT_FALSE(requests.convos || requests.chat);
  EXPECT_EQ(lists.incoming.size(), 1u);
}

TEST(FriendsLists, TheOpenConversationsMessagesAndWhenTheyScroll) {
  Lists lists;
  lists.applyFull(ok(kAnnFriend), ok(kNoConvos), std::nullopt, std::nullopt);
  lists.openChat(kAnn);
  // The messages are new, so the chat is redrawn and scrolled, while the unchanged people are left
  // alone.
  Applied a = lists.applyFull(ok(kAnnFriend), ok(kNoConvos), ok(kOneMsg), kAnn);
  EXPECT_TRUE(a.chat && a.scroll);
  EXPECT_FALSE(a.people);
  ASSERT_EQ(lists.msgs.size(), 1u);
  EXPECT_FALSE(lists.msgs[0].mine);

  a = lists.applyLight(ok(kOneMsg), kAnn);
  EXPECT_FALSE(a.chat || a.scroll) << "nothing new";
  a = lists.applyLight(ok(kTwoMsgs), kAnn);
  EXPECT_TRUE(a.chat && a.scroll);
  EXPECT_TRUE(lists.msgs[1].mine);
  // The answer names another peer than the open one and is dropped. Had it been taken, the list
  // would have shrunk from two messages to one.
  a = lists.applyLight(ok(kOneMsg), QStringLiteral("EEEE-FFFF"));
  EXPECT_FALSE(a.chat) << "an answer for a conversation no longer open";
  EXPECT_EQ(lists.msgs.size(), 2u);

  lists.openChat(kAnn);
  EXPECT_EQ(lists.msgs.size(), 2u) << "the same one keeps its messages";
  lists.openChat(QStringLiteral("EEEE-FFFF"));
  EXPECT_TRUE(lists.msgs.empty()) << "another one's go at once";
  // This answer was asked for before the switch. Its peer no longer matches, so the new
  // conversation stays empty and does not show the old one's messages.
  a = lists.applyFull(ok(kAnnFriend), ok(kNoConvos), ok(kOneMsg), kAnn);
  EXPECT_TRUE(lists.msgs.empty()) << "asked for the conversation open before";
}

TEST(FriendsLists, WrongShapesChangeNothingAndFailedPartsFailTheRefresh) {
  Lists lists;
  lists.applyFull(ok(kAnnFriend), ok(kNoConvos), std::nullopt, std::nullopt);
  const Lists before = lists;
  // In the second body one entry has av as text. That makes the whole answer unreadable: the entry
  // is not skipped, and the friends held before stay.
  for (const char* friendsBody : {R"({"friends":5})", R"({"friends":[{"id":"X","av":"3"}]})"}) {
    const Applied a = lists.applyFull(ok(friendsBody), ok(kNoConvos), std::nullopt, std::nullopt);
    EXPECT_FALSE(a.read) << friendsBody;
    EXPECT_FALSE(a.complete);
    EXPECT_EQ(lists.friends, before.friends);
  }
  lists.openChat(kAnn);
  EXPECT_FALSE(lists.applyLight(ok(R"({"messages":"x"})"), kAnn).read);

  // The conversations failed: the people are still taken, the refresh counts as failed.
  const Applied a = lists.applyFull(ok(R"({"friends":[]})"), failed(), std::nullopt, std::nullopt);
  EXPECT_TRUE(a.read && a.people);
  EXPECT_FALSE(a.complete);
  // People and conversations both succeed here, so only the failed open conversation can make the
  // refresh incomplete.
  EXPECT_FALSE(
      lists.applyFull(ok(R"({"friends":[]})"), ok(kNoConvos), failed(), std::nullopt).complete);
}

TEST(FriendsLists, AFailedFirstLoadShowsItsErrorALaterOneNothing) {
  Lists lists;
  // Nothing has been shown yet, so the error takes the place of the loading state and the frame
  // must be redrawn.
  Applied a = lists.failFull(failed());
  EXPECT_TRUE(a.frame);
  EXPECT_FALSE(a.complete);
  EXPECT_EQ(lists.error, "服务器出错了");
  EXPECT_FALSE(lists.loading);
  a = lists.applyFull(ok(kAnnFriend), ok(kNoConvos), std::nullopt, std::nullopt);
  EXPECT_TRUE(a.frame) << "the error gives way to the lists";
  EXPECT_FALSE(lists.error);
  // Lists are on show by now, so a failed refresh leaves them standing and sets no error.
  a = lists.failFull(failed());
  EXPECT_FALSE(a.frame);
  EXPECT_FALSE(lists.error) << "what is shown stays";

  Lists expired;
  // A 401 ends the loading state and redraws the frame as well, but stores no error text.
  a = expired.failFull(failed(401));
  EXPECT_TRUE(a.frame);
  EXPECT_FALSE(expired.error) << "the sign-out follows; no error";
  EXPECT_FALSE(expired.loading);
}

TEST(FriendsLists, APeerInNeitherListClosesItsConversation) {
  Lists lists;
  lists.applyFull(ok(kAnnFriend), ok(kNoConvos), std::nullopt, std::nullopt);
  lists.openChat(kAnn);
  // The friend is gone, but with the conversations failed nobody can say whether the peer is still
  // among them, so the chat stays open.
  lists.applyFull(ok(R"({"friends":[]})"), failed(), std::nullopt, kAnn);
  EXPECT_EQ(lists.chatPeer, kAnn) << "the conversations could not be asked";
  lists.applyFull(ok(R"({"friends":[]})"),
                  ok(R"({"conversations":[{"id":"CCCC-DDDD","nickname":"Ann"}]})"), std::nullopt,
                  kAnn);
  EXPECT_EQ(lists.chatPeer, kAnn) << "still in the conversations";
  ASSERT_TRUE(lists.convoOf(kAnn));
  EXPECT_FALSE(lists.friendOf(kAnn));
  // Both lists are now known and neither has the peer. The chat closes, and its flag is set so
  // that the page redraws it.
  const Applied a = lists.applyFull(ok(R"({"friends":[]})"), ok(kNoConvos), std::nullopt, kAnn);
  EXPECT_TRUE(a.chat);
  EXPECT_FALSE(lists.chatPeer);
}

}  // namespace
