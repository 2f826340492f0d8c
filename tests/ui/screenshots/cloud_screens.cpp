// The leaderboard page in its states, the user profile card and the notifications dialog,
// with answers made up here (no service).
#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QTimer>
#include <QVBoxLayout>

#include "core/format.h"
#include "data/json.h"
#include "data/store.h"
#include "screen_registry.h"
#include "support/config_door.h"
#include "ui/cloud/leaderboard_page.h"
#include "ui/cloud/notifications_panel.h"
#include "ui/cloud/user_profile_card.h"
#include "ui/cloud/user_profile_card_view.h"

namespace {

using Json = jsonio::Json;

// Wraps a result that is already known in a task, so a fetch lambda can return it where the page
// or card expects a request. With no co_await inside, it finishes without going back to the event
// loop.
QCoro::Task<CloudResult> ready(CloudResult r) { co_return r; }

// Never answers while the screenshot is taken.
QCoro::Task<CloudResult> pending() {
  QTimer timer;
  timer.setSingleShot(true);
  // One hour (3,600,000 ms). The timer lives in the coroutine's frame, so the task stays suspended
  // on it and the page keeps waiting for an answer.
  timer.start(3600 * 1000);
  co_await qCoro(&timer, &QTimer::timeout);
  co_return CloudResult::failure(QStringLiteral("超时"), 0);
}

// Builds a board reply of `rows` entries. With `withMe`, the entry at index 4 becomes the user's
// own, and a matching "me" object is added at the end.
Json boardAnswer(int rows, bool withMe) {
  // The empty and the very long nickname are layout cases. The list repeats after eight rows, so
  // row 9 has the empty name again.
  static const char* names[] = {"晨跑的猫", "",          "Kevin", "小鹿",
                                "阿星",     "walker_42", "豆豆",  "一只很长很长很长的昵称用户"};
  Json top = Json::array();
  for (int i = 0; i < rows; ++i) {
    Json r = Json::object();
    // The condition groups as (i == 4 && withMe). Without the user, row 4 gets the id "U1004" like
    // its neighbours.
    r["id"] = i == 4 && withMe ? std::string("a1b2c3") : "U" + std::to_string(1000 + i);
    r["nickname"] = i == 4 && withMe ? std::string("小明") : std::string(names[i % 8]);
    r["bio"] = i % 3 == 0 ? std::string("每天一万步，鼠标也不例外") : std::string();
    // Distances fall with the index, so the rows are already in rank order: 820000 for row 0,
    // about 341667 for row 4 (divided by 2.4).
    r["cm"] = 820000.0 / (1 + i * 0.35);
    r["av"] = 0;
    r["frame"] = i == 0 ? std::string("quillo") : std::string();
    top.push_back(r);
  }
  Json out = Json::object();
  out["top"] = top;
  out["live"] = true;
  // Rank 5 is index 4, and the distance repeats the row formula with i = 4. Change them together,
  // or "me" and its row disagree; it also takes at least five rows for that row to exist.
  if (withMe) out["me"] = Json::object({{"rank", 5}, {"cm", 820000.0 / (1 + 4 * 0.35)}, {"av", 0}});
  return out;
}

// Turns the cloud on or off in the fixture's configuration. The prompt counts as dismissed in both
// cases, so the one-time question stays out of the ordinary board screens.
void activeCloud(OdrixStore* store, bool on) {
  fixtureConfig(*store).cloudEnabled = on;
  fixtureConfig(*store).cloudToken = on ? "tok" : "";
  fixtureConfig(*store).cloudPromptDismissed = true;
}

QWidget* boardScreen(ScreenContext& ctx, LeaderboardPage::Fetch fetch, bool cloudOn) {
  activeCloud(ctx.store, cloudOn);
  // The override is shared by the whole class, so it is set just before the page is built and
  // cleared right after. A later page then doesn't inherit this screen's answers.
  LeaderboardPage::setFetchOverride(std::move(fetch));
  auto* page = new LeaderboardPage(ctx.store, nullptr);
  LeaderboardPage::setFetchOverride({});
  return page;
}

NIMBREL_SCREEN("leaderboard", QSize(1000, 720), [](ScreenContext& ctx) -> QWidget* {
  return boardScreen(
      ctx,
      [](std::string, std::string, CloudApi::Token) {
        return ready(CloudResult::success(boardAnswer(200, true)));
      },
      true);
});

NIMBREL_SCREEN("leaderboard-inactive", QSize(1000, 720), [](ScreenContext& ctx) -> QWidget* {
  return boardScreen(
      ctx,
      [](std::string, std::string, CloudApi::Token) {
        return ready(CloudResult::success(boardAnswer(12, false)));
      },
      false);
});

NIMBREL_SCREEN("leaderboard-loading", QSize(1000, 720), [](ScreenContext& ctx) -> QWidget* {
  return boardScreen(
      ctx, [](std::string, std::string, CloudApi::Token) { return pending(); }, true);
});

NIMBREL_SCREEN("leaderboard-empty", QSize(1000, 720), [](ScreenContext& ctx) -> QWidget* {
  return boardScreen(
      ctx,
      [](std::string, std::string, CloudApi::Token) {
        // A successful reply with an empty "top" and no "live" or "me", which is a different case
        // from a failed fetch.
        return ready(CloudResult::success(Json::object({{"top", Json::array()}})));
      },
      true);
});

NIMBREL_SCREEN("leaderboard-error", QSize(1000, 720), [](ScreenContext& ctx) -> QWidget* {
  return boardScreen(
      ctx,
      [](std::string, std::string, CloudApi::Token) {
        return ready(CloudResult::failure(QStringLiteral("连不上服务器，请检查网络后再试"), 0));
      },
      true);
});

NIMBREL_SCREEN("leaderboard-503", QSize(1000, 720), [](ScreenContext& ctx) -> QWidget* {
  return boardScreen(
      ctx,
      [](std::string, std::string, CloudApi::Token) {
        return ready(
            CloudResult::failure(QStringLiteral("服务暂时不可用（503），请稍后再试"), 503));
      },
      true);
});

// The one-time question over the page of a user with the cloud off.
NIMBREL_DIALOG_SCREEN("leaderboard-question", [](ScreenContext& ctx) -> QWidget* {
  QWidget* page = boardScreen(
      ctx,
      [](std::string, std::string, CloudApi::Token) {
        return ready(CloudResult::success(boardAnswer(12, false)));
      },
      false);
  // Has to follow boardScreen, which marks the prompt as dismissed through activeCloud; set
  // earlier, it would be overwritten.
  fixtureConfig(*ctx.store).cloudPromptDismissed = false;
  return page;
});

// A host window with the card over it.
QWidget* cardScreen(UserProfileCardArgs args, CloudResult answer) {
  auto* host = new QWidget;
  // The card opens on the next turn of the event loop, after the host has been returned. Arguments
  // and answer are captured by value because this function's locals are gone by then, and with the
  // host as context the call is dropped if the host is deleted first.
  QTimer::singleShot(0, host, [host, args, answer] {
    UserProfileCardView::setFetchOverride([answer](std::string) { return ready(answer); });
    showUserProfileCard(host, args);
    UserProfileCardView::setFetchOverride({});
  });
  return host;
}

// The card is someone else's when myId differs from id, and the user's own when both are
// "K7QM-3XPA".
UserProfileCardArgs cardArgs(bool friendButton) {
  UserProfileCardArgs a;
  a.id = QStringLiteral("K7QM-3XPA");
  a.nickname = QStringLiteral("晨跑的猫");
  a.bio = QStringLiteral("每天一万步，鼠标也不例外");
  a.av = 0;
  a.myId = friendButton ? QStringLiteral("a1b2c3") : QStringLiteral("K7QM-3XPA");
  a.token = QStringLiteral("tok");
  return a;
}

// Nickname and bio repeat those in cardArgs; intro, status and frame are set only in this answer.
// The intro's line break tests text of more than one line.
Json profile() {
  return Json::object(
      {{"nickname", "晨跑的猫"},
       {"bio", "每天一万步，鼠标也不例外"},
       {"intro", "写代码的时候鼠标动得最多。\n周末会去爬山，欢迎一起比一比谁走得远。"},
       {"st", "在线 · 专注工作"},
       {"frame", "quillo"},
       {"av", 0}});
}

NIMBREL_DIALOG_SCREEN("profile-card", [](ScreenContext&) -> QWidget* {
  return cardScreen(cardArgs(true), CloudResult::success(profile()));
});

NIMBREL_DIALOG_SCREEN("profile-card-own", [](ScreenContext&) -> QWidget* {
  return cardScreen(cardArgs(false), CloudResult::success(profile()));
});

NIMBREL_DIALOG_SCREEN("profile-card-404", [](ScreenContext&) -> QWidget* {
  return cardScreen(cardArgs(true), CloudResult::failure(QStringLiteral("找不到这个用户"), 404));
});

NIMBREL_DIALOG_SCREEN("profile-card-failed", [](ScreenContext&) -> QWidget* {
  return cardScreen(cardArgs(true), CloudResult::failure(QStringLiteral("连不上服务器"), 0));
});

NIMBREL_DIALOG_SCREEN("notifications", [](ScreenContext&) -> QWidget* {
  auto* host = new QWidget;
  QTimer::singleShot(0, host, [host] {
    const int64_t at = 1742108400000;  // 2025-03-16 15:00 at UTC+8
    // Newest first: 15:00, an hour earlier, a day earlier and three days earlier, with a different
    // kind for each notice.
    std::vector<Notice> items = {
        {1, QStringLiteral("friend"), QStringLiteral("晨跑的猫 请求加你为好友"), at},
        {2, QStringLiteral("avatar"), QStringLiteral("你的新头像已通过审核"), at - 3600 * 1000},
        {3, QStringLiteral("system"),
         QStringLiteral("排行榜每天零点（北京时间）重新开始，记得上报今日数据。"),
         at - 86400 * 1000},
        {4, QStringLiteral("ban"), QStringLiteral("你的签名因包含不当内容已被重置"),
         at - 3 * 86400 * 1000},
    };
    showNoticeDialog(host, std::move(items));
  });
  return host;
});

NIMBREL_DIALOG_SCREEN("notifications-empty", [](ScreenContext&) -> QWidget* {
  auto* host = new QWidget;
  QTimer::singleShot(0, host, [host] { showNoticeDialog(host, {}); });
  return host;
});

}  // namespace
