// The friends page's work on the user-interface thread: the shell's rebuild at every
// active tick, a poll of a 2,000-message conversation that changes nothing or brings one
// message, one painted frame of that chat, and building the friends tab for 500 friends
// (alone and through its first painted frame), and an answer with 100,000 requests and
// conversations.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "data/cloud.h"
#include "data/json.h"
#include "data/store.h"
#include "support/cloud_probes.h"
#include "support/config_door.h"
#include "support/given_friends_feed.h"
#include "ui/bench_store.h"
#include "ui/cloud/chat_view.h"
#include "ui/cloud/friends_page.h"

namespace {

using Json = jsonio::Json;
const QString kPeer = QStringLiteral("ABCD-2345");

OdrixStore* signedInStore() {
  static QTemporaryDir dir;
  static std::unique_ptr<OdrixStore> store = [] {
    benchApp();
    auto s = QCoro::waitFor(OdrixStore::open(dir.path()));
    fixtureConfig(*s).cloudEnabled = true;
    fixtureConfig(*s).cloudToken = "bench";
    fixtureConfig(*s).cloudId = "MMMM-2345";
    return s;
  }();
  return store.get();
}

// The answers the page's next poll takes; taking them moves them, so a benchmark gives them
// again (outside the timing) before each poll.
std::shared_ptr<GivenFriendsFeed>& given() {
  static auto feed = std::make_shared<GivenFriendsFeed>();
  return feed;
}

// One full refresh that brings these answers.
void answerFull(FriendsPage& page, CloudResult friends, CloudResult convos) {
  given()->full = friends::FullAnswers{std::move(friends), std::move(convos), std::nullopt};
  page.pollNow(true);
}

// One light refresh of the open conversation that brings this answer.
void answerLight(FriendsPage& page, CloudResult conversation) {
  given()->conversation = std::move(conversation);
  page.pollNow(false);
}

std::unique_ptr<FriendsPage> makePage() {
  FriendsPageOptions o;
  o.startPoller = false;
  o.feed = feedOf(given());
  auto page = std::make_unique<FriendsPage>(signedInStore(), std::move(o));
  page->resize(1000, 700);
  page->show();
  QCoreApplication::processEvents();
  return page;
}

CloudResult people(int n) {
  Json list = Json::array();
  for (int i = 0; i < n; ++i)
    list.push_back(Json{{"id", "F" + std::to_string(i)},
                        {"nickname", "好友" + std::to_string(i)},
                        {"bio", "每天走一万步"},
                        {"av", 0},
                        {"online", i % 3 == 0},
                        {"st", i % 5 == 0 ? "在忙" : ""},
                        {"frame", ""}});
  return CloudResult::success(Json{{"friends", list}});
}

CloudResult convos() {
  return CloudResult::success(Json{
      {"conversations", Json::array({Json{{"id", kPeer.toStdString()}, {"nickname", "小鹿"}}})}});
}

CloudResult chat(int n) {
  Json list = Json::array();
  for (int i = 0; i < n; ++i)
    list.push_back(Json{
        {"from", i % 2 ? "me" : kPeer.toStdString()},
        {"text", "第 " + std::to_string(i) + " 条：今天走了多少？下午开会，估计要晚点才能动起来。"},
        {"at", int64_t(1'741'150'020'000) + i * 60'000}});
  return CloudResult::success(Json{{"messages", list}});
}

// A page with one friend and the 2,000-message conversation open and shown.
std::unique_ptr<FriendsPage> chatPage() {
  auto page = makePage();
  answerFull(
      *page,
      CloudResult::success(Json{{"friends", Json::array({Json{{"id", kPeer.toStdString()}}})}}),
      convos());
  FriendsPageProbe::openChat(*page, kPeer);
  answerLight(*page, chat(2000));
  QCoreApplication::processEvents();
  return page;
}

void BM_RefreshAtATick(benchmark::State& state) {
  auto page = makePage();
  answerFull(*page, people(50), convos());
  for (auto _ : state) page->refresh();
}
BENCHMARK(BM_RefreshAtATick)->Unit(benchmark::kMicrosecond);

void BM_PollNothingNew_2000(benchmark::State& state) {
  auto page = chatPage();
  const CloudResult same = chat(2000);
  for (auto _ : state) {
    state.PauseTiming();
    given()->conversation = same;
    state.ResumeTiming();
    page->pollNow(false);
  }
}
BENCHMARK(BM_PollNothingNew_2000)->Unit(benchmark::kMicrosecond);

void BM_PollOneNewMessage_2000(benchmark::State& state) {
  auto page = chatPage();
  const CloudResult before = chat(2000), after = chat(2001);
  for (auto _ : state) {
    state.PauseTiming();
    answerLight(*page, before);  // back to 2,000 (a reset)
    QCoreApplication::processEvents();
    given()->conversation = after;
    state.ResumeTiming();
    page->pollNow(false);
  }
}
BENCHMARK(BM_PollOneNewMessage_2000)->Unit(benchmark::kMicrosecond);

void BM_ChatFrame_2000(benchmark::State& state) {
  auto page = chatPage();
  ChatView* view = page->findChild<ChatView*>();
  view->scrollToEnd();
  QCoreApplication::processEvents();
  QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    view->viewport()->render(&p);
  }
}
BENCHMARK(BM_ChatFrame_2000)->Unit(benchmark::kMicrosecond);

// The frame after the 2,000 messages of a conversation just opened arrive: taken in and
// the page painted (the rows in sight measured and drawn, the view at its end).
void BM_ChatAnswerFrame_2000(benchmark::State& state) {
  auto page = chatPage();
  const CloudResult none = chat(0), all = chat(2000);
  QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    state.PauseTiming();
    answerLight(*page, none);
    QCoreApplication::processEvents();
    given()->conversation = all;
    state.ResumeTiming();
    page->pollNow(false);
    QCoreApplication::processEvents();
    QPainter p(&image);
    page->render(&p);
  }
}
BENCHMARK(BM_ChatAnswerFrame_2000)->Unit(benchmark::kMillisecond);

void BM_FriendsTab_500(benchmark::State& state) {
  auto page = makePage();
  const CloudResult none = people(0), many = people(500);
  for (auto _ : state) {
    state.PauseTiming();
    answerFull(*page, none, convos());
    QCoreApplication::processEvents();
    given()->full = friends::FullAnswers{many, convos(), std::nullopt};
    state.ResumeTiming();
    page->pollNow(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
}
BENCHMARK(BM_FriendsTab_500)->Unit(benchmark::kMillisecond);

// The same, through the first painted frame of the page (the rows in sight are painted).
void BM_FriendsTabFirstFrame_500(benchmark::State& state) {
  auto page = makePage();
  const CloudResult none = people(0), many = people(500);
  QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    state.PauseTiming();
    answerFull(*page, none, convos());
    QCoreApplication::processEvents();
    given()->full = friends::FullAnswers{many, convos(), std::nullopt};
    state.ResumeTiming();
    page->pollNow(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPainter p(&image);
    page->render(&p);
  }
}
BENCHMARK(BM_FriendsTabFirstFrame_500)->Unit(benchmark::kMillisecond);

// A hostile answer: 100,000 friend requests each way and 100,000 conversations, taken in
// and laid out (the page keeps the first rows of each; the goal is one answer within 40 ms).
void BM_HugeListsAnswer_100000(benchmark::State& state) {
  auto page = makePage();
  Json many = Json::array();
  for (int i = 0; i < 100'000; ++i) many.push_back(Json{{"id", "R" + std::to_string(i)}});
  const CloudResult none = people(0);
  const CloudResult requests = CloudResult::success(
      Json{{"friends", Json::array()}, {"incoming", many}, {"outgoing", many}});
  const CloudResult conversations = CloudResult::success(Json{{"conversations", many}});
  for (auto _ : state) {
    state.PauseTiming();
    answerFull(*page, none, convos());
    QCoreApplication::processEvents();
    given()->full = friends::FullAnswers{requests, conversations, std::nullopt};
    state.ResumeTiming();
    page->pollNow(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
}
BENCHMARK(BM_HugeListsAnswer_100000)->Unit(benchmark::kMillisecond);

}  // namespace
