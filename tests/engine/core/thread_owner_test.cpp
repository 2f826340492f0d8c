// The thread owner that capture, tray and capsule share: its start and stop rules with
// scripted threads (the capture's own rules are tested with the capture engine).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/scripted_threads.h"
#include "thread_owner.h"

namespace {

using nimbrel::test::ScriptedThreads;
using odrix::RunToken;
using odrix::ThreadJob;
using odrix::ThreadLimits;
using odrix::ThreadOwner;

// What the owned thread does, and what callers can see of it.
struct Service {
  enum class Body {
    kServe,
    kEndOnItsOwn,
    kReadyLate,
    kPublishLate,
    kSlowToEnd
  } body = Body::kServe;
  std::atomic<uintptr_t> window{0};
  std::atomic<int> runs{0};
  std::atomic<int> wakes{0};
  std::atomic<bool> mayPublish{true};
  std::atomic<bool> published{false};
  std::atomic<bool> mayEnd{false};

  static void run(const RunToken& run, void* self) {
    auto& s = *static_cast<Service*>(self);
    const int id = ++s.runs;
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    switch (s.body) {
      case Body::kServe:
        if (!run.publish(s.window, id)) return;
        run.markRunning();
        break;
      case Body::kEndOnItsOwn:  // as when its X server goes away
        run.markRunning();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
      case Body::kReadyLate:  // comes up after its start stopped waiting
        while (run.current()) pause();
        run.markRunning();
        return;
      case Body::kSlowToEnd:  // still busy well after its stop
        run.markRunning();
        while (run.current()) pause();
        while (!s.mayEnd) pause();
        return;
      case Body::kPublishLate:  // a stop comes before its window exists
        while (!s.mayPublish) pause();
        s.published = run.publish(s.window, id);
        if (s.published) run.markRunning();
        break;
    }
    while (run.current()) pause();
    run.withdraw(s.window, id);
  }
  static void wake(void* self) { ++static_cast<Service*>(self)->wakes; }
};

class ThreadOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override { ScriptedThreads::script().reset(); }
  void TearDown() override { ScriptedThreads::script().reset(); }

  ThreadOwner& owner(bool keepEndedUntilStop = false) {
    _made = std::make_unique<ThreadOwner>(ThreadJob{&Service::run, &Service::wake, &service},
                                          ThreadLimits{300, 1000, keepEndedUntilStop},
                                          ScriptedThreads::system());
    return *_made;
  }

  Service service;
  std::unique_ptr<ThreadOwner> _made;
  ScriptedThreads& threads = ScriptedThreads::script();
};

TEST_F(ThreadOwnerTest, AThreadThatEndedOnItsOwnIsReplacedByTheNextStart) {
  ThreadOwner& o = owner();
  service.body = Service::Body::kEndOnItsOwn;
  ASSERT_TRUE(o.start());
  EXPECT_EQ(threads.created, 1);
  // Its end clears its running mark; the owner still holds it until the next start.
  for (int i = 0; i < 500 && o.running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(o.running());
  EXPECT_TRUE(o.holdsThread());

  service.body = Service::Body::kServe;
  EXPECT_TRUE(o.start());
  EXPECT_EQ(threads.created, 2);
  EXPECT_EQ(service.window.load(), 2u);
  EXPECT_TRUE(o.stop());
  EXPECT_FALSE(o.running());
  EXPECT_EQ(service.window.load(), 0u);
  EXPECT_FALSE(o.holdsThread());
}

TEST_F(ThreadOwnerTest, UnderTheCaptureRuleAnEndedThreadIsKeptUntilAStop) {
  ThreadOwner& o = owner(true);
  service.body = Service::Body::kEndOnItsOwn;
  ASSERT_TRUE(o.start());
  for (int i = 0; i < 500 && o.running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  service.body = Service::Body::kServe;
  EXPECT_FALSE(o.start());
  EXPECT_EQ(threads.created, 1);
  EXPECT_TRUE(o.stop());
  EXPECT_TRUE(o.start());
  EXPECT_EQ(threads.created, 2);
}

TEST_F(ThreadOwnerTest, AThreadReadyAfterItsStartGaveUpNeverPassesForRunning) {
  ThreadOwner& o = owner();
  service.body = Service::Body::kReadyLate;
  threads.letGo = true;  // and it outlives the wait of the start that replaces it
  EXPECT_FALSE(o.start());
  EXPECT_FALSE(o.running());

  service.body = Service::Body::kServe;
  threads.letGo = false;
  ASSERT_TRUE(o.start());  // the late thread's generation ended: it marks itself in vain
  threads.waitForLingering();
  EXPECT_TRUE(o.running());
  EXPECT_TRUE(o.stop());
  EXPECT_FALSE(o.running());
  EXPECT_EQ(o.lateThreads(), 0u);  // joined by that stop, now that it has ended
}

// A thread that outlives its stop's wait runs the library's code until it ends: the owner
// keeps it, joins it once it has ended, and at unload waits for it however long it takes.
TEST_F(ThreadOwnerTest, AThreadThatOutlivesItsStopIsJoinedLaterAndAwaitedAtUnload) {
  ThreadOwner& o = owner();
  service.body = Service::Body::kSlowToEnd;
  threads.letGo = true;
  ASSERT_TRUE(o.start());
  EXPECT_FALSE(o.stop());  // its wait ran out
  EXPECT_FALSE(o.running());
  EXPECT_FALSE(o.holdsThread());
  EXPECT_EQ(o.lateThreads(), 1u);

  // A newer start runs beside it; a stop after the late one ended joins both.
  threads.letGo = false;
  service.body = Service::Body::kServe;
  ASSERT_TRUE(o.start());
  EXPECT_EQ(o.lateThreads(), 1u);
  service.mayEnd = true;
  threads.waitForLingering();
  EXPECT_TRUE(o.stop());
  EXPECT_EQ(o.lateThreads(), 0u);
  EXPECT_EQ(threads.joined, 2);

  // Once more, and the owner goes (as at unload) while the late thread still runs.
  service.mayEnd = false;
  service.body = Service::Body::kSlowToEnd;
  threads.letGo = true;
  ASSERT_TRUE(o.start());
  EXPECT_FALSE(o.stop());
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    service.mayEnd = true;
  });
  _made.reset();
  EXPECT_EQ(threads.lingering, 0) << "the owner went while its thread still ran";
  EXPECT_EQ(threads.joined, 3);
  later.join();
}

TEST_F(ThreadOwnerTest, AStopBeforeTheWindowIsPublishedEndsTheThread) {
  ThreadOwner& o = owner();
  service.body = Service::Body::kPublishLate;
  service.mayPublish = false;
  EXPECT_FALSE(o.start());
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    service.mayPublish = true;
  });
  EXPECT_TRUE(o.stop());  // the thread could not be woken through a window: it ends itself
  later.join();
  EXPECT_FALSE(service.published);
  EXPECT_EQ(service.window.load(), 0u);
  EXPECT_EQ(service.wakes, 1);
}

TEST_F(ThreadOwnerTest, FailuresToMakeAThreadAreNamedAndStartsAfterThemWork) {
  ThreadOwner& o = owner();
  threads.failCreate = true;
  ThreadOwner::Failure failure;
  EXPECT_FALSE(o.start(&failure));
  EXPECT_EQ(std::u16string(failure.function), u"CreateThread");
  EXPECT_EQ(failure.code, 8u);
  EXPECT_FALSE(o.holdsThread());
  threads.failCreate = false;
  EXPECT_TRUE(o.start());
  EXPECT_TRUE(o.stop());
  EXPECT_TRUE(o.stop());  // harmless when nothing runs
  EXPECT_EQ(service.wakes, 1);
}

TEST_F(ThreadOwnerTest, ReleasingTheOwnerStopsItsThread) {
  ThreadOwner& o = owner();
  ASSERT_TRUE(o.start());
  _made.reset();  // as at unload
  EXPECT_EQ(service.wakes, 1);
  EXPECT_EQ(service.window.load(), 0u);
  EXPECT_EQ(threads.joined, 1);
}

}  // namespace
