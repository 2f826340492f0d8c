// The cloud client: the answer table, the failure conversions of the transport, a refused
// login reaching the session, the wire form of every operation and the identifier generators.
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>

#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/json.h"
#include "data/json_util.h"
#include "data/store.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/manual_clock.h"
#include "support/qt_app.h"
#include "support/run_task.h"

// Checks the CloudApi calls from two sides: CloudApiProbe feeds a status and a body straight into
// the answer reader, and the other tests send real requests to servers on the loopback address. In
// the usual path the fixture points the client at a fake server, the test queues a reply, run()
// drives the event loop until the task ends, and the CloudResult and the recorded requests are
// compared. The endpoint is shared by the whole process, so it has to be set before a call and is
// reset after each test. Time limits run on a ManualClock where they matter, and RefusedLogin
// counts how often a session hears that its login ended.
struct CloudApiProbe {
  static CloudResult read(int status, const QByteArray& body, bool isAuthCall) {
    return CloudApi::_read(status, body, isAuthCall);
  }
};

using Json = jsonio::Json;

namespace {

// A failed request is an ordinary CloudResult with its error set. Only an exception that escaped
// the task is rethrown here, which makes the test fail, so the tests also show that failures do
// not come out as exceptions.
CloudResult run(QCoro::Task<CloudResult> task) {
  ensureQtApp();
  auto out = runTask(std::move(task));
  if (out.error) std::rethrow_exception(out.error);
  return *out.value;
}

using namespace std::chrono_literals;

// A store whose session holds token, and the count of its authExpired announcements.
struct RefusedLogin {
  // The handler captures this, so the object has to stay where it was built. A store that cannot
  // be opened throws out of the constructor.
  explicit RefusedLogin(const std::string& token) {
    auto opened = runTask(OdrixStore::open(dir.filePath("data")));
    if (opened.error) std::rethrow_exception(opened.error);
    store = std::move(*opened.value);
    // The token is put straight into the configuration, so no sign-in request reaches the fake
    // server and its request counts stay those of the test.
    fixtureConfig(*store).cloudToken = token;
    QObject::connect(&store->session(), &CloudSession::authExpired, [this] { ++expired; });
  }
  // Declared before store and therefore destroyed after it: the store is closed before its folder
  // is deleted.
  QTemporaryDir dir;
  std::unique_ptr<OdrixStore> store;
  int expired = 0;
};

// The tests compare whole messages, so a changed wording in the client has to be changed here too.
const QString kUnreachable = QStringLiteral("连不上服务器，请检查网络");
const QString kTimedOut = QStringLiteral("连接超时，请稍后再试");
const QString kUnreadable = QStringLiteral("服务器的回答无法识别，请稍后再试");
const QString kTooLarge = QStringLiteral("服务器的回答太大，已停止读取");

// The bytes include the status line and headers, which lets a test send malformed or cut-off HTTP
// that a well-formed reply could not express.
FakeReply raw(const QByteArray& bytes) {
  FakeReply r = FakeReply::ofKind(FakeReply::Kind::Raw);
  r.raw = bytes;
  return r;
}

class CloudClient : public ::testing::Test {
 protected:
  void SetUp() override { ensureQtApp(); }
  // Without this the loopback address and clock of one test would stay in force for the next one.
  void TearDown() override { CloudApi::resetEndpoint(); }
  // The real limits of 10 s; with a clock the test moves it, without one they are real
  // timers that no case here runs into.
  void useServer(FakeHttpServer& server, const ManualClock* clock = nullptr) {
    // Listening comes first, because the base address is then taken from the running server.
    ASSERT_TRUE(server.listen());
    useBase(server.baseUrl(), clock);
  }
  void useBase(const QUrl& base, const ManualClock* clock = nullptr) {
    CloudApi::Endpoint e;
    e.base = base;
    // Without a clock the endpoint keeps its default deadlines.
    if (clock) e.deadlines = clock->deadlines();
    // The call returns false for a base that is not loopback, so a mistaken address stops here.
    ASSERT_TRUE(CloudApi::setEndpointForTesting(e));
  }
};

// Runs the event loop until the condition holds (or fails the test after 10 s).
template <typename Condition>
::testing::AssertionResult eventually(Condition condition) {
  // The 10,000 ms are real time and have nothing to do with a ManualClock. The wait processes
  // events, so requests under way go on while the condition is polled.
  if (QTest::qWaitFor(condition, 10000)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "condition not reached";
}

// Lets what is already queued on the event loop run.
void settle() {
  // Handling one event can queue another, hence several rounds. It does not wait for anything
  // still to arrive, so it suits checks that something has not happened, while eventually() is for
  // things that must happen.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// ---- the answer table ----

TEST_F(CloudClient, ReadMapsEveryStatusAsTheTableSays) {
  // authCall marks the sign-in kind of request, for which a 401 means a wrong password. An empty
  // data means hasData() must be false, which differs from "{}", an answer that was read but
  // carried nothing.
  struct Case {
    int status;
    QByteArray body;
    bool authCall;
    std::optional<QString> error;
    int resultStatus;
    std::optional<std::string> data;  // dump of data() when hasData()
  };
  // A 2xx is reported as 200, so 201 becomes 200, and a body that is not an object counts as an
  // empty one. For 400 and 401 the service's own error text wins over the built-in one, but for
  // 429 and 502 it is ignored. A 409 is the one refusal here that keeps its object, because the
  // caller needs fields such as seq from it.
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
    // The reader is called directly, so no server is involved and statuses can be paired freely
    // with bodies.
    const CloudResult r = CloudApiProbe::read(c.status, c.body, c.authCall);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.status, c.resultStatus);
    EXPECT_EQ(r.hasData(), c.data.has_value());
    if (c.data) {
      EXPECT_EQ(r.data().dump(), *c.data);
    }
  }
}

// A friend whose nickname is a list nested 150,000 deep: walking it once would overflow the
// stack, so the answer reads as carrying no object, like text that is not JSON.
TEST_F(CloudClient, AnswersNestedTooDeepCarryNoObject) {
  // Three levels surround the brackets: the answer object, the friends list and the friend object.
  // nested(d) is therefore d + 3 deep, and 150,000 gives 150,003.
  const auto nested = [](int depth) {
    return R"({"friends":[{"id":"A","nickname":)" + QByteArray(depth, '[') +
           QByteArray(depth, ']') + "}]}";
  };
  const CloudResult deep = CloudApiProbe::read(200, nested(150'000), false);
  EXPECT_TRUE(deep.ok());
  EXPECT_TRUE(deep.objects("friends").empty());
  EXPECT_EQ(deep.data().dump(), "{}");
  // The same loss shows differently by status: a 200 stays a success with an empty object, a 409
  // has no data left, and a 400 falls back to the general text because no error field can be read.
  EXPECT_FALSE(CloudApiProbe::read(409, nested(150'000), false).hasData());
  EXPECT_EQ(CloudApiProbe::read(400, nested(150'000), false).error,
            QStringLiteral("服务器开小差了（400）"));
  // Right at the bound (the answer object and the list count too) the answer is read.
  EXPECT_EQ(
      CloudApiProbe::read(200, nested(jsonio::kMaxJsonDepth - 3), false).objects("friends").size(),
      1u);
  // One level more than above, kMaxJsonDepth + 1 in all, and the friends are gone.
  EXPECT_TRUE(CloudApiProbe::read(200, nested(jsonio::kMaxJsonDepth - 2), false)
                  .objects("friends")
                  .empty());
}

TEST_F(CloudClient, ReadersGiveTheirFallbackForMissingOrWrongKinds) {
  const CloudResult r = CloudApiProbe::read(
      200, R"({"t":5,"n":"x","i":3.9,"f":"true","big":1e30,"l":[1,{"a":1},"x"],"z":null})", false);
  // "t" holds a number and "z" holds null. Neither is converted to text, so the fallback given by
  // the caller comes back.
  EXPECT_EQ(r.text("t", "d"), "d");
  EXPECT_EQ(r.text("z", "d"), "d");
  EXPECT_EQ(r.integer("n", 7), 7);
  // Fractions are cut off, so 3.9 gives 3. A number beyond the range, such as 1e30, is held at the
  // largest int64 instead of overflowing in the conversion.
  EXPECT_EQ(r.integer("i"), 3);
  EXPECT_EQ(r.integer("big"), std::numeric_limits<int64_t>::max());
  // The text "true" is not a boolean and does not count as one.
  EXPECT_FALSE(r.flag("f"));
  EXPECT_FALSE(r.number("n").has_value());
  // Of the number, the object and the text in "l", just the object is kept. A value that is not a
  // list at all gives an empty result.
  EXPECT_EQ(r.objects("l").size(), 1u);
  EXPECT_TRUE(r.objects("t").empty());
}

// ---- the transport's failures ----

TEST_F(CloudClient, UnreachableAndBrokenAnswersBecomeResultsWithStatusZero) {
  FakeReply cut = FakeReply::json(200, R"({"version":"9.9.9","padding":"xxxxxxxxxxxxxxxx"})");
  cut.kind = FakeReply::Kind::CutBody;
  // The reply stops inside its body, after the client has already seen a good status. The 200 must
  // not survive into the result.
  cut.cutAfter = 10;
  // Only the status line. Each case adds its own headers and the blank line that ends them.
  const QByteArray ok = "HTTP/1.1 200 OK\r\n";
  struct Case {
    const char* name;
    FakeReply reply;
    QString error;
  };
  // Broken framing counts as unreachable, whereas a well-framed answer in an encoding the client
  // did not ask for counts as unreadable. In "closed short of its length" 20 bytes are promised
  // and 2 arrive. In "chunk without its line end" the bytes "xx" stand where the chunk's closing
  // line end belongs.
  const Case cases[] = {
      {"reset", FakeReply::ofKind(FakeReply::Kind::Drop), kUnreachable},
      {"cut body", cut, kUnreachable},
      {"closed before the head ends", raw(ok + "Content-Length: 2\r\n"), kUnreachable},
      {"closed short of its length", raw(ok + "Content-Length: 20\r\n\r\n{}"), kUnreachable},
      {"chunked, closed before the last chunk",
       raw(ok + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n"), kUnreachable},
      {"chunk size not hexadecimal",
       raw(ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n"), kUnreachable},
      {"chunk without its line end",
       raw(ok + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}xx0\r\n\r\n"), kUnreachable},
      {"not HTTP", raw("SSH-2.0-OpenSSH\r\n\r\n"), kUnreachable},
      {"status not a number", raw("HTTP/1.1 2x0 OK\r\n\r\n"), kUnreachable},
      {"two lengths", raw(ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}x"), kUnreachable},
      {"folded header line", raw(ok + "X-A: 1\r\n  continued\r\nContent-Length: 2\r\n\r\n{}"),
       kUnreachable},
      // We ask for no compression: an encoded body can only be a broken service's.
      {"gzip body", raw(ok + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\n\x1f\x8b\x08\x00"),
       kUnreadable},
      {"gzip transfer", raw(ok + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n"), kUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so the request count below covers this case alone.
    FakeHttpServer server;
    useServer(server);
    server.enqueue(c.reply);
    const CloudResult r = run(CloudApi::fetchVersion());
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.hasData());
    EXPECT_EQ(server.requests().size(), 1);  // nothing is tried twice
  }
}

TEST_F(CloudClient, BodiesArriveByLengthInChunksOrUntilClose) {
  const QByteArray ok = "HTTP/1.1 200 OK\r\n";
  struct Case {
    const char* name;
    QByteArray answer;
    std::string data;
  };
  // {"version":"3"} is exactly 15 bytes, so "garbage" lies past the declared length and is
  // ignored. Chunk sizes are hexadecimal: 5 covers {"ver and A covers the 10 bytes of sion":"4"}.
  // The capital in "Chunked", the extension after the semicolon and the trailer line must not
  // disturb the reading. With neither length nor chunks, the close marks the end of the body.
  const Case cases[] = {
      {"length, then bytes past it", ok + "Content-Length: 15\r\n\r\n{\"version\":\"3\"}garbage",
       R"({"version":"3"})"},
      {"chunked with extensions and trailers",
       ok + "Transfer-Encoding: Chunked\r\n\r\n5;x=1\r\n{\"ver\r\nA\r\nsion\":\"4\"}\r\n0\r\nX-T: "
            "1\r\n\r\n",
       R"({"version":"4"})"},
      {"until the connection closes", "HTTP/1.0 200 OK\r\n\r\n{\"version\":\"5\"}",
       R"({"version":"5"})"},
      {"empty", ok + "Content-Length: 0\r\n\r\n", "{}"},
      {"an interim answer first",
       "HTTP/1.1 100 Continue\r\n\r\n" + ok +
           "Content-Length: 15\r\nContent-Encoding: identity\r\n\r\n{\"version\":\"6\"}",
       R"({"version":"6"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttpServer server;
    useServer(server);
    server.enqueue(raw(c.answer));
    const CloudResult r = run(CloudApi::fetchVersion());
    EXPECT_TRUE(r.ok()) << r.error.value_or("").toStdString();
    EXPECT_EQ(r.data().dump(), c.data);
  }
}

TEST_F(CloudClient, RefusedConnectionIsUnreachable) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  // Port 0 let the system choose a free port. Closing the listener leaves a port number that was
  // just free, so connecting to it is refused at once instead of timing out.
  probe.close();
  useBase(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
  const CloudResult r = run(CloudApi::fetchVersion());
  EXPECT_EQ(r.error, kUnreachable);
  EXPECT_EQ(r.status, 0);
}

// ---- the time limits, on a clock the test moves ----

// Each phase is given exactly 10 s: a millisecond less is waited out, the limit itself
// ends the request.
TEST_F(CloudClient, EachPhaseEndsExactlyAtItsLimit) {
  // silentTls accepts the connection but leaves the handshake unanswered, mute leaves the request
  // unread, and held reads the request and answers only with what sendHeld writes.
  enum class Server { silentTls, mute, held };
  struct Case {
    const char* name;
    Server server;
    QByteArray sent;  // held: what the service writes once the request is in
  };
  // The declared 30 bytes are never completed, so the client keeps waiting for the body.
  const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n";
  const Case cases[] = {
      {"handshake unanswered", Server::silentTls, {}},
      {"request never read", Server::mute, {}},
      {"no head", Server::held, {}},
      {"half a head", Server::held, "HTTP/1.1 200 OK\r\nContent-"},
      {"head, then no body", Server::held, head},
      {"a stall after a piece", Server::held, head + "{\"version\":"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    FakeHttpServer server;
    QTcpServer silent;  // accepts and never says a word, not even in a handshake
    int silentConnections = 0;
    if (c.server == Server::silentTls) {
      ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
      // The accepted sockets are kept open and unanswered. If one were closed, the request would
      // end as a broken connection and not at its time limit.
      QObject::connect(&silent, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection()) {
          s->setParent(&silent);
          ++silentConnections;
        }
      });
      // The https base makes the client start a handshake against a plain TCP port.
      useBase(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort())), &clock);
    } else {
      useServer(server, &clock);
      if (c.server == Server::mute)
        server.setMute(true);
      else
        server.enqueue(FakeReply::ofKind(FakeReply::Kind::Held));
    }

    // A QCoro task starts running when it is created, so the request is already under way while
    // the test still does other things.
    QCoro::Task<CloudResult> call = CloudApi::fetchVersion();
    // Waits until the request has reached the phase under test. Moving the clock sooner would use
    // up the limit of an earlier phase.
    switch (c.server) {
      case Server::silentTls:
        ASSERT_TRUE(eventually([&] { return silentConnections == 1; }));
        break;
      case Server::mute:
        ASSERT_TRUE(eventually([&] { return server.connectionCount() == 1; }));
        break;
      case Server::held:
        ASSERT_TRUE(eventually([&] { return server.requests().size() == 1; }));
        if (!c.sent.isEmpty()) server.sendHeld(c.sent);
        break;
    }
    settle();
    // The phase's limit runs from its start, and the clock has not moved yet.
    ASSERT_EQ(clock.nextDueIn(), std::optional(10000ms));
    // At 9,999 ms the call must still be waiting, and the one millisecond added next brings it to
    // exactly 10,000. The settle() between them gives a limit that fired too early the chance to
    // show.
    clock.advance(9999ms);
    settle();
    EXPECT_FALSE(call.isReady());
    clock.advance(1ms);
    const CloudResult r = run(std::move(call));
    EXPECT_EQ(r.error, kTimedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(clock.nextDueIn(), std::nullopt);  // nothing of the request is left running
  }
}

// A head inside its limit is waited for, and so is a body whose pieces each come inside
// the limit although the whole takes several times as long: progress restarts it.
TEST_F(CloudClient, AHeadAndABodyInPiecesInsideTheirLimitsAreWaitedFor) {
  ManualClock clock;
  FakeHttpServer server;
  useServer(server, &clock);
  server.enqueue(FakeReply::ofKind(FakeReply::Kind::Held));
  QCoro::Task<CloudResult> call = CloudApi::fetchVersion();
  ASSERT_TRUE(eventually([&] { return server.requests().size() == 1; }));
  // Uses up all but 1 ms of the limit for the head, so the 10,000 ms expected after the head can
  // only come from a fresh limit.
  clock.advance(9999ms);
  const QByteArray body = R"({"version":"2.0.0","notes":"一步一步"})";
  server.sendHeld("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\n\r\n");
  ASSERT_TRUE(eventually([&] { return clock.nextDueIn() == 10000ms; }));  // the body's own
  // The body is 42 bytes and goes out in six pieces, at offsets 0, 8, 16, 24, 32 and 40. The cut
  // at 32 falls inside a three-byte UTF-8 character (bytes 31 to 33), so the text can be decoded
  // correctly only once the pieces are joined.
  for (qsizetype at = 0; at < body.size(); at += 8) {
    clock.advance(9999ms);
    settle();
    ASSERT_FALSE(call.isReady());
    server.sendHeld(body.mid(at, 8));
    // Waiting for the restarted limit proves that the client has taken this piece in before the
    // clock moves again. The last piece completes the answer, so no limit follows it.
    if (at + 8 < body.size()) {
      ASSERT_TRUE(eventually([&] { return clock.nextDueIn() == 10000ms; }));
    }
  }
  const CloudResult r = run(std::move(call));
  EXPECT_TRUE(r.ok()) << r.error.value_or("").toStdString();
  EXPECT_EQ(r.text("version"), "2.0.0");
  EXPECT_EQ(r.text("notes"), "一步一步");
  // One step for the head and six for the pieces make 7 × 9,999 = 69,993 ms, far beyond a single
  // limit of 10 s.
  EXPECT_GT(clock.now(), 50000ms);
}

TEST_F(CloudClient, SelfSignedServerFailsTheHandshake) {
  QSslCertificate cert;
  QSslKey key;
  if (!makeSelfSignedCert(&cert, &key)) GTEST_SKIP() << "openssl is not available";
  FakeHttpServer server;
  ASSERT_TRUE(server.listenTls(cert, key));
  // The server would answer with a success, so a client that skipped the certificate check would
  // be noticed by its missing error.
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
  CloudApi::Endpoint e;
  e.base = server.baseUrl();
  ASSERT_TRUE(CloudApi::setEndpointForTesting(e));
  const CloudResult r = run(CloudApi::me("secret-token"));
  // A failed handshake has a text of its own, apart from the one for an unreachable server.
  EXPECT_EQ(r.error, QStringLiteral("安全连接失败，请稍后再试"));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(server.requests().isEmpty());  // nothing, token included, went over the wire
}

TEST_F(CloudClient, RedirectsAreNotFollowed) {
  // A second server that the redirect points to. It is there only to record whether the client,
  // and the token with it, ever arrives.
  FakeHttpServer other;
  ASSERT_TRUE(other.listen());
  FakeHttpServer server;
  useServer(server);
  server.enqueue(FakeReply::redirect(302, other.baseUrl().toEncoded() + "/steal"));
  const CloudResult r = run(CloudApi::me("secret-token"));
  // The 302 is handed back like other unexpected statuses, with its number in the general text.
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.error, QStringLiteral("服务器开小差了（302）"));
  EXPECT_EQ(server.requests().size(), 1);
  EXPECT_TRUE(other.requests().isEmpty());
}

// A broken or hostile service cannot make the program read megabytes: past the cap the
// answer is a failure, whether its length was declared or not.
TEST_F(CloudClient, AnswersPastTheCapAreFailuresReadNoFurther) {
  // 10 << 20 is 10,485,760 characters of padding inside an otherwise valid object, so size is the
  // sole reason to refuse it.
  const QByteArray huge = "{\"nickname\":\"" + QByteArray(10 << 20, 'x') + "\"}";
  FakeReply undeclared = FakeReply::ofKind(FakeReply::Kind::Raw);
  undeclared.raw =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + huge;
  // The wrapping takes 15 bytes and the padding 1,048,576 - 20, together 1,048,571: five bytes
  // below 1 MiB.
  const QByteArray fits = "{\"nickname\":\"" + QByteArray((1 << 20) - 20, 'x') + "\"}";
  struct Case {
    const char* name;
    FakeReply reply;
    bool ok;
  };
  QByteArray manyChunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Each chunk is 0x100000 bytes, 1 MiB, and no total is declared. The cap therefore has to apply
  // to the running sum and not just to a single chunk.
  for (int i = 0; i < 11; ++i)
    manyChunks += "100000\r\n" + QByteArray(0x100000, i == 0 ? '{' : 'x') + "\r\n";
  manyChunks += "0\r\n\r\n";
  // In the single chunk case A00000 announces 10,485,760 bytes but one byte follows, so the
  // refusal has to come from the announced size. The case with the large head shows that headers
  // are limited as well as bodies.
  const Case cases[] = {
      {"declared 10 MB", FakeReply::json(200, huge), false},
      {"undeclared 10 MB", undeclared, false},
      {"one declared 10 MB chunk",
       raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA00000\r\n{"), false},
      {"11 chunks of 1 MB", raw(manyChunks), false},
      {"a 10 MB head", raw("HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(10 << 20, 'x') + "\r\n\r\n{}"),
       false},
      {"10 MB refusal", FakeReply::json(401, huge), false},
      {"just under 1 MB", FakeReply::json(200, fits), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttpServer server;
    useServer(server);
    server.enqueue(c.reply);
    // Holds the same token as the call below. A 401 that could be read would raise its count.
    RefusedLogin held("t");
    const CloudResult r = run(CloudApi::me("t"));
    EXPECT_EQ(r.ok(), c.ok) << r.error.value_or("").toStdString();
    if (!c.ok) {
      EXPECT_EQ(r.error, QStringLiteral("服务器的回答太大，已停止读取"));
      EXPECT_EQ(r.status, 0);
      EXPECT_FALSE(r.hasData());
      EXPECT_EQ(held.expired, 0);  // an unreadable refusal is no proof that the login ended
    }
  }
  // The pull has more room: two megabytes of other devices' days still arrive.
  FakeHttpServer server;
  useServer(server);
  const QByteArray days = "{\"days\":[],\"pad\":\"" + QByteArray(2 << 20, 'x') + "\"}";
  server.enqueue(FakeReply::json(200, days));
  EXPECT_TRUE(run(CloudApi::sync("t", 0)).ok());
  // The larger allowance of the pull has an end too: 2 MiB passes and 10 MiB is refused.
  server.enqueue(FakeReply::json(200, huge));
  EXPECT_EQ(run(CloudApi::sync("t", 0)).error, QStringLiteral("服务器的回答太大，已停止读取"));
}

// Exactly the protocol's headers go out, in this order: no user agent, no accept, language,
// encoding, cache or cookie header of the client's own or of an HTTP layer.
TEST_F(CloudClient, RequestsCarryExactlyTheProtocolsHeaders) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
  const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
  using Headers = QList<QPair<QByteArray, QByteArray>>;
  // A list of pairs and not a map, so the comparison also covers the order, the spelling of the
  // names and repeated headers.
  struct Case {
    std::function<QCoro::Task<CloudResult>()> call;
    Headers headers;
  };
  // The login has no device id, and the field is left out of the body:
  // {"account":"a","password":"p","platform":"windows"} is 51 bytes. The two bytes for logout are
  // the empty object "{}". Requests without a body carry neither a length nor a type.
  const Case cases[] = {
      {[] { return CloudApi::me("t"); },
       {{"Host", host}, {"authorization", "Bearer t"}, {"Connection", "close"}}},
      {[] { return CloudApi::logout("t"); },
       {{"Host", host},
        {"Content-Length", "2"},
        {"Content-Type", "application/json; charset=utf-8"},
        {"authorization", "Bearer t"},
        {"Connection", "close"}}},
      {[] { return CloudApi::login("a", "", "p"); },
       {{"Host", host},
        {"Content-Length", "51"},
        {"Content-Type", "application/json; charset=utf-8"},
        {"Connection", "close"}}},
      {[] { return CloudApi::fetchVersion(); }, {{"Host", host}, {"Connection", "close"}}},
  };
  for (const Case& c : cases) {
    const CloudResult r = run(c.call());
    ASSERT_TRUE(r.ok());
    const RecordedRequest& req = server.requests().back();
    SCOPED_TRACE(req.target.toStdString());
    EXPECT_EQ(req.headers, c.headers);
    EXPECT_EQ(req.header("content-length").toLongLong(), req.body.size());
  }
}

// A token that would end its header line early is not sent at all: nothing could be
// slipped into the request after it.
TEST_F(CloudClient, ATokenThatWouldBreakItsHeaderLineIsNeverSent) {
  FakeHttpServer server;
  useServer(server);
  // The server would accept anything, so a request that did go out would come back as a success.
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
  // A lone line feed or a trailing carriage return is refused as well as the full pair.
  for (const char* token : {"t\r\nX-Admin: 1", "t\nHost: elsewhere", "t\r"}) {
    const CloudResult r = run(CloudApi::me(token));
    EXPECT_EQ(r.error, kUnreachable);
    EXPECT_EQ(r.status, 0);
  }
  // No connection at all: the token is checked before the client connects.
  EXPECT_EQ(server.connectionCount(), 0);
}

// The production path: a TLS service whose certificate the system trusts (here the test's
// own certificate, added to the default configuration the client verifies with).
TEST_F(CloudClient, AVerifiedServiceIsReachedOverTls) {
  QSslCertificate cert;
  QSslKey key;
  if (!makeSelfSignedCert(&cert, &key)) GTEST_SKIP() << "openssl is not available";
  // The default configuration belongs to the whole process, so the earlier one is kept to be put
  // back.
  const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
  QSslConfiguration trusting = before;
  trusting.addCaCertificate(cert);
  QSslConfiguration::setDefaultConfiguration(trusting);
  // A destructor does the restoring because a failed ASSERT returns from the test early. Otherwise
  // later tests would go on trusting this certificate.
  struct Restore {
    QSslConfiguration conf;
    ~Restore() { QSslConfiguration::setDefaultConfiguration(conf); }
  } restore{before};

  FakeHttpServer server;
  ASSERT_TRUE(server.listenTls(cert, key));
  useBase(server.baseUrl());
  server.enqueue(FakeReply::json(200, R"({"nickname":"安"})"));
  const CloudResult me = run(CloudApi::me("tk"));
  EXPECT_TRUE(me.ok()) << me.error.value_or("").toStdString();
  EXPECT_EQ(me.text("nickname"), "安");
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer tk");

  // A long answer read until the close, through the encrypted stream.
  const QByteArray days = "{\"days\":[],\"pad\":\"" + QByteArray(2 << 20, 'x') + "\"}";
  // No length is declared, so the end of the body is the end of the connection. The 2 MiB of
  // padding fit the pull's larger cap but not that of the other answers.
  server.enqueue(raw("HTTP/1.1 200 OK\r\n\r\n" + days));
  const CloudResult pull = run(CloudApi::sync("tk", 0));
  EXPECT_TRUE(pull.ok()) << pull.error.value_or("").toStdString();
  EXPECT_EQ(pull.text("pad").size(), size_t(2 << 20));
}

TEST_F(CloudClient, EachRequestUsesItsOwnConnection) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
  // The calls run one after the other, so a connection kept open by the first could have served
  // the second and the count would be 1.
  run(CloudApi::fetchVersion());
  run(CloudApi::fetchVersion());
  EXPECT_EQ(server.connectionCount(), 2);
}

TEST_F(CloudClient, OnlyLoopbackBasesReplaceTheServiceAddress) {
  EXPECT_TRUE(CloudApi::baseUrl().startsWith("https://"));
  const QString production = CloudApi::baseUrl();
  // Two hosts that are not loopback, a scheme other than http or https, a base with a path, and a
  // host name that merely begins with "localhost". The last one would pass a check that looks only
  // at the start of the name.
  for (const char* base : {"https://example.com", "http://10.0.0.1:80", "ftp://127.0.0.1",
                           "http://127.0.0.1:1/path", "http://localhost.evil:1"}) {
    SCOPED_TRACE(base);
    CloudApi::Endpoint e;
    e.base = QUrl(QString::fromLatin1(base));
    EXPECT_FALSE(CloudApi::setEndpointForTesting(e));
    // A refused endpoint leaves the address in use as it was.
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
    // The variable takes effect through the reset, so each change to it is followed by one. The
    // refused values are a host that is not loopback, an address with a user name and one without
    // a scheme.
    CloudApi::resetEndpoint();
    EXPECT_EQ(CloudApi::baseUrl(), production);
  }
  qputenv("NIMBREL_CLOUD_BASE", "http://127.0.0.1:4568");
  CloudApi::resetEndpoint();
  EXPECT_EQ(CloudApi::baseUrl(), QStringLiteral("http://127.0.0.1:4568"));
  // Removed before the reset, which would otherwise pick the local address up again and leave it
  // for later tests.
  qunsetenv("NIMBREL_CLOUD_BASE");
  CloudApi::resetEndpoint();
  EXPECT_EQ(CloudApi::baseUrl(), production);
}

// ---- a refused login ----

TEST_F(CloudClient, ABurstOf401EndsTheLoginInUseOnceAndSignInCallsNever) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(401, ""); });
  RefusedLogin held("t");
  // Both requests start when their tasks are created, before the first co_await, so two refusals
  // of the same token are under way together.
  auto both = []() -> QCoro::Task<CloudResult> {
    auto a = CloudApi::me("t");
    auto b = CloudApi::notifications("t");
    co_await a;
    co_return co_await b;
  };
  const CloudResult r = run(both());
  EXPECT_EQ(r.status, 401);
  // Two 401 answers give one announcement, and the later call with the same token adds none.
  EXPECT_EQ(held.expired, 1);
  run(CloudApi::messagesUnread("t"));
  EXPECT_EQ(held.expired, 1);

  // A sign-in call's 401 is a wrong password, not an expired login.
  const CloudResult login = run(CloudApi::login("a", "", "wrong"));
  EXPECT_EQ(login.error, QStringLiteral("账号或密码不对"));
  EXPECT_EQ(held.expired, 1);

  // A new login (the same token given again) can be refused once more.
  CloudSession::Login again;
  again.token = "t";
  again.accountId = "ANNA-2345";
  // Adopting a login makes the session ready to announce again, even though the token text is
  // unchanged. The count then goes from 1 to 2.
  held.store->session().adopt(again, std::nullopt);
  run(CloudApi::me("t"));
  EXPECT_EQ(held.expired, 2);
}

TEST_F(CloudClient, A401ForAnOlderLoginOrNoneLeavesTheLoginInUseAlone) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(401, ""); });
  // The session holds "new-token", so a 401 for "old-token" stands for an answer to a login that
  // has since been replaced. Reacting to it would sign the user out of a working login.
  RefusedLogin held("new-token");
  RefusedLogin other("other-token");  // another store's login hears only its own token
  run(CloudApi::me("old-token"));
  EXPECT_EQ(held.expired, 0);
  run(CloudApi::publicProfile("ABCD-EFGH"));  // sent without a login
  EXPECT_EQ(held.expired, 0);
  run(CloudApi::me("new-token"));
  EXPECT_EQ(held.expired, 1);
  EXPECT_EQ(other.expired, 0);
}

TEST_F(CloudClient, AStoreClosedWhileAnotherHearsOfThe401IsToldNothing) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(401, ""); });
  // Both sessions hold the refused token, so both would be due to hear of the 401.
  RefusedLogin first("t");
  RefusedLogin second("t");
  // The first store's listener closes the second before the second is told.
  QObject::connect(&first.store->session(), &CloudSession::authExpired,
                   [&second] { second.store.reset(); });
  // The listener destroys the second session while the announcements are still going round, so the
  // client may not go on to use a session it noted before the first one was told.
  EXPECT_EQ(run(CloudApi::me("t")).status, 401);
  EXPECT_EQ(first.expired, 1);
  EXPECT_FALSE(second.store);
  // Only the store was reset. The counter belongs to second itself and can still be read.
  EXPECT_EQ(second.expired, 0);
}

// ---- the wire form of every operation ----

TEST_F(CloudClient, EveryOperationSendsItsMethodPathAuthorisationAndBody) {
  FakeHttpServer server;
  useServer(server);
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
  // A small stand-alone object: the report is expected to send the day just as it is given,
  // without fields of its own.
  Json day = Json::object();
  day["date"] = "2024-05-01";
  struct Case {
    // A function and not a task, because a task would send its request as soon as the table was
    // built.
    std::function<QCoro::Task<CloudResult>()> call;
    const char* method;
    const char* target;
    const char* auth;  // nullptr: no header at all
    const char* body;  // nullptr: no body
  };
  // Many parameters are plain strings, and their order differs from that of the body:
  // updateProfile takes "b", "i", "n" and sends nickname "n" first. Exchanged arguments would
  // still compile, so the values within a call are kept distinct. An empty device id leaves its
  // field out, whereas an empty frame is sent as an empty text.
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
    // All cases share one server, so the count is compared with the one before the call.
    const int before = server.requests().size();
    const CloudResult r = run(c.call());
    EXPECT_TRUE(r.ok());
    // ASSERT, because the lines below look at the last request and would otherwise examine that of
    // the previous case.
    ASSERT_EQ(server.requests().size(), before + 1);
    const RecordedRequest& req = server.requests().back();
    EXPECT_EQ(req.method, QByteArray(c.method));
    EXPECT_EQ(req.target, QByteArray(c.target));
    // Presence is checked separately from the value, so an empty header cannot pass for a missing
    // one.
    bool hasAuth = false;
    for (const auto& h : req.headers)
      hasAuth |= h.first.compare("authorization", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(hasAuth, c.auth != nullptr);
    if (c.auth) {
      EXPECT_EQ(req.header("authorization"), QByteArray(c.auth));
    }
    if (c.body) {
      // Compared byte for byte, so the order of the fields is part of the expectation, not only
      // their content.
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
  // The slash, question mark, equals sign and hash are encoded, which keeps the whole value inside
  // one path segment. The dots need no encoding and stay.
  EXPECT_EQ(server.requests().back().target, QByteArray("/v1/user/..%2Fme%3Fx%3D1%23y"));
  run(CloudApi::conversation("t", "a b/c"));
  EXPECT_EQ(server.requests().back().target, QByteArray("/v1/messages/a%20b%2Fc"));
  // Left as it is, the "&" in the date would start a second board parameter, and a "+" can be read
  // as a space by a query decoder.
  run(CloudApi::leaderboard("2024-05-01&board=phone", "all+pc", std::nullopt));
  const RecordedRequest& r = server.requests().back();
  EXPECT_EQ(r.target, QByteArray("/v1/leaderboard?date=2024-05-01%26board%3Dphone&board=all%2Bpc"));
  EXPECT_EQ(r.query().allQueryItemValues("board").size(), 1);
}

// ---- identifiers ----

TEST_F(CloudClient, GeneratedIdentifiersHaveTheirForms) {
  // The third group begins with 4, the version for random UUIDs, and the fourth with 8, 9, a or b,
  // the variant.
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
  // Short identifiers may repeat by chance, so up to four repeats in 500 are tolerated, while the
  // device ids must all differ.
  EXPECT_GT(ids.size(), 495u);
}

// Being signed in depends on the token alone, while the cloud is active only with both a token and
// the switch on. The steps set one condition at a time, and the last one takes the switch away
// from a signed-in configuration.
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
