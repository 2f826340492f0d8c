// What the friends page shows, without the page: the people, the conversations, the open
// conversation and its messages, whether the first load is still running or failed, and
// how one refresh's answers change them. The page keeps one and redraws what changed.
//
// A new answer replaces a list only when it differs from the shown one, so a poll that
// brings nothing new redraws nothing. An answer of the wrong shape changes nothing.
//
//   friends::Lists lists;
//   const friends::Applied a = lists.applyFull(friendsAnswer, convosAnswer, conversation, peer);
//   if (a.people) redrawPeople();
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "data/cloud.h"
#include "data/friends_records.h"

namespace friends {

// What one answer changed.
struct Applied {
  bool read = true;      // false: an answer had the wrong shape and nothing changed
  bool complete = true;  // every answer asked for came (the poller counts a failure if not)
  bool people = false;   // friends or requests
  bool convos = false;
  bool chat = false;    // the messages, or the conversation was closed
  bool frame = false;   // left the first load or its error: the tab shows again
  bool scroll = false;  // the chat's messages grew or shrank, or this was the first load
};

class Lists {
 public:
  std::vector<Person> friends, incoming, outgoing;
  std::vector<Convo> convos;
  std::optional<QString> chatPeer;
  std::vector<Msg> msgs;
  bool loading = true;
  std::optional<QString> error;

  // One full refresh's answers; peer is the conversation that was open when it was asked.
  // A conversation whose peer is in neither list any more is closed.
  Applied applyFull(const CloudResult& friendsAnswer, const CloudResult& convosAnswer,
                    const std::optional<CloudResult>& conversation,
                    const std::optional<QString>& peer);
  // A light refresh's messages of peer (ignored when another conversation is open now).
  Applied applyLight(const CloudResult& conversation, const QString& peer);
  // The people's request failed: on the first load its error is shown; an expired login
  // (401) shows none, since the sign-out follows; later failures keep what is shown.
  Applied failFull(const CloudResult& friendsAnswer);
  // Opens a conversation; another one's messages go at once. Whether the messages changed.
  bool openChat(const QString& id);
  // Forgets everything: another account signed in.
  void clear() { *this = Lists(); }

  const Convo* convoOf(const QString& id) const;
  const Person* friendOf(const QString& id) const;
};

}  // namespace friends
