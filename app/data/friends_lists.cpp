/*
 * Turns cloud answers into records, compares them with the lists shown and reports the differences
 * as Applied flags. Each apply method parses into locals first and changes members only when all
 * of it could be read. loading and error describe the first load: applyFull clears both, and
 * failFull sets error only while loading is still true.
 */
#include "data/friends_lists.h"

#include <algorithm>

namespace friends {

namespace {

template <typename List>
bool lists(const List& list, const QString& id) {
  return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.id == id; });
}

// The result points into the list itself, so it is valid only until that list is next changed;
// null when no entry has the id.
template <typename List>
auto* find(const List& list, const QString& id) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.id == id; });
  return it == list.end() ? nullptr : &*it;
}

}  // namespace

Applied Lists::applyFull(const CloudResult& friendsAnswer, const CloudResult& convosAnswer,
                         const std::optional<CloudResult>& conversation,
                         const std::optional<QString>& peer) {
  std::vector<Person> newFriends, newIncoming, newOutgoing;
  std::vector<Convo> newConvos;
  std::optional<std::vector<Msg>> newMsgs;
  const bool convosOk = convosAnswer.ok();
  try {
    newFriends = people(friendsAnswer.data(), "friends");
    newIncoming = people(friendsAnswer.data(), "incoming", kMaxRows);
    newOutgoing = people(friendsAnswer.data(), "outgoing", kMaxRows);
    if (convosOk) newConvos = friends::convos(convosAnswer.data());
    // The messages belong to the conversation open at the time of asking. If another was opened
    // since, or the request failed, newMsgs stays empty and the shown messages are kept.
    if (conversation && conversation->ok() && chatPeer == peer)
      newMsgs = messages(conversation->data());
  } catch (const MalformedAnswer&) {
    return {.read = false, .complete = false};
  }

  Applied a;
  a.complete = convosOk && (!conversation || conversation->ok());
  // Taken before loading and error are reset below, as is the message count before msgs is
  // replaced; scroll needs both old values.
  a.frame = loading || error.has_value();
  const size_t before = msgs.size();
  a.people = newFriends != friends || newIncoming != incoming || newOutgoing != outgoing;
  if (a.people) {
    friends = std::move(newFriends);
    incoming = std::move(newIncoming);
    outgoing = std::move(newOutgoing);
  }
  a.convos = convosOk && newConvos != convos;
  if (a.convos) convos = std::move(newConvos);
  a.chat = newMsgs && *newMsgs != msgs;
  if (a.chat) msgs = std::move(*newMsgs);
  // Closing needs a fresh conversation list: after a failed request convos is the old one and
  // proves nothing about the peer.
  if (peer && chatPeer == peer && convosOk && !lists(convos, *peer) && !lists(friends, *peer)) {
    chatPeer.reset();
    a.chat = true;
  }
  a.scroll = loading || msgs.size() != before;
  if (loading) a.people = a.convos = a.chat = true;  // the first answer draws everything
  loading = false;
  error.reset();
  return a;
}

Applied Lists::applyLight(const CloudResult& conversation, const QString& peer) {
  if (chatPeer != peer) return {};  // another conversation was opened meanwhile
  std::vector<Msg> fresh;
  try {
    fresh = messages(conversation.data());
  } catch (const MalformedAnswer&) {
    return {.read = false, .complete = false};
  }
  Applied a;
  if (fresh == msgs) return a;
  a.chat = true;
  a.scroll = fresh.size() != msgs.size();
  msgs = std::move(fresh);
  return a;
}

// After the first failure loading is false, so later ones change no member and the first error
// stays until applyFull succeeds.
Applied Lists::failFull(const CloudResult& friendsAnswer) {
  Applied a{.complete = false};
  if (friendsAnswer.status == 401) {
    a.frame = true;
    loading = false;
    error.reset();
  } else if (loading) {
    a.frame = true;
    loading = false;
    error = friendsAnswer.error;
  }
  return a;
}

bool Lists::openChat(const QString& id) {
  // Worked out before msgs is cleared and chatPeer moves. Reopening the same id keeps its messages
  // and returns false.
  const bool changed = chatPeer != id && !msgs.empty();
  if (chatPeer != id) msgs.clear();
  chatPeer = id;
  return changed;
}

const Convo* Lists::convoOf(const QString& id) const { return find(convos, id); }
const Person* Lists::friendOf(const QString& id) const { return find(friends, id); }

}  // namespace friends
