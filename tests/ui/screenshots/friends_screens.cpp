// The friends page in its states: without an active cloud, loading, the first load failed,
// no friends yet, friends with requests, the add tab, and an open conversation.
#include "data/cloud.h"
#include "data/json.h"
#include "data/store.h"
#include "screen_registry.h"
#include "support/cloud_probes.h"
#include "support/config_door.h"
#include "support/given_friends_feed.h"
#include "ui/cloud/friends_page.h"

namespace {

using Json = jsonio::Json;

// Signs the fixture in for the screen and puts its configuration back when the screen goes.
struct SignedIn : QObject {
  // Copies the configuration before changing it. As a child of the owner, this object is deleted
  // with the page, after the page's own destructor body has run, and the restore happens then.
  SignedIn(OdrixStore* s, QObject* owner, bool cloudOn) : store(s), saved(s->config) {
    setParent(owner);
    fixtureConfig(*s).cloudToken = "screens";
    fixtureConfig(*s).cloudId = "MMMM-2345";
    fixtureConfig(*s).cloudEnabled = cloudOn;
  }
  // Puts back the whole configuration, so changes made through the page are undone too. The store
  // is not owned and must outlive the page.
  ~SignedIn() override { fixtureConfig(*store) = saved; }
  OdrixStore* store;
  AppConfig saved;
};

// The page without a poller: each screen gives it its answers and polls once.
FriendsPage* page(ScreenContext& ctx, std::shared_ptr<GivenFriendsFeed> given = nullptr,
                  bool cloudOn = true) {
  // With no poller, answers arrive only through an explicit pollNow(), which keeps each picture
  // the same from run to run.
  FriendsPageOptions o;
  o.startPoller = false;
  if (given) o.feed = feedOf(given);
  auto* p = new FriendsPage(ctx.store, std::move(o));
  // The page owns this object. It is created after the page, so the refresh() that follows is what
  // lets the page take in the signed-in configuration.
  new SignedIn(ctx.store, p, cloudOn);
  p->refresh();
  return p;
}

// The page after one full refresh that brought these answers.
FriendsPage* answered(ScreenContext& ctx, CloudResult friends, CloudResult convos) {
  // The answers go into the feed before the poll, since pollNow(true) is what asks for them.
  auto given = std::make_shared<GivenFriendsFeed>();
  given->full = friends::FullAnswers{std::move(friends), std::move(convos), std::nullopt};
  FriendsPage* p = page(ctx, given);
  p->pollNow(true);
  return p;
}

const int64_t kNoon = 1'741'150'020'000;  // 2025-03-05 12:47 UTC+8

Json person(const char* id, const char* nickname, bool online, const char* st, const char* bio) {
  return Json{{"id", id}, {"nickname", nickname}, {"bio", bio}, {"av", 0}, {"online", online},
              {"st", st}, {"frame", ""}};
}

// Four friends that mix online and offline, with and without status or bio, one of them without a
// nickname. There is always one outgoing request; the incoming one is there only with
// `withRequests`.
CloudResult friendsAnswer(bool withRequests) {
  Json friends = Json::array({person("ABCD-2345", "小鹿", true, "在写周报", ""),
                              person("BCDE-3456", "阿泽", true, "", "每天一万步"),
                              person("CDEF-4567", "", false, "", ""),
                              person("DEFG-5678", "Lena", false, "忙", "鼠标就是我的跑步机")});
  Json incoming =
      withRequests ? Json::array({person("EFGH-6789", "跑酷的猫", true, "", "")}) : Json::array();
  Json outgoing = Json::array({person("FGHJ-789A", "老周", false, "", "")});
  return CloudResult::success(
      Json{{"friends", friends}, {"incoming", incoming}, {"outgoing", outgoing}});
}

// The ids, nicknames and online flags repeat those of friendsAnswer and should change together
// with them. The unread counts cover none, a few and a three-digit number (0, 2 and 120).
CloudResult convosAnswer() {
  return CloudResult::success(
      Json{{"conversations", Json::array({Json{{"id", "ABCD-2345"},
                                               {"nickname", "小鹿"},
                                               {"av", 0},
                                               {"online", true},
                                               {"last", "今天走了 3.2 公里！"},
                                               {"unread", 2},
                                               {"st", "在写周报"},
                                               {"frame", ""}},
                                          Json{{"id", "BCDE-3456"},
                                               {"nickname", "阿泽"},
                                               {"av", 0},
                                               {"online", true},
                                               {"last", "好的，明天见"},
                                               {"unread", 120},
                                               {"st", ""},
                                               {"frame", ""}},
                                          Json{{"id", "DEFG-5678"},
                                               {"nickname", "Lena"},
                                               {"av", 0},
                                               {"online", false},
                                               {"last", "http://example.invalid 这个别点"},
                                               {"unread", 0},
                                               {"st", ""},
                                               {"frame", ""}}})}});
}

CloudResult chatAnswer() {
  Json list = Json::array();
  // The first string of a pair marks the sender: non-empty is the user, empty is the friend
  // ABCD-2345.
  const char* lines[][2] = {
      {"", "早！今天的目标定了多少？"},
      {"me", "五公里，昨天差一点点"},
      {"", "我也是。上午开会基本没动鼠标，下午估计要狂拖表格了哈哈"},
      {"me", "今天走了 3.2 公里！已经超过昨天的一半了，晚上再补一点应该能达标。"},
      {"", "厉害 👍"}};
  int64_t at = kNoon;
  for (const auto& l : lines) {
    list.push_back(Json{{"from", l[0][0] ? "me" : "ABCD-2345"}, {"text", l[1]}, {"at", at}});
    // Seven minutes apart and oldest first: the five messages run from 12:47 to 13:15 at UTC+8.
    at += 7 * 60 * 1000;
  }
  return CloudResult::success(Json{{"messages", list}});
}

const QSize kSize(1000, 680);

NIMBREL_SCREEN("friends-inactive", kSize,
               [](ScreenContext& ctx) -> QWidget* { return page(ctx, nullptr, false); });
// The cloud is on, but no feed is given and nothing is polled, so no answer ends the loading
// state.
NIMBREL_SCREEN("friends-loading", kSize, [](ScreenContext& ctx) -> QWidget* { return page(ctx); });
NIMBREL_SCREEN("friends-error", kSize, [](ScreenContext& ctx) -> QWidget* {
  auto given = std::make_shared<GivenFriendsFeed>();
  // The friends request fails and the other two answers are absent, so the page has no earlier
  // list to fall back on.
  given->full =
      friends::FullAnswers{CloudResult::failure(QStringLiteral("连不上服务器，请检查网络"), 0),
                           std::nullopt, std::nullopt};
  FriendsPage* p = page(ctx, given);
  p->pollNow(true);
  return p;
});
NIMBREL_SCREEN("friends-empty", kSize, [](ScreenContext& ctx) -> QWidget* {
  // Both requests succeed with objects that lack even the "friends" and "conversations" keys, so
  // the page has to treat a missing list as an empty one.
  return answered(ctx, CloudResult::success(Json::object()), CloudResult::success(Json::object()));
});
NIMBREL_SCREEN("friends-list", kSize, [](ScreenContext& ctx) -> QWidget* {
  return answered(ctx, friendsAnswer(true), convosAnswer());
});
NIMBREL_SCREEN("friends-add", kSize, [](ScreenContext& ctx) -> QWidget* {
  FriendsPage* p = answered(ctx, friendsAnswer(false), convosAnswer());
  // The tab is switched after the poll, so the page already holds its answers.
  p->setTab(2);
  return p;
});
NIMBREL_SCREEN("friends-messages", kSize, [](ScreenContext& ctx) -> QWidget* {
  FriendsPage* p = answered(ctx, friendsAnswer(false), convosAnswer());
  p->setTab(1);
  return p;
});
NIMBREL_SCREEN("friends-chat", kSize, [](ScreenContext& ctx) -> QWidget* {
  auto given = std::make_shared<GivenFriendsFeed>();
  given->full = friends::FullAnswers{friendsAnswer(false), convosAnswer(), std::nullopt};
  FriendsPage* p = page(ctx, given);
  p->pollNow(true);
  // The id must be the one chatAnswer uses for the friend's messages. The full poll comes first,
  // so this friend is already known when the chat opens.
  FriendsPageProbe::openChat(*p, QStringLiteral("ABCD-2345"));
  // The messages are put in the feed once the chat is open, and the second poll, not a full one
  // this time, brings them in.
  given->conversation = chatAnswer();
  p->pollNow(false);
  return p;
});

}  // namespace
