// The friends page's fetching, without the page: the answers of one refresh, asked for one
// after another with the login's token. The page reads them into its lists
// (friends_lists.h) and shows what changed.
//
// `current` says whether the answers are still wanted (the page is there and signed in
// with the token they were asked with); it is checked after each answer, and once it says
// no nothing more is asked and none is returned.
//
//   auto got = co_await friends::fetchFull(token, peer, [self, token] { ... });
//   if (got && got->friends.ok()) apply(got->friends, *got->convos, got->conversation);
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "data/cloud.h"

namespace friends {

using StillWanted = std::function<bool()>;

// The answers of one full refresh: the people, then (when those came) the conversations
// and, with a conversation open, its messages.
struct FullAnswers {
  CloudResult friends;
  std::optional<CloudResult> convos;        // none when the people's request failed
  std::optional<CloudResult> conversation;  // none without an open conversation
};

QCoro::Task<std::optional<FullAnswers>> fetchFull(std::string token, std::optional<QString> peer,
                                                  StillWanted current);
// A light refresh: the open conversation's messages only.
QCoro::Task<std::optional<CloudResult>> fetchConversation(std::string token, QString peer,
                                                          StillWanted current);

// Where the page's answers come from: the service, unless the screenshots or a benchmark
// give answers of their own.
struct Feed {
  std::function<QCoro::Task<std::optional<FullAnswers>>(
      std::string token, std::optional<QString> peer, StillWanted current)>
      full = fetchFull;
  std::function<QCoro::Task<std::optional<CloudResult>>(std::string token, QString peer,
                                                        StillWanted current)>
      conversation = fetchConversation;
};

}  // namespace friends
