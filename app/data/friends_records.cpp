/*
 * Turns parsed JSON answers into plain records and formats some of their fields for display.
 * people, convos and messages hand a small builder to the shared list template, which checks the
 * outer shape and runs the builder on the object elements; the builders read members through text,
 * integer, small and flag. No state is kept between calls. A MalformedAnswer thrown while one
 * element is read abandons the whole list.
 */
#include "data/friends_records.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

#include "data/json.h"
#include "data/json_util.h"

namespace friends {
namespace {

using Json = jsonio::Json;
using jsonio::member;

// Numbers and booleans as their JSON form (an id may come as 7); a list or object reads as
// absent.
QString text(const Json& obj, std::string_view key) {
  const Json* v = member(obj, key);
  if (!v) return {};
  return QString::fromStdString(jsonio::scalarText(*v).value_or(std::string()));
}

// Saturates instead of overflowing: an unsigned value above the int64 maximum becomes that
// maximum, and a fraction is cut toward zero, so 3.9 gives 3 and -3.9 gives -3.
int64_t integer(const Json& obj, std::string_view key) {
  const Json* v = member(obj, key);
  if (!v) return 0;
  if (!v->is_number()) throw MalformedAnswer(std::string(key) + " is not a number");
  if (v->is_number_integer()) {
    if (v->is_number_unsigned()) {
      const auto u = v->get<uint64_t>();
      return u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                               : int64_t(u);
    }
    return v->get<int64_t>();
  }
  const double d = std::trunc(v->get<double>());
  // The negated test also catches NaN, which fails any ordered comparison and becomes 0. Both
  // bounds lie just inside the int64 range, because casting a double from outside it is undefined.
  if (!(d > -9.2e18)) return d != d ? 0 : std::numeric_limits<int64_t>::min();
  if (!(d < 9.2e18)) return std::numeric_limits<int64_t>::max();
  return int64_t(d);
}

// Clamps rather than casts, so 3000000000 becomes 2147483647 and not a wrapped negative number.
int small(const Json& obj, std::string_view key) {
  const int64_t v = integer(obj, key);
  return int(
      std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool flag(const Json& obj, std::string_view key) {
  const auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

// The object elements of a list member; none when it is missing or null.
template <typename Make>
auto list(const Json& answer, std::string_view key, Make make, size_t limit = SIZE_MAX) {
  // make is not called here; decltype only takes its return type.
  std::vector<decltype(make(answer))> out;
  if (!answer.is_object()) throw MalformedAnswer("the answer is not an object");
  const Json* v = member(answer, key);
  if (!v) return out;
  if (!v->is_array()) throw MalformedAnswer(std::string(key) + " is not a list");
  out.reserve(std::min(v->size(), limit));
  for (const Json& e : *v) {
    // Counts records kept, not elements seen: with a limit of 2, [1, {a}, {b}, {c}] still yields a
    // and b.
    if (out.size() >= limit) break;
    if (e.is_object()) out.push_back(make(e));
  }
  return out;
}

}  // namespace

std::vector<Person> people(const Json& answer, std::string_view key, size_t limit) {
  return list(
      answer, key,
      [](const Json& e) {
        return Person{text(e, "id"),     text(e, "nickname"), text(e, "bio"),  small(e, "av"),
                      flag(e, "online"), text(e, "st"),       text(e, "frame")};
      },
      limit);
}

std::vector<Convo> convos(const Json& answer, size_t limit) {
  return list(
      answer, "conversations",
      [](const Json& e) {
        return Convo{text(e, "id"), text(e, "nickname"), small(e, "av"),  flag(e, "online"),
                     text(e, "st"), text(e, "frame"),    text(e, "last"), small(e, "unread")};
      },
      limit);
}

std::vector<Msg> messages(const Json& answer) {
  return list(answer, "messages", [](const Json& e) {
    return Msg{text(e, "from") == QLatin1String("me"), text(e, "text"), integer(e, "at")};
  });
}

StatusLine statusLine(const Person& p) {
  // Green needs both online and a non-empty st; the bio is only the fallback.
  if (p.online) {
    if (!p.st.isEmpty()) return {p.st, true};
    if (!p.bio.isEmpty()) return {QStringLiteral("在线 · ") + p.bio, false};
    return {QStringLiteral("在线"), false};
  }
  return {p.bio.isEmpty() ? QStringLiteral("离线") : p.bio, false};
}

QString shownName(const QString& nickname) {
  return nickname.isEmpty() ? QStringLiteral("匿名用户") : nickname;
}

QString unreadBadge(int unread) {
  if (unread <= 0) return {};
  return unread < 100 ? QString::number(unread) : QStringLiteral("99+");
}

// Only the month goes unpadded: 7 March, 9:05 reads "3-07 09:05".
QString messageTime(int64_t atMs) {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(atMs).toLocalTime();
  return QStringLiteral("%1-%2 %3:%4")
      .arg(t.date().month())
      .arg(t.date().day(), 2, 10, QLatin1Char('0'))
      .arg(t.time().hour(), 2, 10, QLatin1Char('0'))
      .arg(t.time().minute(), 2, 10, QLatin1Char('0'));
}

}  // namespace friends
