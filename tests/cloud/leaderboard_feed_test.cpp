// The leaderboard's feed without the page: reading the service's answers, and the answers
// kept per account, day and board.
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>

#include "core/format.h"
#include "data/cloud_session.h"
#include "data/json.h"
#include "data/leaderboard_feed.h"
#include "support/config_door.h"
#include "support/store_fixture.h"

namespace {

using Json = jsonio::Json;
using namespace std::chrono;

// Never suspends, so a fetch that awaits it gets its result without the event loop having to turn.
QCoro::Task<CloudResult> ready(CloudResult r) { co_return r; }

// The answer after a turn of the event loop.
QCoro::Task<CloudResult> later(CloudResult r) {
  // The result is a by-value parameter, so the coroutine frame owns it across this suspension,
  // whatever happens to the caller's copy.
  co_await QCoro::sleepFor(5ms);
  co_return r;
}

// A field of the wrong kind must read as its default and must not fail the whole answer. In the
// third case six elements come in and only the two objects become rows.
TEST(LeaderboardAnswerReading, ReadsEachShapeTheServiceMaySend) {
  struct Case {
    const char* name;
    const char* answer;
    size_t rows;
    bool live;
    bool hasMe;
  };
  const Case cases[] = {
      {"empty", "{}", 0, false, false},
      {"top not a list, live not a boolean, me not an object",
       R"({"top": {"id": "A"}, "live": 1, "me": [1]})", 0, false, false},
      {"elements that are not objects skipped",
       R"({"top": [1, "x", null, {"id": "A"}, [], {"id": "B"}], "live": true})", 2, true, false},
      {"own line without a rank", R"({"top": [], "me": {"cm": 5}})", 0, false, true},
  };
  for (const Case& c : cases) {
    // The cases share the same expectations, so a failure needs the case's name to be told apart.
    SCOPED_TRACE(c.name);
    const LeaderboardAnswer a = readLeaderboardAnswer(CloudResult::success(Json::parse(c.answer)));
    EXPECT_EQ(a.rows.size(), c.rows);
    EXPECT_EQ(a.live, c.live);
    EXPECT_EQ(a.me.has_value(), c.hasMe);
    if (a.me) {
      EXPECT_FALSE(a.me->rank.has_value()) << "no rank reads as unranked";
    }
  }
}

TEST(LeaderboardAnswerReading, KeepsTheOrderAndReadsWrongKindsAsDefaults) {
  const LeaderboardAnswer a = readLeaderboardAnswer(CloudResult::success(Json::parse(R"({
    "top": [
      {"id": "B", "nickname": "乙", "bio": "跑", "cm": 250.5, "av": 3, "frame": "gold"},
      {"id": "A", "nickname": 7, "cm": "far", "av": 1e12},
      {"id": "C", "av": -4}
    ],
    "me": {"rank": 1e30, "cm": 12.5, "av": 2}
  })")));
  // An assertion that stops the test, because the lines below index three rows.
  ASSERT_EQ(a.rows.size(), 3u);
  EXPECT_EQ(a.rows[0].id, "B") << "the service's order is kept";
  EXPECT_EQ(a.rows[0].nickname, "乙");
  EXPECT_EQ(a.rows[0].bio, "跑");
  EXPECT_EQ(a.rows[0].frame, "gold");
  EXPECT_DOUBLE_EQ(a.rows[0].cm, 250.5);
  EXPECT_EQ(a.rows[0].av, 3);
  EXPECT_EQ(a.rows[1].nickname, "") << "a number as a name reads as none";
  EXPECT_DOUBLE_EQ(a.rows[1].cm, 0) << "a text as distance reads as none";
  // 1e12 is far above INT_MAX (2147483647), and converting such a double straight to int is
  // undefined in C++, so the limit has to be applied first. The rank of 1e30 below takes the same
  // path.
  EXPECT_EQ(a.rows[1].av, INT_MAX) << "a picture number past int is clamped";
  EXPECT_EQ(a.rows[2].av, -4) << "no picture";
  ASSERT_TRUE(a.me.has_value());
  EXPECT_EQ(a.me->rank, INT_MAX);
  EXPECT_DOUBLE_EQ(a.me->cm, 12.5);
  EXPECT_EQ(a.me->av, 2);
}

// Replaces the feed's request with one that notes what was asked and answers from `answer`. A test
// sets `answer`, `slow` and `duringFetch` before it fetches, since they are read when the request
// is made.
class LeaderboardFeedTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    store = open();
    // The override belongs to the class, not to one feed, and captures this fixture; TearDown has
    // to clear it or a later test would call into a destroyed object.
    LeaderboardFeed::setFetchOverride(
        [this](std::string date, std::string board, CloudApi::Token token) {
          asked.push_back({date, board, token});
          // Runs after the request is noted and before its answer is handed back, which lets a
          // test change the login in the middle of a fetch.
          if (duringFetch) duringFetch();
          return slow ? later(answer) : ready(answer);
        });
  }
  void TearDown() override {
    LeaderboardFeed::setFetchOverride({});
    store.reset();
  }
  // Writes the login straight into the configuration, without a request. With cloudOn false the
  // token and id are still filled in, so only the switch tells the two states apart.
  void signIn(const std::string& id, bool cloudOn = true) {
    fixtureConfig(*store).cloudToken = "token-" + id;
    fixtureConfig(*store).cloudId = id;
    fixtureConfig(*store).cloudEnabled = cloudOn;
  }
  std::optional<LeaderboardFeed::Fetched> fetch(LeaderboardFeed& feed, int offset,
                                                const QString& board = "all") {
    const std::string date = feed.dateFor(offset);
    // The key is built from the account as it is before the fetch starts, so a login that changes
    // during the fetch does not alter it.
    auto out =
        runTask(feed.fetch(date, board, LeaderboardFeed::cacheKey(feed.account(), date, board)));
    // An exception inside the task is thrown again here, so that it fails the test instead of
    // passing for an empty result.
    if (out.error) std::rethrow_exception(out.error);
    return *out.value;
  }
  // Follows the current login and the current clock: after another signIn or a moved `now`, the
  // same offset can name a different key.
  std::string keyOf(LeaderboardFeed& feed, int offset, const QString& board = "all") {
    return LeaderboardFeed::cacheKey(feed.account(), feed.dateFor(offset), board);
  }

  struct Asked {
    std::string date, board;
    CloudApi::Token token;
  };
  std::unique_ptr<OdrixStore> store;
  std::vector<Asked> asked;
  CloudResult answer =
      CloudResult::success(Json::parse(R"({"top": [{"id": "A"}], "me": {"rank": 1}})"));
  std::function<void()> duringFetch;
  bool slow = false;
};

TEST_F(LeaderboardFeedTest, AsksForTheDayAndBoardWithATokenOnlyWhileTheCloudIsActive) {
  LeaderboardFeed feed(store.get());
  signIn("ANNA-2345", /*cloudOn=*/false);
  EXPECT_EQ(feed.account(), "") << "no own line while the cloud is off";
  ASSERT_TRUE(fetch(feed, 2, "pc").has_value());
  ASSERT_EQ(asked.size(), 1u);
  // The offset counts days back: 1 is 2024-05-09 in the test below, so 2 is the 8th.
  EXPECT_EQ(asked[0].date, "2024-05-08");
  EXPECT_EQ(asked[0].board, "pc");
  EXPECT_FALSE(asked[0].token.has_value());

  fixtureConfig(*store).cloudEnabled = true;
  EXPECT_EQ(feed.account(), "ANNA-2345");
  const auto got = fetch(feed, 0);
  ASSERT_TRUE(got && got->answer);
  EXPECT_EQ(asked.back().token, std::optional<std::string>("token-ANNA-2345"));
  EXPECT_EQ(got->answer->me->rank, 1);
}

TEST_F(LeaderboardFeedTest, KeepsAnswersPerAccountAPastDayForGoodAndTodayForThirtySeconds) {
  LeaderboardFeed feed(store.get());
  signIn("ANNA-2345");
  ASSERT_TRUE(fetch(feed, 0));
  ASSERT_TRUE(fetch(feed, 1));
  EXPECT_NE(feed.cached(keyOf(feed, 0), true), nullptr);
  EXPECT_EQ(feed.cached(keyOf(feed, 0, "pc"), true), nullptr) << "another board";

  signIn("BOBB-2345");
  EXPECT_EQ(feed.cached(keyOf(feed, 1), false), nullptr)
      << "another account's answer carries that account's own line";
  signIn("ANNA-2345");
  ASSERT_NE(feed.cached(keyOf(feed, 1), false), nullptr);
  EXPECT_EQ(feed.cached(keyOf(feed, 1), false)->answer.rows[0].id, "A");

  // Both sides of the limit: at 29 s the answer is still served, at exactly 30 s it is not.
  now += seconds(29);
  EXPECT_NE(feed.cached(keyOf(feed, 0), true), nullptr);
  now += seconds(1);
  EXPECT_EQ(feed.cached(keyOf(feed, 0), true), nullptr) << "today is asked again after 30 s";
  // Written out with its date because the clock moves on by 30 days next, after which offset 1
  // would mean another day.
  const std::string yesterday = LeaderboardFeed::cacheKey("ANNA-2345", "2024-05-09", "all");
  now += hours(24 * 30);
  EXPECT_NE(feed.cached(yesterday, false), nullptr) << "a past day never changes";
}

TEST_F(LeaderboardFeedTest, AFailureIsReportedAndNotKept) {
  LeaderboardFeed feed(store.get());
  struct Case {
    CloudResult result;
    QString error;
    int status;
  };
  for (const Case& c : {Case{CloudResult::failure("服务暂不可用", 503), "服务暂不可用", 503},
                        Case{CloudResult::failure("", 0), "加载失败", 0}}) {
    answer = c.result;
    const auto got = fetch(feed, 1);
    // A failure still yields a Fetched, with error and status but no answer; an empty optional is
    // kept for a fetch whose login ended. The second case has no message of its own and gets the
    // general text.
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->answer.has_value());
    EXPECT_EQ(got->error, c.error);
    EXPECT_EQ(got->status, c.status);
    EXPECT_EQ(feed.cached(keyOf(feed, 1), false), nullptr);
  }
}

TEST_F(LeaderboardFeedTest, AnAnswerForALoginThatEndedMeanwhileIsDropped) {
  LeaderboardFeed feed(store.get());
  signIn("ANNA-2345");
  // Taken while still signed in, since the sign-out during the fetch changes the account that
  // keyOf reads.
  const std::string key = keyOf(feed, 1);
  duringFetch = [this] { store->session().end(CloudSession::Ending::signedOut); };
  EXPECT_FALSE(fetch(feed, 1).has_value());
  // The same account again, so a kept answer would be found under this key; finding none shows
  // that it was not stored.
  signIn("ANNA-2345");
  EXPECT_EQ(feed.cached(key, false), nullptr);
}

TEST_F(LeaderboardFeedTest, AFetchOutlivesItsFeed) {
  signIn("ANNA-2345");
  // Keeps the task suspended in the timer when the feed is destroyed; an immediate answer would
  // let it finish before the reset.
  slow = true;
  auto feed = std::make_unique<LeaderboardFeed>(store.get());
  QCoro::Task<std::optional<LeaderboardFeed::Fetched>> task =
      feed->fetch(feed->dateFor(0), "all", "k");
  feed.reset();
  auto out = runTask(std::move(task));
  ASSERT_TRUE(out.ok());
  // Two layers: the task's own outcome, then the optional that would be empty had the answer been
  // dropped.
  EXPECT_TRUE(out.value->has_value()) << "the answer is read; nothing of the feed is touched";
}

}  // namespace
