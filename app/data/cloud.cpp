/*
 * Carries out the calls to the service and reduces their outcomes to a CloudResult. An operation
 * builds a path and, for a POST, a JSON body, and passes them through _get or _post to _send,
 * which adds the base address, the login and the limits and awaits the exchange. _read then turns
 * the HTTP status and body into data or a message, and announces a refused login to CloudSession.
 * Status 0 in a failure means that no usable answer came. The endpoint and the log sink are shared
 * by the whole process.
 */
#include "data/cloud.h"

#include <QDebug>
#include <QHostAddress>
#include <QRandomGenerator>
#include <cmath>
#include <limits>

#include "data/cloud_session.h"
#include "data/http_exchange.h"
#include "data/http_reply.h"
#include "data/json.h"
#include "data/json_util.h"

using Json = jsonio::Json;

namespace {

const QString kUnreachable = QStringLiteral("连不上服务器，请检查网络");
const QString kTimedOut = QStringLiteral("连接超时，请稍后再试");
const QString kHandshake = QStringLiteral("安全连接失败，请稍后再试");
const QString kUnreadable = QStringLiteral("服务器的回答无法识别，请稍后再试");
const QString kTooLarge = QStringLiteral("服务器的回答太大，已停止读取");

bool isLoopbackBase(const QUrl& url) {
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return false;
  // The base has to be a bare origin, because _send appends paths such as /v1/me directly to its
  // text. Even a single trailing slash counts as a path and is refused.
  if (!url.path().isEmpty() || url.hasQuery() || url.hasFragment()) return false;
  if (!url.userInfo().isEmpty()) return false;
  QHostAddress host;
  // setAddress parses literal addresses and looks up no names, so the host name localhost is
  // refused too.
  return host.setAddress(url.host()) && host.isLoopback();
}

// The service's one origin. A test run of the whole program may point it at a service on
// this machine through NIMBREL_CLOUD_BASE; any other value is ignored.
CloudApi::Endpoint productionEndpoint() {
  CloudApi::Endpoint e;
  e.base = QUrl(QStringLiteral("https://api.nimbrel.app"));
  // When the variable is unset this is an empty, invalid URL, which isLoopbackBase refuses, and
  // the base set above stays.
  const QUrl local(qEnvironmentVariable("NIMBREL_CLOUD_BASE"), QUrl::StrictMode);
  if (isLoopbackBase(local)) e.base = local;
  return e;
}

// Built on first use, so the environment is read then and not for each call. setEndpointForTesting
// and resetEndpoint assign through the returned reference.
CloudApi::Endpoint& currentEndpoint() {
  static CloudApi::Endpoint e = productionEndpoint();
  return e;
}

// One object that lives as long as the program, so CloudResult::data can return a reference even
// when there is no data.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

// A member that is null counts as absent, and so does any key of something that is no object; the
// readers below need no tests of their own for these cases. The result points into obj and must
// not outlive it.
const Json* memberOf(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

QString statusText(int status) { return QStringLiteral("服务器开小差了（%1）").arg(status); }

// A body that is valid UTF-8, or none.
std::optional<std::string> strictUtf8(const QByteArray& body) {
  if (!isStrictUtf8(body)) return std::nullopt;
  return body.toStdString();
}

}  // namespace

// The parameters are taken by value because the coroutine can outlive the call that started it;
// references could dangle after the co_await.
QCoro::Task<CloudResult> CloudApi::_send(QByteArray method, QString path, std::optional<Json> body,
                                         Token token, bool isAuthCall, qint64 maxAnswerBytes) {
  // A copy, so a call under way keeps its base and time limits when the endpoint is changed
  // meanwhile.
  const CloudApi::Endpoint endpoint = currentEndpoint();
  // path must arrive percent-encoded: it is joined to the base as text and parsed as already
  // encoded. Variable parts go through encode beforehand; encoding the whole again here would turn
  // %26 into %2526.
  HttpExchangeRequest request{
      .method = std::move(method),
      .url = QUrl::fromEncoded(endpoint.base.toString(QUrl::FullyEncoded).toUtf8() + path.toUtf8(),
                               QUrl::StrictMode)};
  if (body) {
    request.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw from dump.
    request.body = QByteArray::fromStdString(
        body->dump(-1, ' ', false, jsonio::Json::error_handler_t::replace));
  }
  if (token)
    request.headers.append(
        qMakePair(QByteArray("authorization"), "Bearer " + QByteArray::fromStdString(*token)));

  HttpExchangeLimits limits{.connect = std::chrono::milliseconds(endpoint.connectMs),
                            .head = std::chrono::milliseconds(endpoint.headMs),
                            .body = std::chrono::milliseconds(endpoint.bodyMs),
                            .maxAnswerBytes = maxAnswerBytes,
                            .deadlines = endpoint.deadlines};
  // Named locals, not temporaries inside the co_await expression (g++ 12).
  QCoro::Task<HttpExchangeResult> exchange = httpExchange(std::move(request), std::move(limits));
  const HttpExchangeResult answer = co_await exchange;
  using Outcome = HttpExchangeResult::Outcome;
  switch (answer.outcome) {
    case Outcome::answered:
      // Error statuses come this way too: "answered" says only that an HTTP answer arrived, and
      // _read judges it.
      co_return _read(answer.status, answer.body, isAuthCall, token);
    case Outcome::timedOut:
      // Status 0 marks a failure without an HTTP status of its own; _read uses it as well for a
      // body it cannot make out.
      co_return CloudResult::failure(kTimedOut, 0);
    case Outcome::handshakeFailed:
      co_return CloudResult::failure(kHandshake, 0);
    case Outcome::tooLarge:
      co_return CloudResult::failure(kTooLarge, 0);
    case Outcome::unreadable:
      co_return CloudResult::failure(kUnreadable, 0);
    case Outcome::unreachable:
      break;
  }
  co_return CloudResult::failure(kUnreachable, 0);
}

// ---- results ----

const Json& CloudResult::data() const {
  if (!dataHolder) return emptyObject();
  // The cast relies on success and the 409 branch of _read, which store a const Json in the
  // holder. The reference is good only while the holder lives, so do not keep one taken from a
  // temporary result.
  return *std::static_pointer_cast<const Json>(dataHolder);
}

std::string CloudResult::text(std::string_view key, std::string fallback) const {
  return cloudjson::text(data(), key, std::move(fallback));
}
int64_t CloudResult::integer(std::string_view key, int64_t fallback) const {
  return cloudjson::integer(data(), key, fallback);
}
std::optional<double> CloudResult::number(std::string_view key) const {
  return cloudjson::number(data(), key);
}
bool CloudResult::flag(std::string_view key) const { return cloudjson::flag(data(), key); }

// Elements that are no objects are skipped and do not use up the limit: with limit 2, a list of a
// number and three objects yields the first two objects. A missing member or one that is no array
// gives an empty list.
std::vector<Json> CloudResult::objects(std::string_view key, size_t limit) const {
  std::vector<Json> out;
  const Json* list = memberOf(data(), key);
  if (!list || !list->is_array()) return out;
  for (const Json& e : *list) {
    if (out.size() >= limit) break;
    if (e.is_object()) out.push_back(e);
  }
  return out;
}

CloudResult CloudResult::success(Json data) {
  CloudResult r;
  // Anything but an object is replaced by an empty one, so lookups on a success have an object to
  // search.
  r.dataHolder = std::make_shared<const Json>(data.is_object() ? std::move(data) : Json::object());
  // An answer with 201 ends up as 200 too, so callers need to know only one success status.
  r.status = 200;
  return r;
}

CloudResult CloudResult::failure(QString error, int status) {
  CloudResult r;
  r.error = std::move(error);
  r.status = status;
  return r;
}

namespace cloudjson {

// A value of another type is not converted: a number under key gives the fallback.
std::string text(const Json& obj, std::string_view key, std::string fallback) {
  const Json* v = memberOf(obj, key);
  return v && v->is_string() ? v->get<std::string>() : std::move(fallback);
}

// Tells a missing or mistyped member from an empty text, which text with an empty fallback cannot
// do.
bool isText(const Json& obj, std::string_view key) {
  const Json* v = memberOf(obj, key);
  return v && v->is_string();
}

std::optional<double> number(const Json& obj, std::string_view key) {
  const Json* v = memberOf(obj, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

int64_t integer(const Json& obj, std::string_view key, int64_t fallback) {
  const Json* v = memberOf(obj, key);
  if (!v || !v->is_number()) return fallback;
  // Integers are kept away from double, which holds whole numbers exactly only up to 2^53:
  // 9007199254740993 would come back as 9007199254740992.
  if (v->is_number_integer()) {
    if (v->is_number_unsigned()) {
      const auto u = v->get<uint64_t>();
      // A value above the signed range is capped instead of wrapping: 9223372036854775808 gives
      // 9223372036854775807, where a plain cast would give a negative number.
      return u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                               : int64_t(u);
    }
    return v->get<int64_t>();
  }
  // Numbers with a fraction or exponent arrive as double. Casting one beyond the range, such as
  // 1e30, directly to int64_t would be undefined behaviour.
  return jsonio::clampToInt64(v->get<double>());
}

// Only the JSON value true counts; 1 and the text "true" give false.
bool flag(const Json& obj, std::string_view key) {
  const Json* v = memberOf(obj, key);
  return v && v->is_boolean() && v->get<bool>();
}

}  // namespace cloudjson

namespace {
// A static inside the function is built on first use, so logging also works while other static
// objects are still being set up.
std::function<void(const QString&)>& logSink() {
  static std::function<void(const QString&)> sink;
  return sink;
}
}  // namespace

void setCloudLogSink(std::function<void(const QString&)> sink) { logSink() = std::move(sink); }

// A sink that is set receives the line alone, and setting an empty function brings back qDebug.
// noquote keeps Qt from putting quotes around the text and escaping it.
void cloudLog(const QString& line) {
  const QString tagged = QStringLiteral("[云端] ") + line;
  if (logSink()) {
    logSink()(tagged);
    return;
  }
  qDebug().noquote() << tagged;
}

// ---- configuration and identifiers ----

QString CloudApi::baseUrl() { return currentEndpoint().base.toString(QUrl::FullyEncoded); }

CloudApi::Endpoint CloudApi::endpoint() { return currentEndpoint(); }

// Accepts only a bare loopback origin. On false the current endpoint is left as it was, so a test
// that ignores the result goes on talking to that one.
bool CloudApi::setEndpointForTesting(const Endpoint& e) {
  if (!isLoopbackBase(e.base)) return false;
  currentEndpoint() = e;
  return true;
}

// Builds the endpoint afresh, so NIMBREL_CLOUD_BASE is read again here.
void CloudApi::resetEndpoint() { currentEndpoint() = productionEndpoint(); }

QString CloudApi::generateDeviceId() {
  unsigned char b[16];
  for (auto& byte : b) byte = static_cast<unsigned char>(QRandomGenerator::system()->bounded(256));
  // These two lines make the random bytes a version 4 UUID: the high half of byte 6 becomes 4, and
  // the top two bits of byte 8 become 10. A random 0xE7 turns into 0x47 in byte 6 and into 0xA7 in
  // byte 8; the remaining bits stay random.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789abcdef";
  QString out;
  for (int i = 0; i < 16; ++i) {
    // Each byte gives two digits, so dashes before bytes 4, 6, 8 and 10 produce the groups
    // 8-4-4-4-12.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += QLatin1Char('-');
    out += QLatin1Char(hex[b[i] >> 4]);
    out += QLatin1Char(hex[b[i] & 0x0F]);
  }
  return out;
}

QString CloudApi::generateId() {
  static const char alphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  QString out;
  for (int i = 0; i < 8; ++i) {
    if (i == 4) out += QLatin1Char('-');
    out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(32)]);
  }
  return out;
}

// Letters, digits and - . _ ~ stay and all other bytes become %XX, so a separator inside a value
// does not act as one: a&b becomes a%26b. The result is pure ASCII, hence fromLatin1.
QString CloudApi::encode(std::string_view value) {
  return QString::fromLatin1(
      QUrl::toPercentEncoding(QByteArray(value.data(), qsizetype(value.size()))));
}

// ---- transport ----

QCoro::Task<CloudResult> CloudApi::_get(QString path, Token token, qint64 maxAnswerBytes) {
  // No GET counts as an authentication call, so a 401 to one that carried a token is announced as
  // a refused login.
  return _send("GET", std::move(path), std::nullopt, std::move(token), false, maxAnswerBytes);
}

// isAuthCall is for calls that deal with credentials instead of carrying a login. It decides what
// a 401 means: wrong account or password, or an expired login.
QCoro::Task<CloudResult> CloudApi::_post(QString path, Json body, Token token, bool isAuthCall) {
  return _send("POST", std::move(path), std::move(body), std::move(token), isAuthCall,
               kMaxAnswerBytes);
}

CloudResult CloudApi::_read(int status, const QByteArray& body, bool isAuthCall,
                            const Token& sentToken) {
  const std::optional<std::string> textBody = strictUtf8(body);
  // Tested before the status, so a body that is not UTF-8 gives the unreadable message whatever
  // the status was.
  if (!textBody) return CloudResult::failure(kUnreadable, 0);
  std::optional<Json> object;
  if (!textBody->empty()) {
    // An answer nested too deep reads as no answer object at all, like text that is not JSON.
    std::optional<Json> parsed = jsonio::tryParseJson(*textBody);
    if (parsed && parsed->is_object()) object = std::move(*parsed);
  }

  // A success with an empty, broken or non-object body is still a success, with an empty object as
  // data. Callers must check for the members they need.
  if (status == 200 || status == 201)
    return CloudResult::success(object ? std::move(*object) : Json::object());

  // The service's own message, where the table consults the body.
  std::optional<QString> serviceText;
  // For other statuses the body has no influence: 429 has a fixed message and the rest show their
  // number.
  const bool readsBody =
      status == 400 || status == 401 || status == 403 || status == 404 || status == 409;
  if (readsBody && object) {
    const Json* e = memberOf(*object, "error");
    // An "error" that is present but no text means the body does not have the expected form, so
    // the status is not passed on either. A null one counts as absent and leads to the fallback
    // message.
    if (e && !e->is_string()) return CloudResult::failure(kUnreadable, 0);
    if (e) serviceText = QString::fromStdString(e->get<std::string>());
  }

  switch (status) {
    case 400:
    case 404:
      return CloudResult::failure(serviceText.value_or(statusText(status)), status);
    case 401: {
      // Only the login that was sent is over: a newer one (or a request that carried no
      // login at all) leaves the signed-in state alone.
      if (!isAuthCall && sentToken) CloudSession::announceRefused(*sentToken);
      const QString fallback =
          isAuthCall ? QStringLiteral("账号或密码不对") : QStringLiteral("登录已过期，请重新登录");
      return CloudResult::failure(serviceText.value_or(fallback), 401);
    }
    case 403:
      return CloudResult::failure(serviceText.value_or(QStringLiteral("该账号已被封禁")), 403);
    case 409: {
      CloudResult r =
          CloudResult::failure(serviceText.value_or(QStringLiteral("该账号已被注册")), 409);
      // Among the failures only this one keeps the service's object, so the caller can read more
      // about the conflict. serviceText is already a copy, so the object can be moved away.
      if (object) r.dataHolder = std::make_shared<const Json>(std::move(*object));
      return r;
    }
    case 429:
      return CloudResult::failure(QStringLiteral("操作太频繁，请稍后再试"), 429);
    default:
      return CloudResult::failure(statusText(status), status);
  }
}

// ---- operations ----

namespace {

const char kPlatform[] = "windows";

Json obj() { return Json::object(); }

// Adds "device_id" only when there is one.
void putDevice(Json& body, const std::string& deviceId) {
  if (!deviceId.empty()) body["device_id"] = deviceId;
}

QString path(const char* p) { return QString::fromLatin1(p); }

}  // namespace

// The parameters are plain strings in another order than the body's members, here deviceId before
// password. Swapped arguments compile silently, so check calls to this and the operations below
// against the parameter names.
QCoro::Task<CloudResult> CloudApi::login(std::string account, std::string deviceId,
                                         std::string password) {
  Json b = obj();
  b["account"] = account;
  b["password"] = password;
  putDevice(b, deviceId);
  b["platform"] = kPlatform;
  return _post(path("/v1/login"), std::move(b), std::nullopt, true);
}

QCoro::Task<CloudResult> CloudApi::registerAccount(std::string account, std::string deviceId,
                                                   std::string email, std::string emailCode,
                                                   std::string id, std::string nickname,
                                                   std::string password) {
  Json b = obj();
  b["account"] = account;
  b["password"] = password;
  b["nickname"] = nickname;
  b["id"] = id;
  b["email"] = email;
  b["email_code"] = emailCode;
  putDevice(b, deviceId);
  b["platform"] = kPlatform;
  return _post(path("/v1/register"), std::move(b), std::nullopt, true);
}

// Sends the same members as login, to a different path.
QCoro::Task<CloudResult> CloudApi::restoreAccount(std::string account, std::string deviceId,
                                                  std::string password) {
  Json b = obj();
  b["account"] = account;
  b["password"] = password;
  putDevice(b, deviceId);
  b["platform"] = kPlatform;
  return _post(path("/v1/account/restore"), std::move(b), std::nullopt, true);
}

// Carries no token and is marked as an authentication call, like the two resets below, so a 401 is
// not reported as an expired login.
QCoro::Task<CloudResult> CloudApi::sendEmailCode(std::string email, std::string purpose) {
  Json b = obj();
  b["email"] = email;
  b["purpose"] = purpose;
  return _post(path("/v1/auth/email/code"), std::move(b), std::nullopt, true);
}

QCoro::Task<CloudResult> CloudApi::resetWithEmailCode(std::string code, std::string email,
                                                      std::string password) {
  Json b = obj();
  b["email"] = email;
  b["code"] = code;
  b["password"] = password;
  return _post(path("/v1/auth/email/reset"), std::move(b), std::nullopt, true);
}

QCoro::Task<CloudResult> CloudApi::resetWithRecoveryCode(std::string account, std::string code,
                                                         std::string password) {
  Json b = obj();
  b["account"] = account;
  b["code"] = code;
  b["password"] = password;
  return _post(path("/v1/recovery/reset"), std::move(b), std::nullopt, true);
}

QCoro::Task<CloudResult> CloudApi::me(std::string token) { return _get(path("/v1/me"), token); }

// All five members are sent each time, empty ones included; a field cannot be left out of the
// request here.
QCoro::Task<CloudResult> CloudApi::updateProfile(std::string token, std::string bio,
                                                 std::string intro, std::string nickname,
                                                 int statusMode, std::string statusText) {
  Json b = obj();
  b["nickname"] = nickname;
  b["bio"] = bio;
  b["intro"] = intro;
  b["status_mode"] = statusMode;
  b["status_text"] = statusText;
  return _post(path("/v1/profile"), std::move(b), token);
}

// data becomes a JSON text, so it has to be base64 already. Raw JPEG bytes are not valid UTF-8 and
// would be altered by the replace handler in _send.
QCoro::Task<CloudResult> CloudApi::uploadAvatar(std::string token, std::string data) {
  Json b = obj();
  b["data"] = data;
  return _post(path("/v1/avatar"), std::move(b), token);
}

QCoro::Task<CloudResult> CloudApi::bindEmail(std::string token, std::string code,
                                             std::string email) {
  Json b = obj();
  b["email"] = email;
  b["email_code"] = code;
  return _post(path("/v1/auth/email/bind"), std::move(b), token);
}

QCoro::Task<CloudResult> CloudApi::logout(std::string token) {
  // The empty object is deliberate: _send sets a body and its Content-Type only when it is given a
  // Json.
  return _post(path("/v1/logout"), obj(), token);
}

QCoro::Task<CloudResult> CloudApi::deleteAccount(std::string token, std::string password) {
  Json b = obj();
  b["password"] = password;
  return _post(path("/v1/account/delete"), std::move(b), token);
}

QCoro::Task<CloudResult> CloudApi::recoveryStatus(std::string token) {
  return _get(path("/v1/recovery/status"), token);
}

QCoro::Task<CloudResult> CloudApi::issueRecoveryCodes(std::string token) {
  return _post(path("/v1/recovery/issue"), obj(), token);
}

QCoro::Task<CloudResult> CloudApi::personaSync(std::string token) {
  return _get(path("/v1/persona"), token);
}

QCoro::Task<CloudResult> CloudApi::wearFrame(std::string token, std::string frame) {
  Json b = obj();
  b["frame"] = frame;
  return _post(path("/v1/persona/wear"), std::move(b), token);
}

QCoro::Task<CloudResult> CloudApi::sessions(std::string token) {
  return _get(path("/v1/sessions"), token);
}

// The id goes out as a JSON number, unlike the text ids that idBody writes.
QCoro::Task<CloudResult> CloudApi::revokeSession(std::string token, int64_t id) {
  Json b = obj();
  b["id"] = id;
  return _post(path("/v1/sessions/revoke"), std::move(b), token);
}

QCoro::Task<CloudResult> CloudApi::revokeOtherSessions(std::string token) {
  return _post(path("/v1/sessions/revoke-others"), obj(), token);
}

QCoro::Task<CloudResult> CloudApi::renameSession(std::string token, std::string label) {
  Json b = obj();
  b["label"] = label;
  return _post(path("/v1/sessions/rename"), std::move(b), token);
}

// The body goes out as the caller built it; nothing is added or checked here.
QCoro::Task<CloudResult> CloudApi::report(std::string token, Json body) {
  return _post(path("/v1/report"), std::move(body), token);
}

QCoro::Task<CloudResult> CloudApi::sync(std::string token, int64_t since) {
  // Has its own size cap in place of the one _get uses by default. An answer above it ends as a
  // failure with status 0, without partial data.
  return _get(QStringLiteral("/v1/sync?since=") + encode(std::to_string(since)), token,
              kMaxSyncAnswerBytes);
}

QCoro::Task<CloudResult> CloudApi::syncDates(std::string token) {
  return _get(path("/v1/sync/dates"), token);
}

QCoro::Task<CloudResult> CloudApi::weekly(std::string token) {
  return _get(path("/v1/weekly"), token);
}

// The token is optional: without one no authorization header is sent, and a 401 then announces no
// refused login.
QCoro::Task<CloudResult> CloudApi::leaderboard(std::string date, std::string board, Token token) {
  return _get(QStringLiteral("/v1/leaderboard?date=") + encode(date) + QStringLiteral("&board=") +
                  encode(board),
              std::move(token));
}

QCoro::Task<CloudResult> CloudApi::publicProfile(std::string id) {
  // The id is a path segment here, so a slash in it has to become %2F or the request would go to
  // another path.
  return _get(QStringLiteral("/v1/user/") + encode(id));
}

QCoro::Task<CloudResult> CloudApi::friends(std::string token) {
  return _get(path("/v1/friends"), token);
}

namespace {
Json idBody(const std::string& id) {
  Json b = Json::object();
  b["id"] = id;
  return b;
}
}  // namespace

QCoro::Task<CloudResult> CloudApi::friendRequest(std::string token, std::string id) {
  return _post(path("/v1/friends/request"), idBody(id), token);
}

QCoro::Task<CloudResult> CloudApi::friendAccept(std::string token, std::string id) {
  return _post(path("/v1/friends/accept"), idBody(id), token);
}

QCoro::Task<CloudResult> CloudApi::friendReject(std::string token, std::string id) {
  return _post(path("/v1/friends/reject"), idBody(id), token);
}

QCoro::Task<CloudResult> CloudApi::friendRemove(std::string token, std::string id) {
  return _post(path("/v1/friends/remove"), idBody(id), token);
}

QCoro::Task<CloudResult> CloudApi::conversations(std::string token) {
  return _get(path("/v1/messages"), token);
}

// Reading puts the id into the path, whereas messageSend posts it in the body, to the path that
// conversations reads.
QCoro::Task<CloudResult> CloudApi::conversation(std::string token, std::string id) {
  return _get(QStringLiteral("/v1/messages/") + encode(id), token);
}

QCoro::Task<CloudResult> CloudApi::messageSend(std::string token, std::string id,
                                               std::string text) {
  Json b = idBody(id);
  b["text"] = text;
  return _post(path("/v1/messages"), std::move(b), token);
}

QCoro::Task<CloudResult> CloudApi::messagesUnread(std::string token) {
  return _get(path("/v1/messages/unread"), token);
}

QCoro::Task<CloudResult> CloudApi::notifications(std::string token) {
  return _get(path("/v1/notifications"), token);
}

QCoro::Task<CloudResult> CloudApi::markNotificationsRead(std::string token, int64_t id) {
  Json b = obj();
  b["id"] = id;
  return _post(path("/v1/notifications/read"), std::move(b), token);
}

// Sends no token, so it can be called while signed out.
QCoro::Task<CloudResult> CloudApi::fetchVersion() { return _get(path("/v1/version")); }

// Looks only at whether a token is stored. That the service no longer accepts it shows up only as
// a 401 to some call.
bool isSignedIn(const AppConfig& config) { return !config.cloudToken.empty(); }

// Gives callers the same wording as _read, for an answer that parsed but lacks what they need.
QString cloudUnreadableText() { return kUnreadable; }

// Being signed in with the cloud switched off is a possible state: isSignedIn is then true and
// this is false.
bool cloudActive(const AppConfig& config) { return config.cloudEnabled && isSignedIn(config); }
