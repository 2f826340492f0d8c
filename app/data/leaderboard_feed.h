// What the leaderboard page shows, without the page: the service's daily distance ranking
// for one day and board, read from its answers and kept per account, day and board.
//
// A past day is never asked again; today is kept for 30 s unless a refresh forces a new
// fetch. Answers carry the requesting account's own line, so each account has answers of
// its own: one with another account's own line never shows for the one signed in now.
//
//   LeaderboardFeed feed(store);
//   const std::string key = LeaderboardFeed::cacheKey(feed.account(), feed.dateFor(0), "all");
//   if (const auto* e = feed.cached(key, /*today=*/true)) show(e->answer);
//   else if (auto got = co_await feed.fetch(feed.dateFor(0), "all", key)) show(*got);
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lifetime.h"
#include "data/cloud.h"

class OdrixStore;

// One ranked user as the service sent it.
struct RankRow {
  QString id;
  QString nickname;
  QString bio;
  double cm = 0;
  int av = 0;  // 0 or less: no picture
  QString frame;
};

// The requesting account's own standing in one answer.
struct OwnStanding {
  std::optional<int> rank;  // none when unranked
  double cm = 0;
  int av = 0;
};

struct LeaderboardAnswer {
  std::vector<RankRow> rows;
  bool live = false;
  std::optional<OwnStanding> me;
};

// Reads a successful answer: "top" (non-objects skipped, the service's order kept), "live"
// (only the literal true) and "me" (only an object). Wrong kinds read as their defaults.
LeaderboardAnswer readLeaderboardAnswer(const CloudResult& result);

class LeaderboardFeed {
 public:
  using Fetch = std::function<QCoro::Task<CloudResult>(std::string date, std::string board,
                                                       CloudApi::Token token)>;
  using Clock = std::chrono::system_clock;

  struct Entry {
    LeaderboardAnswer answer;
    Clock::time_point at{};
  };

  // What one fetch brought: the answer read, or the service's error.
  struct Fetched {
    std::optional<LeaderboardAnswer> answer;  // none when the fetch failed
    QString error;                            // "加载失败" when the service named none
    int status = 0;
  };

  explicit LeaderboardFeed(OdrixStore* store);

  // Where answers come from; CloudApi::leaderboard unless a benchmark or the screenshots
  // set another. An empty function restores it.
  static void setFetchOverride(Fetch fetch);

  // The account whose own line answers carry: the one signed in while the cloud is active,
  // else none ("").
  QString account() const;
  // The date key (YYYY-MM-DD, UTC+8) of the day `offset` days before today.
  std::string dateFor(int offset) const;
  static std::string cacheKey(const QString& account, const std::string& date,
                              const QString& board);

  // The answer kept under key while it is good: a past day's always, today's for 30 s.
  const Entry* cached(const std::string& key, bool today) const;

  // Asks for date and board with the login in use (a token only while the cloud is active)
  // and keeps a good answer under key. None when the store went or the login it was made
  // for ended meanwhile: the next account's own fetch is on its way then. The feed may go
  // while a fetch waits.
  QCoro::Task<std::optional<Fetched>> fetch(std::string date, QString board, std::string key);

 private:
  struct State {
    Guarded<OdrixStore> store;
    std::map<std::string, Entry> cache;
  };
  std::shared_ptr<State> _state;
};
