// The cloud client: one static operation per endpoint of the service, each answering a
// CloudResult; network failures never throw.
//
// Transport: one HTTP/1.1 exchange on a connection of its own per request (httpExchange),
// TLS peers always verified, no redirects followed (a redirect could carry the token
// elsewhere), 10 s for connecting and sending, 10 s for the answer's head and 10 s without
// progress while the body arrives; answers are capped in size, and no header is sent beyond
// Host, Content-Length, Connection, content type and authorization.
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/deadline.h"
#include "data/json_fwd.h"
#include "data/models.h"

// The decoded answer of one call. Success means no error; status 0 when the service could
// not be reached or the request timed out.
struct CloudResult {
  std::shared_ptr<const void> dataHolder{};  // opaque: read through the accessors below
  std::optional<QString> error{};
  int status = 0;

  bool ok() const { return !error.has_value(); }
  // Whether the answer carried an object (always on success, sometimes on 409).
  bool hasData() const { return dataHolder != nullptr; }
  // The answer object; an empty object when there is none.
  const jsonio::Json& data() const;

  // Typed readers of the answer object. A member that is absent, null or of another kind
  // gives the fallback: no answer can make a reader throw.
  std::string text(std::string_view key, std::string fallback = {}) const;
  int64_t integer(std::string_view key, int64_t fallback = 0) const;  // any number, truncated
  std::optional<double> number(std::string_view key) const;
  bool flag(std::string_view key) const;  // only the literal true
  // The elements of a list member that are objects, the first `limit` of them; none when it
  // is not a list.
  std::vector<jsonio::Json> objects(std::string_view key, size_t limit = SIZE_MAX) const;

  static CloudResult success(jsonio::Json data);
  static CloudResult failure(QString error, int status);
};

// Lenient readers of one answer object (also for list elements): wrong kinds give the
// fallback, never an exception.
namespace cloudjson {
std::string text(const jsonio::Json& obj, std::string_view key, std::string fallback = {});
int64_t integer(const jsonio::Json& obj, std::string_view key, int64_t fallback = 0);
std::optional<double> number(const jsonio::Json& obj, std::string_view key);
bool flag(const jsonio::Json& obj, std::string_view key);
bool isText(const jsonio::Json& obj, std::string_view key);
}  // namespace cloudjson

// The answer of re-sending every day: the message to show and whether it worked.
struct ResendResult {
  QString message{};
  bool ok = false;
};

// Writes one line of the cloud code to the debug log, with its area tag "[云端]". The lines
// go to the sink when one is set (the application's debug log), else to qDebug.
void cloudLog(const QString& line);
void setCloudLogSink(std::function<void(const QString&)> sink);

class CloudApi {
 public:
  using Json = jsonio::Json;
  using Token = std::optional<std::string>;

  // Where requests go and how long each phase may take. Only tests change it.
  struct Endpoint {
    QUrl base{};
    int connectMs = 10000;        // connecting and sending the request
    int headMs = 10000;           // waiting for the answer's head
    int bodyMs = 10000;           // the body without any progress
    DeadlineFactory deadlines{};  // the limits' clock; empty: real timers
  };

  // The service origin (https), the one place it is fixed.
  static QString baseUrl();
  static Endpoint endpoint();
  // Tests only: a base on a loopback address (http or https); anything else is refused
  // and answers false.
  static bool setEndpointForTesting(const Endpoint& endpoint);
  static void resetEndpoint();

  // A random version-4 UUID: 36 characters, lower-case hexadecimal, from a secure source.
  static QString generateDeviceId();
  // A public account id "XXXX-XXXX" from "23456789ABCDEFGHJKLMNPQRSTUVWXYZ", secure source.
  static QString generateId();

  // A 401 to a call other than the sign-in calls is told to the sessions
  // (CloudSession::announceRefused): the one whose login was sent announces authExpired; a
  // 401 for an older login, or for a call sent without one, ends nothing.

  // ---- transport ----
  // The most an answer may hold; a longer one is a failure and is read no further. The
  // first pull of an account with years of days on several devices needs more room.
  static constexpr qint64 kMaxAnswerBytes = qint64(1) << 20;
  static constexpr qint64 kMaxSyncAnswerBytes = qint64(4) << 20;

  // A value placed into a path segment or a query: every reserved character encoded.
  static QString encode(std::string_view value);

  // ---- sign-in and recovery (no token; a 401 is a wrong password, no refused login) ----
  static QCoro::Task<CloudResult> login(std::string account, std::string deviceId,
                                        std::string password);
  // The registration ("register" is a keyword here).
  static QCoro::Task<CloudResult> registerAccount(std::string account, std::string deviceId,
                                                  std::string email, std::string emailCode,
                                                  std::string id, std::string nickname,
                                                  std::string password);
  static QCoro::Task<CloudResult> restoreAccount(std::string account, std::string deviceId,
                                                 std::string password);
  static QCoro::Task<CloudResult> sendEmailCode(std::string email, std::string purpose);
  static QCoro::Task<CloudResult> resetWithEmailCode(std::string code, std::string email,
                                                     std::string password);
  static QCoro::Task<CloudResult> resetWithRecoveryCode(std::string account, std::string code,
                                                        std::string password);

  // ---- own account ----
  static QCoro::Task<CloudResult> me(std::string token);
  static QCoro::Task<CloudResult> updateProfile(std::string token, std::string bio,
                                                std::string intro, std::string nickname,
                                                int statusMode, std::string statusText);
  static QCoro::Task<CloudResult> uploadAvatar(std::string token, std::string data);
  static QCoro::Task<CloudResult> bindEmail(std::string token, std::string code, std::string email);
  static QCoro::Task<CloudResult> logout(std::string token);
  static QCoro::Task<CloudResult> deleteAccount(std::string token, std::string password);
  static QCoro::Task<CloudResult> recoveryStatus(std::string token);
  static QCoro::Task<CloudResult> issueRecoveryCodes(std::string token);
  static QCoro::Task<CloudResult> personaSync(std::string token);
  static QCoro::Task<CloudResult> wearFrame(std::string token, std::string frame);

  // ---- login devices ----
  static QCoro::Task<CloudResult> sessions(std::string token);
  static QCoro::Task<CloudResult> revokeSession(std::string token, int64_t id);
  static QCoro::Task<CloudResult> revokeOtherSessions(std::string token);
  static QCoro::Task<CloudResult> renameSession(std::string token, std::string label);

  // ---- reporting and sync ----
  static QCoro::Task<CloudResult> report(std::string token, Json body);
  static QCoro::Task<CloudResult> sync(std::string token, int64_t since);
  static QCoro::Task<CloudResult> syncDates(std::string token);
  static QCoro::Task<CloudResult> weekly(std::string token);

  // ---- social ----
  // The token only while the cloud is active; none sends no authorization header.
  static QCoro::Task<CloudResult> leaderboard(std::string date, std::string board, Token token);
  static QCoro::Task<CloudResult> publicProfile(std::string id);
  static QCoro::Task<CloudResult> friends(std::string token);
  static QCoro::Task<CloudResult> friendRequest(std::string token, std::string id);
  static QCoro::Task<CloudResult> friendAccept(std::string token, std::string id);
  static QCoro::Task<CloudResult> friendReject(std::string token, std::string id);
  static QCoro::Task<CloudResult> friendRemove(std::string token, std::string id);
  static QCoro::Task<CloudResult> conversations(std::string token);
  static QCoro::Task<CloudResult> conversation(std::string token, std::string id);
  static QCoro::Task<CloudResult> messageSend(std::string token, std::string id, std::string text);
  static QCoro::Task<CloudResult> messagesUnread(std::string token);
  static QCoro::Task<CloudResult> notifications(std::string token);
  static QCoro::Task<CloudResult> markNotificationsRead(std::string token, int64_t id);

  // ---- application version (no token) ----
  static QCoro::Task<CloudResult> fetchVersion();

 private:
  // Tests read answers through it.
  friend struct CloudApiProbe;

  static QCoro::Task<CloudResult> _get(QString path, Token token = std::nullopt,
                                       qint64 maxAnswerBytes = kMaxAnswerBytes);
  static QCoro::Task<CloudResult> _post(QString path, Json body, Token token = std::nullopt,
                                        bool isAuthCall = false);
  // One received answer turned into the result (status table, error texts, a refused login).
  static CloudResult _read(int status, const QByteArray& body, bool isAuthCall,
                           const Token& sentToken = std::nullopt);
  // One exchange with the service, read into its result.
  static QCoro::Task<CloudResult> _send(QByteArray method, QString path, std::optional<Json> body,
                                        Token token, bool isAuthCall, qint64 maxAnswerBytes);
};

// The text of an answer the client cannot make sense of.
QString cloudUnreadableText();

// Cloud switch on and a token present.
bool cloudActive(const AppConfig& config);
// A token present.
bool isSignedIn(const AppConfig& config);
