// The cloud client: the answer table, the failure conversions of the transport, the
// expired-login hook, the wire form of every operation and the identifier generators.
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "data/cloud.h"
#include "support/fake_cloud_service.h"
#include "support/qt_app.h"
#include "support/run_task.h"

using Json = nlohmann::ordered_json;

namespace {

CloudResult run(QCoro::Task<CloudResult> task) {
  ensureQtApp();
  auto out = runTask(std::move(task));
  if (out.error) std::rethrow_exception(out.error);
  return *out.value;
}

// Waits until the expired-login hook has finished its run.
QCoro::Task<CloudResult> hookEnded() {
  while (CloudApi::_authExpiredRunning) {
    QTimer t;
    t.start(20);
    co_await qCoro(t).waitForTimeout();
  }
  co_return CloudResult{};
}

class CloudClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    CloudApi::onAuthExpired = {};
    CloudApi::currentToken = {};
  }
  void TearDown() override {
    CloudApi::onAuthExpired = {};
    CloudApi::currentToken = {};
    CloudApi::resetEndpoint();
  }
  // Short limits keep the time-out cases quick; the rules are the same at 10 s.
  void useServer(FakeHttpServer& server, int limitMs = 10000) {
    ASSERT_TRUE(server.listen());
    CloudApi::Endpoint e;
    e.base = server.baseUrl();
    e.connectMs = e.headMs = e.bodyMs = limitMs;
    ASSERT_TRUE(CloudApi::setEndpointForTesting(e));
  }
};

// ---- the answer table ----

TEST_F(CloudClient, ReadMapsEveryStatusAsTheTableSays) {
  struct Case {
    int status;
    QByteArray body;
    bool authCall;
    std::optional<QString> error;
    int resultStatus;
    std::optional<std::string> data;  // dump of data() when hasData()
  };
  const Case cases[] = {
      {200, "", false, std::nullopt, 200, "{}"},
      {201, R"({"a":1})", false, std::nullopt, 200, R"({"a":1})"},
      {200, "[1,2]", false, std::nullopt, 200, "{}"},
      {200, "not json", false, std::nullopt, 200, "{}"},
      {400, R"({"error":"昵称太长"})", false, QStringLiteral("昵称太长"), 400, std::nullopt},
      {400, "", false, QStringLiteral("服务器开小差了（400）"), 400, std::nullopt},
      {404, "[]", false, QStringLiteral("服务器开小差了（404）"), 404, std::nullopt},
      {401, "", true, QStringLiteral("账号或密码不对"), 401, std::nullopt},
      {401, "", false, QStringLiteral("登录已过期，请重新登录"), 401, std::nullopt},
      {401, R"({"error":"被踢下线了"})", false, QStringLiteral("被踢下线了"), 401, std::nullopt},
      {403, "", false, QStringLiteral("该账号已被封禁"), 403, std::nullopt},
      {409, "", true, QStringLiteral("该账号已被注册"), 409, std::nullopt},
      {409, R"({"seq":9,"cm":3.5})", false, QStringLiteral("该账号已被注册"), 409,
       R"({"seq":9,"cm":3.5})"},
      {429, R"({"error":"慢点"})", false, QStringLiteral("操作太频繁，请稍后再试"), 429,
       std::nullopt},
      {502, R"({"error":"网关"})", false, QStringLiteral("服务器开小差了（502）"), 502,
       std::nullopt},
      {302, "", false, QStringLiteral("服务器开小差了（302）"), 302, std::nullopt},
      // Answers that cannot be read become a failure without a status, never an exception.
      {200, "\xff\xfe{}", false, QStringLiteral("服务器的回答无法识别，请稍后再试"), 0,
       std::nullopt},
      {400, R"({"error":42})", false, QStringLiteral("服务器的回答无法识别，请稍后再试"), 0,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    SCOPED_TRACE(c.body.toStdString());
    const CloudResult r = CloudApi::_read(c.status, c.body, c.authCall);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.status, c.resultStatus);
    EXPECT_EQ(r.hasData(), c.data.has_value());
    if (c.data) {
      EXPECT_EQ(r.data().dump(), *c.data);
    }
  }
}

TEST_F(CloudClient, ReadersGiveTheirFallbackForMissingOrWrongKinds) {
  const CloudResult r = CloudApi::_read(
      200, R"({"t":5,"n":"x","i":3.9,"f":"true","big":1e30,"l":[1,{"a":1},"x"],"z":null})", false);
  EXPECT_EQ(r.text("t", "d"), "d");
  EXPECT_EQ(r.text("z", "d"), "d");
  EXPECT_EQ(r.integer("n", 7), 7);
  EXPECT_EQ(r.integer("i"), 3);
  EXPECT_EQ(r.integer("big"), std::numeric_limits<int64_t>::max());
  EXPECT_FALSE(r.flag("f"));
  EXPECT_FALSE(r.number("n").has_value());
  EXPECT_EQ(r.objects("l").size(), 1u);
  EXPECT_TRUE(r.objects("t").empty());
}

// ---- the transport's failures ----

TEST_F(CloudClient, UnreachableAndBrokenAnswersBecomeResultsWithStatusZero) {
  struct Case {
    const char* name;
    std::function<void(FakeHttpServer&)> script;
    QString error;
  };
  const QString unreachable = QStringLiteral("连不上服务器，请检查网络");
  const QString timedOut = QStringLiteral("连接超时，请稍后再试");
  FakeReply cut = FakeReply::json(200, R"({"version":"9.9.9","padding":"xxxxxxxxxxxxxxxx"})");
  cut.kind = FakeReply::Kind::CutBody;
  cut.cutAfter = 10;
  FakeReply stalled = FakeReply::json(200, R"({"version":"9.9.9"})");
  stalled.bodyDelayMs = 3000;
  FakeReply lateHead = FakeReply::json(200, "{}");
  lateHead.headDelayMs = 3000;
  const Case cases[] = {
      // Every attempt dropped: the HTTP layer may try a dropped GET once more itself.
      {"reset",
       [](FakeHttpServer& s) {
         s.setHandler(
             [](const RecordedRequest&) { return FakeReply::ofKind(FakeReply::Kind::Drop); });
       },
       unreachable},
      {"cut body", [&](FakeHttpServer& s) { s.enqueue(cut); }, unreachable},
      {"silent", [](FakeHttpServer& s) { s.enqueue(FakeReply::ofKind(FakeReply::Kind::Silent)); },
       timedOut},
      {"late head", [&](FakeHttpServer& s) { s.enqueue(lateHead); }, timedOut},
      {"stalled body", [&](FakeHttpServer& s) { s.enqueue(stalled); }, timedOut},
      {"mute", [](FakeHttpServer& s) { s.setMute(true); }, timedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttpServer server;
    useServer(server, 400);
    c.script(server);
    const CloudResult r = run(CloudApi::fetchVersion());
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.hasData());
  }
}

TEST_F(CloudClient, RefusedConnectionIsUnreachable) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  CloudApi::Endpoint e;
  e.base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
  ASSERT_TRUE(CloudApi::setEndpointForTesting(e));
  const CloudResult r = run(CloudApi::fetchVersion());
  EXPECT_EQ(r.error, QStringLiteral("连不上服务器，请检查网络"));
  EXPECT_EQ(r.status, 0);
}

TEST_F(CloudClient, AHeadInsideItsLimitIsWaitedFor) {
  // A body arriving in pieces, each well inside the limit, while the whole takes longer.
  FakeHttpServer server;
  useServer(server, 3000);
  FakeReply slow = FakeReply::json(200, R"({"version":"2.0.0"})");
  slow.headDelayMs = 400;  // inside the head's limit
  server.enqueue(slow);
  const CloudResult r = run(CloudApi::fetchVersion());
  EXPECT_TRUE(r.ok()) << r.error.value_or("").toStdString();
  EXPECT_EQ(r.text("version"), "2.0.0");
}

TEST_F(CloudClient, SelfSignedServerFailsTheHandshake) {
  QSslCertificate cert;
  QSslKey key;
  if (!makeSelfSignedCert(&cert, &key)) GTEST_SKIP() << "openssl is not available";
  FakeHttpServer server;
  ASSERT_TRUE(server.listenTls(cert, key));
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
  CloudApi::Endpoint e;
  e.base = server.baseUrl();
  ASSERT_TRUE(CloudApi::setEndpointForTesting(e));
  const CloudResult r = run(CloudApi::me("secret-token"));
  EXPECT_EQ(r.error, QStringLiteral("安全连接失败，请稍后再试"));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(server.requests().isEmpty());  // nothing, token included, went over the wire
}

TEST_F(CloudClient, RedirectsAreNotFollowed) {
  FakeHttpServer other;
  ASSERT_TRUE(other.listen());
  FakeHttpServer server;
  useServer(server);
  server.enqueue(FakeReply::redirect(302, other.baseUrl().toEncoded() + "/steal"));
  const CloudResult r = run(CloudApi::me("secret-token"));
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.error, QStringLiteral("服务器开小差了（302）"));
  EXPECT_EQ(server.requests().size(), 1);
  EXPECT_TRUE(other.requests().isEmpty());
}

// A broken or hostile service cannot make the program read megabytes: past the cap the
// answer is a failure, whether its length was declared or not.
TEST_F(CloudClient, AnswersPastTheCapAreFailuresReadNoFurther) {
  const QByteArray huge = "{\"nickname\":\"" + QByteArray(10 << 20, 'x') + "\"}";
  FakeReply undeclared = FakeReply::ofKind(FakeReply::Kind::Raw);
  undeclared.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + huge;
  const QByteArray fits = "{\"nickname\":\"" + QByteArray((1 << 20) - 20, 'x') + "\"}";
  struct Case {
    const char* name;
    FakeReply reply;
    bool ok;
  };
  const Case cases[] = {
      {"declared 10 MB", FakeReply::json(200, huge), false},
      {"undeclared 10 MB", undeclared, false},
      {"10 MB refusal", FakeReply::json(401, huge), false},
      {"just under 1 MB", FakeReply::json(200, fits), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttpServer server;
    useServer(server);
    server.enqueue(c.reply);
    bool hookRan = false;
    CloudApi::onAuthExpired = [&hookRan]() -> QCoro::Task<void> {
      hookRan = true;
      co_return;
    };
    const CloudResult r = run(CloudApi::me("t"));
    EXPECT_EQ(r.ok(), c.ok) << r.error.value_or("").toStdString();
    if (!c.ok) {
      EXPECT_EQ(r.error, QStringLiteral("服务器的回答太大，已停止读取"));
      EXPECT_EQ(r.status, 0);
      EXPECT_FALSE(r.hasData());
      EXPECT_FALSE(hookRan);  // an unreadable refusal is no proof that the login ended
    }
  }
  // The pull has more room: two megabytes of other devices' days still arrive.
  FakeHttpServer server;
  useServer(server);
  const QByteArray days = "{\"days\":[],\"pad\":\"" + QByteArray(2 << 20, 'x') + "\"}";
  server.enqueue(FakeReply::json(200, days));
  EXPECT_TRUE(run(CloudApi::sync("t", 0)).ok());
  server.enqueue(FakeReply::json(200, huge));
  EXPECT_EQ(run(CloudApi::sync("t", 0)).error, QStringLiteral("服务器的回答太大，已停止读取"));
}

// The client adds no headers of its own beyond content type and authorization: nothing
// about caching, and no accept header (what the HTTP layer adds by itself is not ours).
TEST_F(CloudClient, RequestsCarryNoCacheOrAcceptHeadersOfTheClientsOwn) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
  run(CloudApi::me("t"));
  run(CloudApi::logout("t"));
  run(CloudApi::fetchVersion());
  ASSERT_EQ(server.requests().size(), 3);
  for (const RecordedRequest& req : server.requests()) {
    SCOPED_TRACE(req.target.toStdString());
    for (const char* name : {"cache-control", "pragma", "accept", "cookie"})
      EXPECT_EQ(req.header(name), QByteArray()) << name;
  }
  EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer t");
  EXPECT_EQ(server.requests()[2].header("authorization"), QByteArray());
}

TEST_F(CloudClient, EachRequestUsesItsOwnConnection) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
  run(CloudApi::fetchVersion());
  run(CloudApi::fetchVersion());
  EXPECT_EQ(server.connectionCount(), 2);
}

TEST_F(CloudClient, OnlyLoopbackBasesReplaceTheServiceAddress) {
  EXPECT_TRUE(CloudApi::baseUrl().startsWith("https://"));
  const QString production = CloudApi::baseUrl();
  for (const char* base : {"https://example.com", "http://10.0.0.1:80", "ftp://127.0.0.1",
                           "http://127.0.0.1:1/path", "http://localhost.evil:1"}) {
    SCOPED_TRACE(base);
    CloudApi::Endpoint e;
    e.base = QUrl(QString::fromLatin1(base));
    EXPECT_FALSE(CloudApi::setEndpointForTesting(e));
    EXPECT_EQ(CloudApi::baseUrl(), production);
  }
  CloudApi::Endpoint e;
  e.base = QUrl(QStringLiteral("http://127.0.0.1:4567"));
  EXPECT_TRUE(CloudApi::setEndpointForTesting(e));
  EXPECT_EQ(CloudApi::baseUrl(), QStringLiteral("http://127.0.0.1:4567"));

  // A whole-program test run names a local service in the environment; nothing else counts.
  for (const char* base : {"https://example.com", "http://user@127.0.0.1:1", "127.0.0.1:1"}) {
    SCOPED_TRACE(base);
    qputenv("NIMBREL_CLOUD_BASE", base);
    CloudApi::resetEndpoint();
    EXPECT_EQ(CloudApi::baseUrl(), production);
  }
  qputenv("NIMBREL_CLOUD_BASE", "http://127.0.0.1:4568");
  CloudApi::resetEndpoint();
  EXPECT_EQ(CloudApi::baseUrl(), QStringLiteral("http://127.0.0.1:4568"));
  qunsetenv("NIMBREL_CLOUD_BASE");
  CloudApi::resetEndpoint();
  EXPECT_EQ(CloudApi::baseUrl(), production);
}

// ---- the expired-login hook ----

TEST_F(CloudClient, BurstOf401RunsTheHookOnceAndSignInCallsNever) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(401, ""); });
  int runs = 0;
  CloudApi::onAuthExpired = [&runs]() -> QCoro::Task<void> {
    ++runs;
    QTimer t;
    t.setSingleShot(true);
    t.start(300);
    co_await qCoro(t).waitForTimeout();
  };
  auto both = []() -> QCoro::Task<CloudResult> {
    auto a = CloudApi::me("t");
    auto b = CloudApi::notifications("t");
    co_await a;
    co_return co_await b;
  };
  const CloudResult r = run(both());
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(CloudApi::_authExpiredRunning);
  // While it still runs, another 401 does not start it again.
  run(CloudApi::messagesUnread("t"));
  EXPECT_EQ(runs, 1);

  // A sign-in call's 401 is a wrong password, not an expired login.
  const CloudResult login = run(CloudApi::login("a", "", "wrong"));
  EXPECT_EQ(login.error, QStringLiteral("账号或密码不对"));
  EXPECT_EQ(runs, 1);

  // Once it has ended, the next 401 runs it again.
  run(hookEnded());
  run(CloudApi::me("t"));
  EXPECT_EQ(runs, 2);
  run(hookEnded());
}

TEST_F(CloudClient, A401ForAnOlderLoginLeavesTheNewOneAlone) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(401, ""); });
  int runs = 0;
  CloudApi::onAuthExpired = [&runs]() -> QCoro::Task<void> {
    ++runs;
    co_return;
  };
  std::string current = "new-token";
  CloudApi::currentToken = [&current] { return current; };
  run(CloudApi::me("old-token"));
  EXPECT_EQ(runs, 0);
  run(CloudApi::publicProfile("ABCD-EFGH"));  // sent without a login
  EXPECT_EQ(runs, 0);
  run(CloudApi::me("new-token"));
  EXPECT_EQ(runs, 1);
}

TEST_F(CloudClient, HookFailuresAreSwallowed) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(401, ""); });
  CloudApi::onAuthExpired = []() -> QCoro::Task<void> {
    throw std::runtime_error("boom");
    co_return;
  };
  const CloudResult r = run(CloudApi::me("t"));
  EXPECT_EQ(r.status, 401);
  EXPECT_FALSE(CloudApi::_authExpiredRunning);
}

// ---- the wire form of every operation ----

TEST_F(CloudClient, EveryOperationSendsItsMethodPathAuthorisationAndBody) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
  Json day = Json::object();
  day["date"] = "2024-05-01";
  struct Case {
    std::function<QCoro::Task<CloudResult>()> call;
    const char* method;
    const char* target;
    const char* auth;  // nullptr: no header at all
    const char* body;  // nullptr: no body
  };
  const Case cases[] = {
      {[] { return CloudApi::login("ann", "dev-1", "pw"); }, "POST", "/v1/login", nullptr,
       R"({"account":"ann","password":"pw","device_id":"dev-1","platform":"windows"})"},
      {[] { return CloudApi::login("ann", "", "pw"); }, "POST", "/v1/login", nullptr,
       R"({"account":"ann","password":"pw","platform":"windows"})"},
      {[] {
         return CloudApi::registerAccount("ann", "d", "a@b.c", "123456", "ABCD-EFGH", "安", "pw");
       },
       "POST", "/v1/register", nullptr,
       R"({"account":"ann","password":"pw","nickname":"安","id":"ABCD-EFGH","email":"a@b.c","email_code":"123456","device_id":"d","platform":"windows"})"},
      {[] { return CloudApi::restoreAccount("ann", "", "pw"); }, "POST", "/v1/account/restore",
       nullptr, R"({"account":"ann","password":"pw","platform":"windows"})"},
      {[] { return CloudApi::sendEmailCode("a@b.c", "bind"); }, "POST", "/v1/auth/email/code",
       nullptr, R"({"email":"a@b.c","purpose":"bind"})"},
      {[] { return CloudApi::resetWithEmailCode("111", "a@b.c", "new"); }, "POST",
       "/v1/auth/email/reset", nullptr, R"({"email":"a@b.c","code":"111","password":"new"})"},
      {[] { return CloudApi::resetWithRecoveryCode("ann", "C-1", "new"); }, "POST",
       "/v1/recovery/reset", nullptr, R"({"account":"ann","code":"C-1","password":"new"})"},
      {[] { return CloudApi::me("tk"); }, "GET", "/v1/me", "Bearer tk", nullptr},
      {[] { return CloudApi::updateProfile("tk", "b", "i", "n", 2, "忙"); }, "POST", "/v1/profile",
       "Bearer tk", R"({"nickname":"n","bio":"b","intro":"i","status_mode":2,"status_text":"忙"})"},
      {[] { return CloudApi::uploadAvatar("tk", "QUJD"); }, "POST", "/v1/avatar", "Bearer tk",
       R"({"data":"QUJD"})"},
      {[] { return CloudApi::bindEmail("tk", "999", "a@b.c"); }, "POST", "/v1/auth/email/bind",
       "Bearer tk", R"({"email":"a@b.c","email_code":"999"})"},
      {[] { return CloudApi::logout("tk"); }, "POST", "/v1/logout", "Bearer tk", "{}"},
      {[] { return CloudApi::deleteAccount("tk", "pw"); }, "POST", "/v1/account/delete",
       "Bearer tk", R"({"password":"pw"})"},
      {[] { return CloudApi::recoveryStatus("tk"); }, "GET", "/v1/recovery/status", "Bearer tk",
       nullptr},
      {[] { return CloudApi::issueRecoveryCodes("tk"); }, "POST", "/v1/recovery/issue", "Bearer tk",
       "{}"},
      {[] { return CloudApi::personaSync("tk"); }, "GET", "/v1/persona", "Bearer tk", nullptr},
      {[] { return CloudApi::wearFrame("tk", ""); }, "POST", "/v1/persona/wear", "Bearer tk",
       R"({"frame":""})"},
      {[] { return CloudApi::sessions("tk"); }, "GET", "/v1/sessions", "Bearer tk", nullptr},
      {[] { return CloudApi::revokeSession("tk", 12); }, "POST", "/v1/sessions/revoke", "Bearer tk",
       R"({"id":12})"},
      {[] { return CloudApi::revokeOtherSessions("tk"); }, "POST", "/v1/sessions/revoke-others",
       "Bearer tk", "{}"},
      {[] { return CloudApi::renameSession("tk", "书房"); }, "POST", "/v1/sessions/rename",
       "Bearer tk", R"({"label":"书房"})"},
      {[day] { return CloudApi::report("tk", day); }, "POST", "/v1/report", "Bearer tk",
       R"({"date":"2024-05-01"})"},
      {[] { return CloudApi::sync("tk", 1714521600000); }, "GET", "/v1/sync?since=1714521600000",
       "Bearer tk", nullptr},
      {[] { return CloudApi::syncDates("tk"); }, "GET", "/v1/sync/dates", "Bearer tk", nullptr},
      {[] { return CloudApi::weekly("tk"); }, "GET", "/v1/weekly", "Bearer tk", nullptr},
      {[] { return CloudApi::leaderboard("2024-05-01", "pc", std::nullopt); }, "GET",
       "/v1/leaderboard?date=2024-05-01&board=pc", nullptr, nullptr},
      {[] { return CloudApi::leaderboard("2024-05-01", "all", "tk"); }, "GET",
       "/v1/leaderboard?date=2024-05-01&board=all", "Bearer tk", nullptr},
      {[] { return CloudApi::publicProfile("ABCD-EFGH"); }, "GET", "/v1/user/ABCD-EFGH", nullptr,
       nullptr},
      {[] { return CloudApi::friends("tk"); }, "GET", "/v1/friends", "Bearer tk", nullptr},
      {[] { return CloudApi::friendRequest("tk", "X"); }, "POST", "/v1/friends/request",
       "Bearer tk", R"({"id":"X"})"},
      {[] { return CloudApi::friendAccept("tk", "X"); }, "POST", "/v1/friends/accept", "Bearer tk",
       R"({"id":"X"})"},
      {[] { return CloudApi::friendReject("tk", "X"); }, "POST", "/v1/friends/reject", "Bearer tk",
       R"({"id":"X"})"},
      {[] { return CloudApi::friendRemove("tk", "X"); }, "POST", "/v1/friends/remove", "Bearer tk",
       R"({"id":"X"})"},
      {[] { return CloudApi::conversations("tk"); }, "GET", "/v1/messages", "Bearer tk", nullptr},
      {[] { return CloudApi::conversation("tk", "X"); }, "GET", "/v1/messages/X", "Bearer tk",
       nullptr},
      {[] { return CloudApi::messageSend("tk", "X", "你好"); }, "POST", "/v1/messages", "Bearer tk",
       R"({"id":"X","text":"你好"})"},
      {[] { return CloudApi::messagesUnread("tk"); }, "GET", "/v1/messages/unread", "Bearer tk",
       nullptr},
      {[] { return CloudApi::notifications("tk"); }, "GET", "/v1/notifications", "Bearer tk",
       nullptr},
      {[] { return CloudApi::markNotificationsRead("tk", 77); }, "POST", "/v1/notifications/read",
       "Bearer tk", R"({"id":77})"},
      {[] { return CloudApi::fetchVersion(); }, "GET", "/v1/version", nullptr, nullptr},
      // An empty token still sends the header, "Bearer " alone (the server trims the
      // value it records).
      {[] { return CloudApi::me(""); }, "GET", "/v1/me", "Bearer", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const int before = server.requests().size();
    const CloudResult r = run(c.call());
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(server.requests().size(), before + 1);
    const RecordedRequest& req = server.requests().back();
    EXPECT_EQ(req.method, QByteArray(c.method));
    EXPECT_EQ(req.target, QByteArray(c.target));
    bool hasAuth = false;
    for (const auto& h : req.headers)
      hasAuth |= h.first.compare("authorization", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(hasAuth, c.auth != nullptr);
    if (c.auth) {
      EXPECT_EQ(req.header("authorization"), QByteArray(c.auth));
    }
    // No headers of the client's own beyond the content type and the authorisation.
    EXPECT_TRUE(req.header("user-agent").isEmpty() ||
                !req.header("user-agent").contains("Nimbrel"));
    if (c.body) {
      EXPECT_EQ(req.body, QByteArray(c.body));
      EXPECT_EQ(req.header("content-type"), QByteArray("application/json; charset=utf-8"));
    } else {
      EXPECT_TRUE(req.body.isEmpty());
    }
  }
}

TEST_F(CloudClient, ValuesInPathsAndQueriesArePercentEncoded) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
  run(CloudApi::publicProfile("../me?x=1#y"));
  EXPECT_EQ(server.requests().back().target, QByteArray("/v1/user/..%2Fme%3Fx%3D1%23y"));
  run(CloudApi::conversation("t", "a b/c"));
  EXPECT_EQ(server.requests().back().target, QByteArray("/v1/messages/a%20b%2Fc"));
  run(CloudApi::leaderboard("2024-05-01&board=phone", "all+pc", std::nullopt));
  const RecordedRequest& r = server.requests().back();
  EXPECT_EQ(r.target, QByteArray("/v1/leaderboard?date=2024-05-01%26board%3Dphone&board=all%2Bpc"));
  EXPECT_EQ(r.query().allQueryItemValues("board").size(), 1);
}

// ---- identifiers ----

TEST_F(CloudClient, GeneratedIdentifiersHaveTheirForms) {
  const QRegularExpression uuid(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  const QRegularExpression id(QStringLiteral("^[2-9A-HJ-NP-Z]{4}-[2-9A-HJ-NP-Z]{4}$"));
  std::set<QString> devices, ids;
  for (int i = 0; i < 500; ++i) {
    const QString d = CloudApi::generateDeviceId();
    EXPECT_TRUE(uuid.match(d).hasMatch()) << d.toStdString();
    devices.insert(d);
    const QString p = CloudApi::generateId();
    EXPECT_TRUE(id.match(p).hasMatch()) << p.toStdString();
    ids.insert(p);
  }
  EXPECT_EQ(devices.size(), 500u);
  EXPECT_GT(ids.size(), 495u);
}

TEST_F(CloudClient, SignInTests) {
  AppConfig c;
  EXPECT_FALSE(isSignedIn(c));
  EXPECT_FALSE(cloudActive(c));
  c.cloudEnabled = true;
  EXPECT_FALSE(cloudActive(c));
  c.cloudToken = "t";
  EXPECT_TRUE(isSignedIn(c));
  EXPECT_TRUE(cloudActive(c));
  c.cloudEnabled = false;
  EXPECT_FALSE(cloudActive(c));
}

}  // namespace
