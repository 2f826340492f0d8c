// The poller on a manual clock: its cadence with and without an open conversation, the
// back-off after failures, refreshes folded into one, pause and resume, and disposal while
// a fetch is under way.
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "data/friends_poller.h"
#include "support/manual_timers.h"
#include "support/qt_app.h"

namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

class PollerTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureQtApp(); }
  // A fetch still waiting ends here, so that no tick outlives its test.
  void TearDown() override {
    for (size_t i = 0; i < gates.size(); ++i)
      if (gates[i].waiting) gates[i].release(true);
  }

  // A fetch answers at once with the next scripted result (true when none is left), or
  // waits on a gate while `slow` is set; "throw" throws.
  enum class Answer { ok, fail, fail_throw };
  static QCoro::Task<bool> fetchImpl(PollerTest* t, bool full) {
    t->calls.push_back({t->timers->now(), full});
    if (t->slow) {
      t->gates.emplace_back();
      Gate* g = &t->gates.back();
      co_return co_await g->wait();
    }
    Answer a = Answer::ok;
    if (!t->script.empty()) {
      a = t->script.front();
      t->script.pop_front();
    }
    if (a == Answer::fail_throw) throw std::runtime_error("boom");
    co_return a == Answer::ok;
  }

  std::unique_ptr<FriendsPoller> make() {
    FriendsPoller::Settings s;
    s.fetch = [this](bool full) { return fetchImpl(this, full); };
    s.isChatActive = [this] { return chat; };
    return std::make_unique<FriendsPoller>(std::move(s), timers);
  }

  std::vector<bool> kinds() const {
    std::vector<bool> out;
    for (const auto& c : calls) out.push_back(c.full);
    return out;
  }
  std::vector<milliseconds> gaps() const {
    std::vector<milliseconds> out;
    for (size_t i = 1; i < calls.size(); ++i) out.push_back(calls[i].at - calls[i - 1].at);
    return out;
  }

  struct Call {
    milliseconds at;
    bool full;
  };
  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  std::vector<Call> calls;
  std::deque<Answer> script;
  std::deque<Gate> gates;
  bool chat = false;
  bool slow = false;
};

TEST_F(PollerTest, CadenceWithAndWithoutAConversation) {
  auto p = make();
  EXPECT_TRUE(p->paused());
  EXPECT_TRUE(calls.empty());
  p->start();
  timers->advance(35s);
  // Nothing open: every tick full, 10 s apart.
  EXPECT_EQ(kinds(), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(gaps(), (std::vector<milliseconds>{10s, 10s, 10s}));
  EXPECT_EQ(timers->pending(), 1);

  // A conversation opens; the refresh makes a full tick and the rhythm starts over:
  // full, light, light, full, 5 s apart.
  calls.clear();
  chat = true;
  p->refresh();
  timers->advance(30s);
  EXPECT_EQ(kinds(), (std::vector<bool>{true, false, false, true, false, false, true}));
  EXPECT_EQ(gaps(), std::vector<milliseconds>(6, 5s));
  EXPECT_EQ(timers->pending(), 1) << "one timer at a time";
}

TEST_F(PollerTest, FailuresBackOffAndOneSuccessRestoresTheRhythm) {
  chat = true;
  script = {Answer::fail, Answer::fail_throw, Answer::fail, Answer::fail,
            Answer::fail, Answer::ok,         Answer::ok};
  auto p = make();
  p->start();
  timers->advance(10s + 20s + 40s + 60s + 60s + 5s);
  EXPECT_EQ(gaps(), (std::vector<milliseconds>{10s, 20s, 40s, 60s, 60s, 5s}));
  // After a failure the next tick is full; after the success the light ticks return.
  EXPECT_EQ(kinds(), (std::vector<bool>{true, true, true, true, true, true, false}));
  EXPECT_EQ(p->failures(), 0);
  EXPECT_EQ(p->nextDelay(), 5s);
  chat = false;
  EXPECT_EQ(p->nextDelay(), 10s);
}

TEST_F(PollerTest, RefreshesDuringATickGiveOneFullTickRightAfterEvenWhenItFailed) {
  chat = true;
  slow = true;
  auto p = make();
  p->start();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(p->running());
  p->refresh();
  p->refresh();
  p->refresh();
  EXPECT_EQ(calls.size(), 1u) << "never two fetches at once";
  EXPECT_EQ(timers->pending(), 0);
  gates.back().release(false);
  ASSERT_EQ(calls.size(), 2u) << "the folded refresh runs at once, without the back-off";
  EXPECT_TRUE(calls[1].full);
  EXPECT_EQ(calls[1].at, calls[0].at);
  EXPECT_EQ(p->failures(), 1);
  gates.back().release(true);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(timers->nextIn(), 5s);
}

TEST_F(PollerTest, PauseDuringATickDropsTheQueuedRefreshAndResumeTicksAtOnce) {
  slow = true;
  auto p = make();
  p->start();
  p->refresh();
  p->pause();
  gates.back().release(false);
  EXPECT_EQ(p->failures(), 1) << "the tick still counts";
  EXPECT_FALSE(p->pendingRefresh());
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(timers->pending(), 0);
  timers->advance(120s);
  EXPECT_EQ(calls.size(), 1u) << "nothing while paused";
  p->resume();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[1].full);
}

TEST_F(PollerTest, CallsThatDoNothing) {
  auto p = make();
  p->refresh();  // before start
  EXPECT_TRUE(calls.empty());
  p->start();
  EXPECT_EQ(calls.size(), 1u);
  p->resume();  // not paused
  EXPECT_EQ(calls.size(), 1u);
  p->pause();
  p->refresh();
  EXPECT_EQ(calls.size(), 1u);
  p->dispose();
  p->refresh();
  p->start();
  p->resume();
  timers->advance(60s);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(timers->pending(), 0);
}

TEST_F(PollerTest, ADisposedOrDestroyedPollerChangesNothingWhenItsFetchEnds) {
  slow = true;
  auto p = make();
  p->start();
  p->refresh();
  p->dispose();
  gates.back().release(false);
  EXPECT_EQ(p->failures(), 0) << "counters stay as they were";
  EXPECT_EQ(timers->pending(), 0);

  // The page (and its poller) gone while the fetch is suspended.
  auto q = make();
  q->start();
  q.reset();
  gates.back().release(true);
  timers->advance(60s);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(timers->pending(), 0);
}

}  // namespace
