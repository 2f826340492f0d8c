/*
 * Stands in for the cloud backend in tests, answering HTTP requests from accounts, sessions, days,
 * friends and messages held in memory. A request goes to _handle, where a scripted reply wins;
 * otherwise its body is parsed and _route picks the answer. Tests fill the same tables directly
 * through methods such as addAccount, signIn and putDay, and start must succeed before the
 * client's calls arrive here. Sessions stay listed after they end, since a separate set of expired
 * tokens decides who is signed in. One counter, _clock, stamps stored days, notifications and sent
 * messages, so their order does not depend on real time.
 */
#include "support/fake_cloud_service.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cctype>

#include "data/cloud.h"

using Json = FakeCloudService::Json;

namespace {

FakeReply answer(int status, const Json& body) {
  return FakeReply::json(status, QByteArray::fromStdString(body.dump()));
}

FakeReply ok(const Json& body = Json::object()) { return answer(200, body); }

FakeReply fail(int status, const std::string& text) {
  Json b = Json::object();
  b["error"] = text;
  return answer(status, b);
}

// A missing field and one of another type both give an empty string, so routes can read a body
// without checking it first and need only handle empty.
std::string str(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A record that is no object, or has no numeric cm, counts as 0, so it loses to any positive
// distance and adds nothing to a leaderboard sum.
double cmOf(const Json& record) {
  const auto it = record.find("cm");
  return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

bool isEmail(const std::string& text) {
  static const QRegularExpression re(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
  return re.match(QString::fromStdString(text)).hasMatch();
}

// The cast to unsigned char matters because toupper is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const char* const kWrongCode = "验证码不对或已过期";

}  // namespace

// The handler keeps a pointer to this object, so the object must stay at its address for as long
// as the server can call it.
FakeCloudService::FakeCloudService() {
  _http.setHandler([this](const RecordedRequest& r) { return _handle(r); });
  version["version"] = "1.2.4";
  version["url"] = "/download";
}

// Listens before asking for the base URL, then points CloudApi at it with the given time limits.
// False means that either the listening or the switch of endpoint failed.
bool FakeCloudService::start(int connectMs, int headMs, int bodyMs) {
  if (!_http.listen()) return false;
  CloudApi::Endpoint e;
  e.base = _http.baseUrl();
  e.connectMs = connectMs;
  e.headMs = headMs;
  e.bodyMs = bodyMs;
  return CloudApi::setEndpointForTesting(e);
}

// The nickname starts as the account name. Ids and names are not compared with existing ones, and
// the lookups return the first match, so a test should give each account its own.
FakeCloudService::Account& FakeCloudService::addAccount(const std::string& account,
                                                        const std::string& password,
                                                        const std::string& id) {
  Account a;
  a.account = account;
  a.password = password;
  a.id = id;
  a.nickname = account;
  _accounts.push_back(std::move(a));
  return _accounts.back();
}

FakeCloudService::Account* FakeCloudService::accountById(const std::string& id) {
  for (Account& a : _accounts)
    if (a.id == id) return &a;
  return nullptr;
}

// Accepts either the account name or the bound email. The test for an empty email keeps an empty
// search text from matching every account that has none bound.
FakeCloudService::Account* FakeCloudService::_accountByName(const std::string& name) {
  for (Account& a : _accounts)
    if (a.account == name || (!a.email.empty() && a.email == name)) return &a;
  return nullptr;
}

// Also finds sessions whose token has expired; loginAlive tells whether one still counts.
FakeCloudService::Session* FakeCloudService::session(const std::string& token) {
  for (Session& s : _sessions)
    if (s.token == token) return &s;
  return nullptr;
}

// Each call opens a further session, even for the same account and device. The counter keeps
// tokens apart: with it at 7, account u1 gets tok-u1-7.
std::string FakeCloudService::signIn(const std::string& accountId, const std::string& deviceId) {
  Session s;
  s.id = _nextSession++;
  s.token = "tok-" + accountId + "-" + std::to_string(++_tokenCounter);
  s.accountId = accountId;
  s.deviceId = deviceId;
  _sessions.push_back(s);
  return s.token;
}

// Only marks the token. The session's entry stays, so session() can still show a test what it
// held, while _accountOfToken and the session list leave it out.
void FakeCloudService::expire(const std::string& token) { _expired.insert(token); }

// Replaces what the device had for that date without the seq and distance checks of /v1/report.
// The new stamp makes the day appear in the next /v1/sync.
void FakeCloudService::putDay(const std::string& accountId, const std::string& date,
                              const std::string& deviceId, Json record, int seq,
                              const std::string& platform) {
  _days[accountId][date][deviceId] = StoredDay{seq, std::move(record), ++_clock, platform};
}

// Uses find at each level rather than operator[], because an inserted empty date would then be
// listed by dates().
const FakeCloudService::StoredDay* FakeCloudService::day(const std::string& accountId,
                                                         const std::string& date,
                                                         const std::string& deviceId) const {
  const auto a = _days.find(accountId);
  if (a == _days.end()) return nullptr;
  const auto d = a->second.find(date);
  if (d == a->second.end()) return nullptr;
  const auto v = d->second.find(deviceId);
  return v == d->second.end() ? nullptr : &v->second;
}

std::vector<std::string> FakeCloudService::dates(const std::string& accountId) const {
  std::vector<std::string> out;
  const auto a = _days.find(accountId);
  if (a != _days.end())
    for (const auto& [date, _] : a->second) out.push_back(date);
  return out;
}

void FakeCloudService::addNotification(const std::string& accountId, const std::string& text,
                                       const std::string& type) {
  _notifications[accountId].push_back(Notification{_nextNotification++, type, text, ++_clock});
}

// Replaces any earlier codes with eight new ones, each of eight groups of four characters joined
// by dashes, 39 characters in all. An unknown account gets an empty list. The codes follow from
// _codeSeed alone, so the same calls from the same seed give the same codes.
std::vector<std::string> FakeCloudService::issueRecoveryCodes(const std::string& accountId) {
  static const char kAlphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  Account* a = accountById(accountId);
  if (!a) return {};
  a->recoveryCodes.clear();
  for (int i = 0; i < 8; ++i) {
    std::string code;
    for (int group = 0; group < 8; ++group) {
      if (group) code += '-';
      for (int k = 0; k < 4; ++k) {
        _codeSeed = _codeSeed * 1103515245u + 12345u;
        // Takes the higher bits because the low bits of such a generator repeat after few steps.
        // The alphabet has exactly 32 characters, so the remainder reaches all of them and never
        // the closing null.
        code += kAlphabet[(_codeSeed >> 16) % 32];
      }
    }
    a->recoveryCodes.push_back(code);
  }
  return a->recoveryCodes;
}

// Ends every session of the account, including the one whose request led here; used after a
// password reset and a deletion request.
void FakeCloudService::endLogins(const std::string& accountId) {
  for (const Session& s : _sessions)
    if (s.accountId == accountId) expire(s.token);
}

bool FakeCloudService::loginAlive(const std::string& token) const {
  if (_expired.count(token)) return false;
  for (const Session& s : _sessions)
    if (s.token == token) return true;
  return false;
}

// Searches from the newest mail back. The mailbox keeps codes after use, so a code returned here
// may no longer be accepted by _takeCode.
std::string FakeCloudService::lastCode(const std::string& email, const std::string& purpose) const {
  for (auto it = _mailbox.rbegin(); it != _mailbox.rend(); ++it)
    if (it->email == email && it->purpose == purpose) return it->code;
  return {};
}

// A code works once, and only for the address and purpose it was sent for. A wrong try leaves the
// live code in place, so the right one can still follow.
bool FakeCloudService::_takeCode(const std::string& email, const std::string& purpose,
                                 const std::string& code) {
  const auto it = _liveCodes.find({email, purpose});
  if (it == _liveCodes.end() || code.empty() || it->second != code) return false;
  _liveCodes.erase(it);
  return true;
}

// Scripts are tried in the order added, and the first with the same method and path answers. With
// times 2 it answers two requests and is then dropped; with 0 or less it stays for good.
void FakeCloudService::script(const QByteArray& method, const QString& path, const FakeReply& reply,
                              int times) {
  _scripts.push_back(Script{method, path, reply, times});
}

QList<RecordedRequest> FakeCloudService::requestsTo(const QString& path) const {
  QList<RecordedRequest> out;
  for (const RecordedRequest& r : _http.requests())
    if (r.path() == path) out.append(r);
  return out;
}

// Parses without exceptions: malformed text gives a discarded value, which is no object, and
// _handle turns that into a 400.
Json FakeCloudService::bodyOf(const RecordedRequest& request) {
  return Json::parse(request.body.toStdString(), nullptr, false);
}

// Null means no Bearer header, an expired or unknown token, or a session whose account does not
// exist. The session pointer is written only when the token is found, so callers must look at the
// returned account first.
FakeCloudService::Account* FakeCloudService::_accountOfToken(const RecordedRequest& request,
                                                             Session** session) {
  const QByteArray auth = request.header("authorization");
  if (!auth.startsWith("Bearer ")) return nullptr;
  const std::string token = auth.mid(7).toStdString();
  if (_expired.count(token)) return nullptr;
  for (Session& s : _sessions) {
    if (s.token == token) {
      if (session) *session = &s;
      return accountById(s.accountId);
    }
  }
  return nullptr;
}

// The part of an account that other users see. Email is left out, and callers adjust the rest: the
// user route adds intro, the conversation list removes bio.
Json FakeCloudService::_person(const Account& a) const {
  Json p = Json::object();
  p["id"] = a.id;
  p["nickname"] = a.nickname;
  p["bio"] = a.bio;
  p["av"] = a.av;
  p["online"] = true;
  p["st"] = a.statusText;
  p["frame"] = a.frame;
  return p;
}

// Opens a session as a side effect, so call it once per successful sign-in. An account awaiting
// deletion can still sign in and is told so here; the restore route clears that flag first, so its
// answer lacks these fields.
Json FakeCloudService::_signInAnswer(Account& a, const Json& body) {
  Json out = Json::object();
  out["token"] = signIn(a.id, str(body, "device_id"));
  out["id"] = a.id;
  out["nickname"] = a.nickname;
  out["bio"] = a.bio;
  out["intro"] = a.intro;
  out["email"] = a.email;
  if (a.pendingDeletion) {
    out["pending_deletion"] = true;
    out["grace_until"] = int64_t(1'900'000'000'000);
  }
  return out;
}

FakeReply FakeCloudService::_handle(const RecordedRequest& request) {
  const QString path = request.path();
  for (auto it = _scripts.begin(); it != _scripts.end(); ++it) {
    if (it->method != request.method || it->path != path) continue;
    // Copied before the erase below, which destroys the script that holds it.
    FakeReply reply = it->reply;
    if (it->times > 0 && --it->times == 0) _scripts.erase(it);
    return reply;
  }
  // An empty body becomes an empty object, so GET requests and posts without data pass the check
  // that follows.
  const Json body = request.body.isEmpty() ? Json::object() : bodyOf(request);
  if (!body.is_object()) return fail(400, "请求格式不对");
  return _route(request.method, path, request, body);
}

// Tries the routes from top to bottom, so an exact path must stand before a prefix that would also
// match it. A known path with the wrong method falls through to 401 without a login, or to 404
// with one.
FakeReply FakeCloudService::_route(const QByteArray& method, const QString& path,
                                   const RecordedRequest& request, const Json& body) {
  const bool get = method == "GET";
  const bool post = method == "POST";

  // ---- without a login ----
  if (get && path == "/v1/version") return ok(version);
  if (post && (path == "/v1/login" || path == "/v1/account/restore")) {
    Account* a = _accountByName(str(body, "account"));
    if (!a || a->password != str(body, "password")) return fail(401, "账号或密码不对");
    if (path == "/v1/account/restore") a->pendingDeletion = false;
    return ok(_signInAnswer(*a, body));
  }
  if (post && path == "/v1/register") {
    if (_accountByName(str(body, "account"))) return fail(409, "该账号已被注册");
    const std::string email = str(body, "email");
    if (_accountByName(email)) return fail(409, "该邮箱已被使用");
    // The code is taken last: a name or address conflict returns before this and leaves the code
    // usable for another try.
    if (!_takeCode(email, "register", str(body, "email_code"))) return fail(400, kWrongCode);
    Account& a = addAccount(str(body, "account"), str(body, "password"), str(body, "id"));
    a.nickname = str(body, "nickname");
    a.email = email;
    return ok(_signInAnswer(a, body));
  }
  if (post && path == "/v1/auth/email/code") {
    const std::string email = str(body, "email");
    const std::string purpose = str(body, "purpose");
    if (!isEmail(email)) return fail(400, "邮箱格式不对");
    if (purpose != "register" && purpose != "reset" && purpose != "bind")
      return fail(400, "请求格式不对");
    // An account name that equals the address counts as known too, since the lookup covers both. A
    // reset needs a known address; register and bind need a free one.
    const bool known = _accountByName(email) != nullptr;
    if (purpose == "reset" && !known) return fail(404, "这个邮箱没有绑定账号");
    if (purpose != "reset" && known) return fail(409, "该邮箱已被使用");
    _codeSeed = _codeSeed * 1103515245u + 12345u;
    // The remainder runs from 0 to 899999, so the code always has six digits: a remainder of 42
    // gives 100042.
    const std::string code = std::to_string(100000 + (_codeSeed >> 8) % 900000);
    _mailbox.push_back(SentCode{email, purpose, code});
    // Replaces an earlier code for the same address and purpose, so only the newest one works.
    _liveCodes[{email, purpose}] = code;
    return ok();
  }
  if (post && path == "/v1/auth/email/reset") {
    const std::string email = str(body, "email");
    Account* a = _accountByName(email);
    // The lookup may have matched an account name, so the email is compared again: only the bound
    // address can reset a password. The code is used up only if these checks pass.
    if (!a || a->email != email || !_takeCode(email, "reset", str(body, "code")))
      return fail(400, kWrongCode);
    a->password = str(body, "password");
    endLogins(a->id);
    return ok();
  }
  if (post && path == "/v1/recovery/reset") {
    Account* a = _accountByName(str(body, "account"));
    const std::string code = upper(str(body, "code"));
    // Without an account the iterator is only a placeholder; the test of a in the next condition
    // keeps it from being compared.
    auto used = a ? std::find(a->recoveryCodes.begin(), a->recoveryCodes.end(), code)
                  : std::vector<std::string>::iterator{};
    if (!a || used == a->recoveryCodes.end()) return fail(400, "恢复码不对或已用过");
    a->recoveryCodes.erase(used);
    a->password = str(body, "password");
    endLogins(a->id);
    Json out = Json::object();
    out["remaining"] = static_cast<int>(a->recoveryCodes.size());
    return ok(out);
  }
  if (get && path.startsWith("/v1/avatar/")) {
    Account* a = accountById(path.mid(11).toStdString());
    if (!a || a->avatar.isEmpty()) return fail(404, "没有头像");
    FakeReply picture;
    picture.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/jpeg")));
    picture.body = a->avatar;
    return picture;
  }
  if (get && path.startsWith("/v1/user/")) {
    Account* a = accountById(path.mid(9).toStdString());
    if (!a) return fail(404, "找不到这个用户");
    Json out = _person(*a);
    out["intro"] = a->intro;
    return ok(out);
  }
  // Open to everyone, but a valid token adds the caller's own standing to the answer.
  if (get && path == "/v1/leaderboard") return _leaderboard(request);

  // ---- everything else needs a login ----
  Session* session = nullptr;
  // From the check below on, both me and session are set, because an account is only returned
  // after its session was found.
  Account* me = _accountOfToken(request, &session);
  if (!me) return fail(401, "登录已过期，请重新登录");

  if (get && path == "/v1/me") {
    Json out = Json::object();
    out["nickname"] = me->nickname;
    out["bio"] = me->bio;
    out["intro"] = me->intro;
    out["email"] = me->email;
    out["av"] = me->av;
    out["av_status"] = me->avStatus;
    out["bio_pending"] = me->bioPending;
    out["bio_status"] = me->bioStatus;
    out["status_mode"] = me->statusMode;
    out["status_text"] = me->statusText;
    out["frame"] = me->frame;
    return ok(out);
  }
  // The four texts are overwritten even when absent from the body, which blanks them, so a client
  // must send them all. The status mode keeps its old value unless an integer arrives.
  if (post && path == "/v1/profile") {
    me->nickname = str(body, "nickname");
    me->bio = str(body, "bio");
    me->intro = str(body, "intro");
    me->statusText = str(body, "status_text");
    if (body.contains("status_mode") && body["status_mode"].is_number_integer())
      me->statusMode = body["status_mode"].get<int>();
    return ok();
  }
  if (post && path == "/v1/avatar") {
    // Decoding stops at the first bad character, so damaged data gets a 400 and the old picture
    // and its number av stay as they were.
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(str(body, "data")), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return fail(400, "图片数据不对");
    me->avatar = decoded.decoded;
    ++me->av;
    me->avStatus = "pending";
    return ok();
  }
  if (post && path == "/v1/auth/email/bind") {
    const std::string email = str(body, "email");
    // An address that already leads to the caller's own account passes. As in registration, the
    // conflict is checked before the code is taken.
    if (Account* other = _accountByName(email); other && other != me)
      return fail(409, "该邮箱已被使用");
    if (!_takeCode(email, "bind", str(body, "email_code"))) return fail(400, kWrongCode);
    me->email = email;
    return ok();
  }
  if (post && path == "/v1/logout") {
    expire(session->token);
    return ok();
  }
  // The account stays and can be restored with its password; only its logins end, including the
  // one that sent this request.
  if (post && path == "/v1/account/delete") {
    if (str(body, "password") != me->password) return fail(400, "密码不对");
    me->pendingDeletion = true;
    endLogins(me->id);
    Json out = Json::object();
    out["grace_days"] = 3;
    out["grace_until"] = int64_t(1'900'000'000'000);
    return ok(out);
  }
  if (get && path == "/v1/recovery/status") {
    Json out = Json::object();
    out["remaining"] = static_cast<int>(me->recoveryCodes.size());
    return ok(out);
  }
  if (post && path == "/v1/recovery/issue") {
    Json out = Json::object();
    out["codes"] = issueRecoveryCodes(me->id);
    return ok(out);
  }
  if (get && path == "/v1/persona") {
    Json out = Json::object();
    out["frames"] = me->frames;
    out["wear"] = me->frame;
    return ok(out);
  }
  if (post && path == "/v1/persona/wear") {
    const std::string frame = str(body, "frame");
    // An empty name takes the frame off; any other must be among the account's own frames.
    if (!frame.empty() &&
        std::find(me->frames.begin(), me->frames.end(), frame) == me->frames.end())
      return fail(409, "还没有这个头像框");
    me->frame = frame;
    Json out = Json::object();
    out["wear"] = frame;
    return ok(out);
  }
  if (get && path == "/v1/sessions") {
    Json list = Json::array();
    for (const Session& s : _sessions) {
      if (s.accountId != me->id || _expired.count(s.token)) continue;
      Json e = Json::object();
      e["id"] = s.id;
      if (!s.label.empty()) e["label"] = s.label;
      e["platform"] = s.platform;
      e["current"] = s.token == session->token;
      e["created_at"] = s.createdAt;
      e["last_seen_at"] = s.lastSeenAt;
      e["ip"] = s.ip;
      list.push_back(e);
    }
    Json out = Json::object();
    out["sessions"] = list;
    return ok(out);
  }
  if (post && path == "/v1/sessions/revoke") {
    // Compared as JSON values, so a missing id is null and matches no session. The answer is 200
    // even if nothing matched, and sessions of other accounts are never touched.
    for (const Session& s : _sessions)
      if (s.accountId == me->id && body.value("id", Json()) == Json(s.id)) expire(s.token);
    return ok();
  }
  if (post && path == "/v1/sessions/revoke-others") {
    for (const Session& s : _sessions)
      if (s.accountId == me->id && s.token != session->token) expire(s.token);
    return ok();
  }
  if (post && path == "/v1/sessions/rename") {
    session->label = str(body, "label");
    return ok();
  }
  if (post && path == "/v1/report") {
    auto& mine = _days[me->id];
    // The batch form stores each entry without the seq and distance checks below, and keeps the
    // day's seq. Entries without a record are skipped while the rest are stored, and a missing
    // platform leaves the earlier one.
    if (body.contains("days")) {
      if (!body["days"].is_array()) return fail(400, "请求格式不对");
      for (const Json& e : body["days"]) {
        if (!e.is_object() || !e.contains("record")) continue;
        StoredDay& d = mine[str(e, "date")][str(e, "device_id")];
        d.record = e["record"];
        d.at = ++_clock;
        if (const std::string p = str(e, "platform"); !p.empty()) d.platform = p;
      }
      return ok();
    }
    const std::string date = str(body, "date");
    const std::string device = str(body, "device_id");
    const int seq = body.contains("seq") && body["seq"].is_number() ? body["seq"].get<int>() : 0;
    const Json record = body.contains("record") ? body["record"] : Json::object();
    if (auto existing = mine.find(date); existing != mine.end()) {
      if (auto d = existing->second.find(device); d != existing->second.end()) {
        // With seq 5 stored, a report with 5 or less is refused and told 5. The check applies only
        // when this device already has that date, so a first report is always stored.
        if (seq <= d->second.seq) {
          Json out = Json::object();
          out["seq"] = d->second.seq;
          return answer(409, out);
        }
        // A newer seq must not lower the distance: with 120 cm stored, 100 is refused and 120
        // passes. This 409 carries cm where the one above carries seq, which is how a client can
        // tell them apart.
        if (cmOf(record) < cmOf(d->second.record)) {
          Json out = Json::object();
          out["cm"] = cmOf(d->second.record);
          return answer(409, out);
        }
      }
    }
    const std::string platform = str(body, "platform");
    // A report without a platform is stored as windows, which the leaderboard counts on the pc
    // board.
    mine[date][device] = StoredDay{seq, record, ++_clock, platform.empty() ? "windows" : platform};
    return ok();
  }
  // The client passes back the server_time of its last answer as since. Days stamped 3 and 7 with
  // since 3 give only the second, as the comparison is strict. A missing or unreadable since
  // counts as 0.
  if (get && path == "/v1/sync") {
    const int64_t since = request.query().queryItemValue("since").toLongLong();
    Json list = Json::array();
    for (const auto& [date, devices] : _days[me->id]) {
      for (const auto& [device, d] : devices) {
        if (d.at <= since) continue;
        Json e = Json::object();
        e["date"] = date;
        e["device_id"] = device;
        e["record"] = d.record;
        list.push_back(e);
      }
    }
    Json out = Json::object();
    out["days"] = list;
    out["server_time"] = _clock;
    return ok(out);
  }
  if (get && path == "/v1/sync/dates") {
    Json list = Json::array();
    for (const std::string& d : dates(me->id)) {
      Json e = Json::object();
      e["date"] = d;
      list.push_back(e);
    }
    Json out = Json::object();
    out["days"] = list;
    return ok(out);
  }
  if (get && path == "/v1/weekly") return ok(weeklyReport);
  if (get && path == "/v1/friends") {
    Json friends = Json::array(), incoming = Json::array(), outgoing = Json::array();
    for (const std::string& id : _friends[me->id])
      if (Account* a = accountById(id)) friends.push_back(_person(*a));
    for (const std::string& id : _outgoing[me->id])
      if (Account* a = accountById(id)) outgoing.push_back(_person(*a));
    // Requests are stored only on the sender's side, so incoming ones are found by looking through
    // everyone's outgoing sets.
    for (auto& [from, targets] : _outgoing)
      if (targets.count(me->id))
        if (Account* a = accountById(from)) incoming.push_back(_person(*a));
    Json out = Json::object();
    out["friends"] = friends;
    out["incoming"] = incoming;
    out["outgoing"] = outgoing;
    return ok(out);
  }
  if (post && path.startsWith("/v1/friends/")) {
    const std::string other = str(body, "id");
    if (!accountById(other)) return fail(404, "找不到这个用户");
    const QString op = path.mid(12);
    if (op == "request") {
      Json out = Json::object();
      // If the other side has already asked, the two requests become a friendship at once instead
      // of leaving one open in each direction.
      if (_outgoing[other].count(me->id)) {
        _outgoing[other].erase(me->id);
        _friends[me->id].insert(other);
        _friends[other].insert(me->id);
        out["text"] = "对方也加了你，你们已经是好友了";
      } else {
        _outgoing[me->id].insert(other);
        if (friendRequestText) out["text"] = *friendRequestText;
      }
      return ok(out);
    }
    // The erase doubles as the check that a request was waiting. Without one, the path runs on to
    // the 400 at the end, while reject and remove answer 200 even with nothing to undo.
    if (op == "accept" && _outgoing[other].erase(me->id)) {
      _friends[me->id].insert(other);
      _friends[other].insert(me->id);
      return ok();
    }
    if (op == "reject") {
      _outgoing[other].erase(me->id);
      return ok();
    }
    if (op == "remove") {
      _friends[me->id].erase(other);
      _friends[other].erase(me->id);
      return ok();
    }
    return fail(400, "请求格式不对");
  }
  // Has to stand before the /v1/messages/ prefix route, which would take unread for a user id. It
  // counts messages from anyone, while the conversation list covers friends only.
  if (get && path == "/v1/messages/unread") {
    int unread = 0;
    for (const Message& m : _messages) unread += m.to == me->id && !m.read;
    Json out = Json::object();
    out["unread"] = unread;
    return ok(out);
  }
  if (get && path == "/v1/messages") {
    Json list = Json::array();
    for (const std::string& id : _friends[me->id]) {
      Account* a = accountById(id);
      if (!a) continue;
      Json c = _person(*a);
      c.erase("bio");
      int unread = 0;
      std::string last;
      for (const Message& m : _messages) {
        // Each match overwrites the one before, so the last one added wins, whatever its at says.
        // A friend without messages is still listed, with an empty text.
        if ((m.from == id && m.to == me->id) || (m.from == me->id && m.to == id)) last = m.text;
        unread += m.from == id && m.to == me->id && !m.read;
      }
      c["last"] = last;
      c["unread"] = unread;
      list.push_back(c);
    }
    Json out = Json::object();
    out["conversations"] = list;
    return ok(out);
  }
  if (get && path.startsWith("/v1/messages/")) {
    const std::string other = path.mid(13).toStdString();
    Json list = Json::array();
    for (Message& m : _messages) {
      if (!((m.from == other && m.to == me->id) || (m.from == me->id && m.to == other))) continue;
      // Fetching the conversation is what marks it read, so the unread counts drop after this GET.
      // Only messages to the caller change; those they sent wait for the other side.
      if (m.to == me->id) m.read = true;
      Json e = Json::object();
      e["from"] = m.from == me->id ? std::string("me") : m.from;
      e["text"] = m.text;
      e["at"] = m.at;
      list.push_back(e);
    }
    Json out = Json::object();
    out["messages"] = list;
    return ok(out);
  }
  if (post && path == "/v1/messages") {
    const std::string other = str(body, "id");
    if (!_friends[me->id].count(other)) return fail(403, "只能给好友发消息");
    _messages.push_back(Message{me->id, other, str(body, "text"), ++_clock, false});
    return ok();
  }
  if (get && path == "/v1/notifications") {
    const auto& list = _notifications[me->id];
    Json items = Json::array();
    int unread = 0;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      Json e = Json::object();
      e["id"] = it->id;
      e["type"] = it->type;
      e["text"] = it->text;
      e["at"] = it->at;
      items.push_back(e);
      // Everything up to the read mark counts as read: with ids 1 to 3 and the mark at 2, one is
      // unread.
      unread += it->id > _readUpTo[me->id];
    }
    Json out = Json::object();
    out["unread"] = unread;
    out["items"] = items;
    return ok(out);
  }
  if (post && path == "/v1/notifications/read") {
    if (body.contains("id") && body["id"].is_number_integer())
      _readUpTo[me->id] = std::max(_readUpTo[me->id], body["id"].get<int64_t>());
    return ok();
  }
  return fail(404, "没有这个接口");
}

// Adds up each account's devices for the date, ranks the sums and cuts the list to leaderboardCap.
// An unknown board name is treated as all, and phone takes every platform other than windows.
FakeReply FakeCloudService::_leaderboard(const RecordedRequest& request) {
  const QUrlQuery query = request.query();
  const std::string date = query.queryItemValue("date", QUrl::FullyDecoded).toStdString();
  std::string board = query.queryItemValue("board", QUrl::FullyDecoded).toStdString();
  if (board != "pc" && board != "phone") board = "all";
  // The day's distance of every account on this board, farthest first.
  std::vector<std::pair<double, const Account*>> ranked;
  for (const Account& a : _accounts) {
    double cm = 0;
    if (const auto d = _days.find(a.id); d != _days.end())
      if (const auto day = d->second.find(date); day != d->second.end())
        for (const auto& [_, stored] : day->second) {
          const bool pc = stored.platform == "windows";
          if (board == "all" || (board == "pc") == pc) cm += cmOf(stored.record);
        }
    // Accounts without distance are not ranked at all, so they take no place in the list.
    if (cm > 0) ranked.emplace_back(cm, &a);
  }
  // A stable sort keeps equal distances in account order, which gives tests a fixed result for
  // ties.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  Json top = Json::array();
  for (size_t i = 0; i < ranked.size() && static_cast<int>(i) < leaderboardCap; ++i) {
    Json row = _person(*ranked[i].second);
    row["cm"] = ranked[i].first;
    top.push_back(row);
  }
  Json out = Json::object();
  out["top"] = top;
  out["live"] = true;
  if (Account* me = _accountOfToken(request)) {
    Json mine = Json::object();
    mine["cm"] = 0.0;
    // Looks through the full ranking rather than the cut list: with a cap of 2, the fifth account
    // still learns rank 5. A caller who is not ranked gets cm 0 and no rank field.
    for (size_t i = 0; i < ranked.size(); ++i) {
      if (ranked[i].second != me) continue;
      mine["rank"] = static_cast<int>(i + 1);
      mine["cm"] = ranked[i].first;
    }
    mine["av"] = me->av;
    out["me"] = mine;
  }
  return ok(out);
}

// ---- friends and messages, set up directly ----

void FakeCloudService::befriend(const std::string& a, const std::string& b) {
  // Written on both sides because the routes read only the caller's own set; one side alone would
  // show the friendship to just one of the two.
  _friends[a].insert(b);
  _friends[b].insert(a);
}

void FakeCloudService::requestFriend(const std::string& from, const std::string& to) {
  _outgoing[from].insert(to);
}

// True only if both sides list each other. The lookups may add empty sets, which the routes treat
// like no friends.
bool FakeCloudService::areFriends(const std::string& a, const std::string& b) {
  return _friends[a].count(b) && _friends[b].count(a);
}

// Takes the time from the caller, not from _clock, and does not ask for a friendship.
// Conversations follow the order of adding, so add older messages first.
void FakeCloudService::addMessage(const std::string& from, const std::string& to,
                                  const std::string& text, int64_t at) {
  _messages.push_back(Message{from, to, text, at, false});
}
