#include "data/leaderboard_feed.h"

#include <algorithm>
#include <climits>

#include "core/format.h"
#include "data/cloud_session.h"
#include "data/json.h"
#include "data/store.h"

using Json = jsonio::Json;
using namespace std::chrono;

namespace {

constexpr auto kTodayFresh = seconds(30);

QString qs(const std::string& s) { return QString::fromStdString(s); }

int clampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

LeaderboardFeed::Fetch& fetchOverride() {
  static LeaderboardFeed::Fetch f;
  return f;
}

}  // namespace

LeaderboardAnswer readLeaderboardAnswer(const CloudResult& result) {
  LeaderboardAnswer out;
  for (const Json& item : result.objects("top")) {
    RankRow r;
    r.id = qs(cloudjson::text(item, "id"));
    r.nickname = qs(cloudjson::text(item, "nickname"));
    r.bio = qs(cloudjson::text(item, "bio"));
    r.frame = qs(cloudjson::text(item, "frame"));
    r.cm = cloudjson::number(item, "cm").value_or(0.0);
    r.av = clampInt(cloudjson::integer(item, "av", 0));
    out.rows.push_back(std::move(r));
  }
  out.live = result.flag("live");
  const Json& data = result.data();
  if (const auto it = data.find("me"); it != data.end() && it->is_object()) {
    OwnStanding me;
    if (const auto rank = cloudjson::number(*it, "rank"))
      me.rank = clampInt(int64_t(std::clamp(*rank, double(INT_MIN), double(INT_MAX))));
    me.cm = cloudjson::number(*it, "cm").value_or(0.0);
    me.av = clampInt(cloudjson::integer(*it, "av", 0));
    out.me = me;
  }
  return out;
}

LeaderboardFeed::LeaderboardFeed(OdrixStore* store)
    : _state(std::make_shared<State>(State{guardOf(store), {}})) {}

void LeaderboardFeed::setFetchOverride(Fetch fetch) { fetchOverride() = std::move(fetch); }

QString LeaderboardFeed::account() const {
  const AppConfig& c = _state->store->config;
  return cloudActive(c) ? qs(c.cloudId) : QString();
}

std::string LeaderboardFeed::dateFor(int offset) const {
  return dateKey(_state->store->now() - hours(24) * offset);
}

std::string LeaderboardFeed::cacheKey(const QString& account, const std::string& date,
                                      const QString& board) {
  return account.toStdString() + "|" + date + "|" + board.toStdString();
}

const LeaderboardFeed::Entry* LeaderboardFeed::cached(const std::string& key, bool today) const {
  const auto it = _state->cache.find(key);
  if (it == _state->cache.end()) return nullptr;
  if (today && _state->store->now() - it->second.at >= kTodayFresh) return nullptr;
  return &it->second;
}

QCoro::Task<std::optional<LeaderboardFeed::Fetched>> LeaderboardFeed::fetch(std::string date,
                                                                            QString board,
                                                                            std::string key) {
  // Only the shared state past the first await: the feed may be gone by then.
  const std::shared_ptr<State> state = _state;
  if (!state->store) co_return std::nullopt;
  OdrixStore& store = *state->store;
  const CloudSession::Call login = store.session().call();
  const CloudApi::Token token =
      cloudActive(store.config) ? CloudApi::Token(login.token) : CloudApi::Token(std::nullopt);
  // One await per statement: g++ 12 mishandles a co_await inside a conditional.
  CloudResult r;
  if (const Fetch& f = fetchOverride())
    r = co_await f(date, board.toStdString(), token);
  else
    r = co_await CloudApi::leaderboard(date, board.toStdString(), token);
  if (!state->store || !state->store->session().isCurrent(login)) co_return std::nullopt;
  Fetched out;
  if (r.ok()) {
    out.answer = readLeaderboardAnswer(r);
    state->cache[key] = Entry{*out.answer, state->store->now()};
  } else {
    out.error = r.error && !r.error->isEmpty() ? *r.error : QStringLiteral("加载失败");
    out.status = r.status;
  }
  co_return out;
}
