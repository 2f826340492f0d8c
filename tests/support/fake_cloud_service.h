// A stand-in for the cloud service on 127.0.0.1, for the cloud client and everything built
// on it. It speaks the service's endpoints over the scripted HTTP server with an in-memory
// store of accounts, logins, day reports, friends, messages and notifications, and records
// every request. Any endpoint can be scripted to answer otherwise (a status, a body, a delay,
// a dropped or silent connection), once, several times or always.
//
// Accounts behave as a real service's would: e-mail codes land in a mailbox that tests read,
// and registration, binding and the e-mail reset take only the code last sent for that
// address and purpose (once); both resets change the password and end every login of the
// account, as does a deletion; recovery codes are "XXXX-XXXX-…" (eight groups), each good
// once; an uploaded avatar is kept and served at its picture address.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/json.h"
#include "support/fake_http_server.h"

class FakeCloudService {
 public:
  using Json = jsonio::Json;

  struct Account {
    std::string account;
    std::string password;
    std::string id;  // public id, "XXXX-XXXX"
    std::string nickname;
    std::string bio;
    std::string intro;
    std::string email;
    int av = 0;
    std::string avStatus;
    std::string bioPending;
    std::string bioStatus = "none";
    int statusMode = 1;
    std::string statusText;
    std::string frame;
    std::vector<std::string> frames;
    bool pendingDeletion = false;
    std::vector<std::string> recoveryCodes;  // issued and not used yet
    QByteArray avatar;                       // the decoded bytes of the last upload
  };

  // One e-mail the service sent.
  struct SentCode {
    std::string email, purpose, code;
  };

  // One device's report of one date.
  struct StoredDay {
    int seq = 0;
    Json record;
    int64_t at = 0;  // the service clock when it was stored
    std::string platform = "windows";
  };

  struct Session {
    int64_t id = 0;
    std::string token;
    std::string accountId;
    std::string label;
    std::string platform = "windows";
    std::string deviceId;
    int64_t createdAt = 1'700'000'000'000;
    int64_t lastSeenAt = 1'700'000'000'000;
    std::string ip = "127.0.0.1";
  };

  FakeCloudService();

  // Listens on 127.0.0.1 and points the client there with these limits.
  bool start(int connectMs = 10000, int headMs = 10000, int bodyMs = 10000);
  QUrl baseUrl() const { return _http.baseUrl(); }
  FakeHttpServer& http() { return _http; }

  // ---- the in-memory service ----
  Account& addAccount(const std::string& account, const std::string& password,
                      const std::string& id);
  Account* accountById(const std::string& id);
  // A login of the account (by its public id) as if it had signed in; its token.
  std::string signIn(const std::string& accountId, const std::string& deviceId = "dev-other");
  // The login of this token, to describe it (label, platform, times); null when none.
  Session* session(const std::string& token);
  // Ends a login: requests with this token are answered 401 from now on.
  void expire(const std::string& token);
  // A day reported by another device, as a pull will return it.
  void putDay(const std::string& accountId, const std::string& date, const std::string& deviceId,
              Json record, int seq = 1, const std::string& platform = "windows");
  const StoredDay* day(const std::string& accountId, const std::string& date,
                       const std::string& deviceId) const;
  // Every date the account holds a report of, ascending.
  std::vector<std::string> dates(const std::string& accountId) const;
  void addNotification(const std::string& accountId, const std::string& text,
                       const std::string& type = "system");
  // A new batch of recovery codes for the account (voiding the earlier batch).
  std::vector<std::string> issueRecoveryCodes(const std::string& accountId);
  // Ends every login of the account.
  void endLogins(const std::string& accountId);
  // Whether the token belongs to a login that has not ended.
  bool loginAlive(const std::string& token) const;

  // Every e-mail sent, oldest first, and the last code sent to an address for a purpose
  // ("" when none).
  const std::vector<SentCode>& mailbox() const { return _mailbox; }
  std::string lastCode(const std::string& email, const std::string& purpose) const;

  // Rows a leaderboard answer holds at most.
  int leaderboardCap = 200;
  // The "text" of a successful friend request's answer; none leaves it out. A request that
  // answers one of the other account's makes the two friends and always carries a text.
  std::optional<std::string> friendRequestText;

  // ---- friends and messages, set up directly ----
  void befriend(const std::string& a, const std::string& b);
  void requestFriend(const std::string& from, const std::string& to);
  bool areFriends(const std::string& a, const std::string& b);
  void addMessage(const std::string& from, const std::string& to, const std::string& text,
                  int64_t at);

  // The version answer ({"version","url","notes","force"}); absent members are left out.
  Json version = Json::object();
  // The answer of GET /v1/weekly.
  Json weeklyReport = Json::object();
  // The current service clock (sync cursor); it rises with every stored report.
  int64_t clock() const { return _clock; }

  // ---- scripting ----
  // The next `times` requests (−1: all) to method and path (without the query) get reply.
  void script(const QByteArray& method, const QString& path, const FakeReply& reply, int times = 1);
  void clearScripts() { _scripts.clear(); }

  // ---- what was asked ----
  const QList<RecordedRequest>& requests() const { return _http.requests(); }
  QList<RecordedRequest> requestsTo(const QString& path) const;
  static Json bodyOf(const RecordedRequest& request);

 private:
  struct Script {
    QByteArray method;
    QString path;
    FakeReply reply;
    int times = 1;
  };
  struct Message {
    std::string from, to, text;
    int64_t at = 0;
    bool read = false;
  };
  struct Notification {
    int64_t id = 0;
    std::string type, text;
    int64_t at = 0;
  };

  FakeReply _handle(const RecordedRequest& request);
  FakeReply _route(const QByteArray& method, const QString& path, const RecordedRequest& request,
                   const Json& body);
  Account* _accountOfToken(const RecordedRequest& request, Session** session = nullptr);
  Account* _accountByName(const std::string& name);
  Json _signInAnswer(Account& a, const Json& body);
  Json _person(const Account& a) const;
  // Takes the code when it is the last one sent to the address for the purpose.
  bool _takeCode(const std::string& email, const std::string& purpose, const std::string& code);
  FakeReply _leaderboard(const RecordedRequest& request);

  FakeHttpServer _http;
  std::vector<Script> _scripts;
  std::vector<Account> _accounts;
  std::vector<Session> _sessions;
  std::set<std::string> _expired;
  // account id → date → device → report
  std::map<std::string, std::map<std::string, std::map<std::string, StoredDay>>> _days;
  std::map<std::string, std::set<std::string>> _friends, _outgoing;  // id → ids
  std::vector<Message> _messages;
  std::map<std::string, std::vector<Notification>> _notifications;
  std::map<std::string, int64_t> _readUpTo;
  int64_t _clock = 1000;
  int64_t _nextSession = 1;
  int64_t _nextNotification = 1;
  int _tokenCounter = 0;
  std::vector<SentCode> _mailbox;
  std::map<std::pair<std::string, std::string>, std::string> _liveCodes;  // (email, purpose)
  uint32_t _codeSeed = 20240601;
};
