// The three records of the friends page, read from the service's answers: people (friends
// and friend requests), conversations and the messages of one conversation.
//
// Reading is lenient where the service may leave things out and strict where an answer has
// the wrong shape: an element that is not an object is skipped, a missing or null member
// gives "" / 0 / false, a text member that is a number or a boolean is converted to text
// and one that is a list or an object reads as missing, a flag is true only for JSON
// true; but a list member that is not a list, or a number member that is not a number,
// throws MalformedAnswer, so the refresh fails instead of showing half a list.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "data/json_fwd.h"

namespace friends {

struct MalformedAnswer : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Person {
  QString id;
  QString nickname;
  QString bio;
  int av = 0;
  bool online = false;
  QString st;
  QString frame;
  bool operator==(const Person&) const = default;
};

struct Convo {
  QString id;
  QString nickname;
  int av = 0;
  bool online = false;
  QString st;
  QString frame;
  QString last;
  int unread = 0;
  bool operator==(const Convo&) const = default;
};

struct Msg {
  bool mine = false;
  QString text;
  int64_t at = 0;  // milliseconds since the epoch
  bool operator==(const Msg&) const = default;
};

// The most friend requests (each way) and conversations kept from one answer: each is a
// row of widgets, and an answer with thousands would freeze the page. Nobody has this
// many; the service lists the newest first. The friends list and a chat are painted and
// keep every element.
inline constexpr size_t kMaxRows = 100;

// The records of the list member `key` of an answer (a missing or null member: none), the
// first `limit` objects of it.
std::vector<Person> people(const jsonio::Json& answer, std::string_view key,
                           size_t limit = SIZE_MAX);
std::vector<Convo> convos(const jsonio::Json& answer, size_t limit = kMaxRows);
std::vector<Msg> messages(const jsonio::Json& answer);

// A friend's status line and whether it is drawn in the online green.
struct StatusLine {
  QString text;
  bool green = false;
};
StatusLine statusLine(const Person& p);

// The name a list shows: the nickname, or "匿名用户" when it is empty.
QString shownName(const QString& nickname);
// An unread badge: "" for none, the number below 100, else "99+".
QString unreadBadge(int unread);
// A message's time in local time: "M-DD HH:MM".
QString messageTime(int64_t atMs);

}  // namespace friends
