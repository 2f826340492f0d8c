/*
 * Sends the friends page's requests in sequence and tells two endings apart: nullopt means nobody
 * wants the answers any more, while a failed request comes back inside the result.
 */
#include "data/friends_feed.h"

namespace friends {

QCoro::Task<std::optional<FullAnswers>> fetchFull(std::string token, std::optional<QString> peer,
                                                  StillWanted current) {
  FullAnswers out;
  out.friends = co_await CloudApi::friends(token);
  if (!current()) co_return std::nullopt;
  // convos is still empty here, so callers must test friends.ok() before reading it.
  if (!out.friends.ok()) co_return out;
  // A failure here does not stop the messages from being asked for.
  out.convos = co_await CloudApi::conversations(token);
  if (!current()) co_return std::nullopt;
  if (peer) {
    const std::string peerId = peer->toStdString();
    out.conversation = co_await CloudApi::conversation(token, peerId);
    if (!current()) co_return std::nullopt;
  }
  co_return out;
}

QCoro::Task<std::optional<CloudResult>> fetchConversation(std::string token, QString peer,
                                                          StillWanted current) {
  const std::string peerId = peer.toStdString();
  CloudResult r = co_await CloudApi::conversation(token, peerId);
  if (!current()) co_return std::nullopt;
  co_return r;
}

}  // namespace friends
