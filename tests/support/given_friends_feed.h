// A friends feed without a service, for the screenshots and the benchmarks: the page's next
// refresh takes the answers given last (each once), or gets none.
//
//   auto given = std::make_shared<GivenFriendsFeed>();
//   options.feed = feedOf(given);
//   given->full = friends::FullAnswers{friendsAnswer, convosAnswer, std::nullopt};
//   page->pollNow(true);   // answered at once: the page shows them on return
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "data/friends_feed.h"

struct GivenFriendsFeed {
  std::optional<friends::FullAnswers> full;
  std::optional<CloudResult> conversation;
};

// Coroutines of their own, holding the answers by value: a lambda's captures would not
// outlive a call.
inline QCoro::Task<std::optional<friends::FullAnswers>> takeFull(
    std::shared_ptr<GivenFriendsFeed> given) {
  co_return std::exchange(given->full, std::nullopt);
}
inline QCoro::Task<std::optional<CloudResult>> takeConversation(
    std::shared_ptr<GivenFriendsFeed> given) {
  co_return std::exchange(given->conversation, std::nullopt);
}

inline friends::Feed feedOf(std::shared_ptr<GivenFriendsFeed> given) {
  friends::Feed feed;
  feed.full = [given](std::string, std::optional<QString>, friends::StillWanted) {
    return takeFull(given);
  };
  feed.conversation = [given](std::string, QString, friends::StillWanted) {
    return takeConversation(given);
  };
  return feed;
}
