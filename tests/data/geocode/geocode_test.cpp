// Place search against a scripted fake search service on 127.0.0.1.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <cmath>

#include "data/geocode.h"
#include "support/clock_waits.h"
#include "support/fake_http_server.h"
#include "support/manual_clock.h"
#include "support/qt_app.h"
#include "support/run_task.h"

using namespace std::chrono_literals;

namespace {

// One well-formed match, with its coordinates as texts the way the lookup must be able to convert
// them. Tests that expect a failure also send it, so that a wrongly accepted answer would show up
// as a success.
const QByteArray kBeijing = R"([{"lat":"39.9057136","lon":"116.3912972","display_name":"北京市"}])";

// Points the lookup at a fake server owned by the test. The endpoint is set through free functions
// and outlives the fixture object, so TearDown must put it back; otherwise a later test would ask
// a server that no longer exists.
class GeocodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application must exist before the server listens, because the sockets deliver their
    // signals through its event loop.
    ensureQtApp();
    ASSERT_TRUE(server.listen());
    use(server.baseUrl());
  }
  void TearDown() override { resetGeocodeEndpoint(); }

  // Generous defaults: only the tests of the limits themselves should ever hit one.
  void use(const QUrl& base, std::chrono::milliseconds connect = 10000ms,
           std::chrono::milliseconds request = 10000ms, std::chrono::milliseconds body = 10000ms) {
    // The endpoint is built from the fixture's current fields at each call. A test that replaces
    // `deadlines` has to call use() again, since SetUp has already installed an endpoint with the
    // default timers.
    GeocodeEndpoint e;
    e.base = base;
    e.connectLimit = connect;
    e.requestLimit = request;
    e.bodyLimit = body;
    e.deadlines = deadlines;
    ASSERT_TRUE(setGeocodeEndpointForTesting(e));
  }

  // The message of the GeocodeException the lookup fails with ("" when it succeeds).
  static QString failureOf(const QString& name) {
    // Runs the lookup to its end before returning. An error of another type comes back as a text
    // that equals no expected message, so the failed comparison prints what really happened.
    auto out = runTask(geocodePlace(name));
    if (out.ok()) return {};
    auto e = out.errorAs<GeocodeException>();
    return e ? e->message : QStringLiteral("not a GeocodeException: ") + out.what().c_str();
  }

  FakeHttpServer server;
  DeadlineFactory deadlines;  // the limits' clock: real timers unless a test sets one
};

TEST_F(GeocodeTest, AsksWithTheFixedQueryAndHeadersAndYieldsTheFirstMatch) {
  server.enqueue(FakeReply::json(200, kBeijing));
  // The blanks around the name must not reach the query: the target checked below starts its q
  // value with the first character's bytes.
  auto out = runTask(geocodePlace(QStringLiteral("  北京 ")));
  ASSERT_TRUE(out.ok()) << out.what();
  EXPECT_DOUBLE_EQ(out.value->lat, 39.9057136);
  EXPECT_DOUBLE_EQ(out.value->lon, 116.3912972);

  // Fatal on purpose: with no recorded request, the index on the next line would be out of range.
  ASSERT_EQ(server.requests().size(), 1);
  const RecordedRequest& req = server.requests()[0];
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.path(), "/search");
  // Each of the two characters is three bytes in UTF-8, and each byte is percent-encoded: E5 8C
  // 97, then E4 BA AC. The whole target is compared, so the order of the parameters counts too.
  EXPECT_EQ(req.target, "/search?q=%E5%8C%97%E4%BA%AC&format=json&limit=1&accept-language=zh");
  EXPECT_EQ(req.header("user-agent"), "Nimbrel/1.0 (desktop odrix app)");
  EXPECT_EQ(req.header("accept"), "application/json");
}

TEST_F(GeocodeTest, ReservedCharactersInTheNameSurviveTheQuery) {
  server.enqueue(FakeReply::json(200, kBeijing));
  ASSERT_TRUE(runTask(geocodePlace(QStringLiteral("C++ & Co #1 =x"))).ok());
  ASSERT_EQ(server.requests().size(), 1);
  const RecordedRequest& req = server.requests()[0];
  // A bare "+" may be decoded as a blank, "&" would start another parameter, and "#" would start a
  // fragment, which is not sent. So they must travel as %2B, %26 and %23, with blanks as %20.
  EXPECT_TRUE(req.target.startsWith("/search?q=C%2B%2B%20%26%20Co%20%231%20%3Dx&format=json"))
      << req.target.constData();
  // A server splitting at "&" and decoding gets the name back whole.
  EXPECT_EQ(req.query().queryItemValue("q", QUrl::FullyDecoded), "C++ & Co #1 =x");
  // The four are q, format, limit and accept-language; an "&" left bare in the name would split
  // off another.
  EXPECT_EQ(req.query().queryItems().size(), 4);
}

TEST_F(GeocodeTest, BlankNameFailsBeforeAnyRequest) {
  // The name mixes plain blanks, a tab and a full-width blank, so trimming has to know Unicode
  // white space. A null QString below takes the same path.
  EXPECT_EQ(failureOf(QStringLiteral(" \t　 ")), "请输入地名");
  EXPECT_EQ(failureOf(QString()), "请输入地名");
  EXPECT_EQ(server.requests().size(), 0);
  // Stricter than the request count: not even a connection was opened.
  EXPECT_EQ(server.connectionCount(), 0);
}

// One scripted reply and the message it must lead to. The label is printed when the comparison
// fails.
struct AnswerCase {
  const char* label;
  int status;
  QByteArray body;
  QString expected;  // "" = success
};

TEST_F(GeocodeTest, StatusAndBodyDecideTheOutcome) {
  const QString tooOften = "查询太频繁，稍等几秒再试";
  const QString unavailable = "查询服务暂时不可用，可手动填写距离";
  const QString unrecognised = "查询服务返回了无法识别的结果";
  const QString incomplete = "查询结果不完整，请手动填写距离";
  // The status is judged before the content: a valid match sent with 429, 500 or 201 still fails,
  // and just a 200 gets as far as the JSON. There, a wrong shape is "unrecognised", while a proper
  // first element without two finite numbers is "incomplete"; "1e999", for one, is too large for a
  // double.
  const AnswerCase cases[] = {
      {"429 wins over a valid body", 429, kBeijing, tooOften},
      {"429 with an empty body", 429, "", tooOften},
      {"500", 500, kBeijing, unavailable},
      {"503 with HTML", 503, "<html>busy</html>", unavailable},
      {"404", 404, "[]", unavailable},
      {"403", 403, "", unavailable},
      {"400", 400, "", unavailable},
      {"201 is not 200", 201, kBeijing, unavailable},
      {"not JSON", 200, "<html>", unrecognised},
      {"empty body", 200, "", unrecognised},
      {"an object", 200, R"({"lat":"1","lon":"2"})", unrecognised},
      {"a text", 200, R"("x")", unrecognised},
      {"first element not an object", 200, R"([1, {"lat":"1","lon":"2"}])", unrecognised},
      {"empty array", 200, "[]", QStringLiteral("没找到「西 安」，换个写法试试，或手动填写距离")},
      {"lat without lon", 200, R"([{"lat":"34.26"}])", incomplete},
      {"lon without lat", 200, R"([{"lon":"108.94"}])", incomplete},
      {"lat not a number", 200, R"([{"lat":"north","lon":"108.94"}])", incomplete},
      {"lon empty", 200, R"([{"lat":"34.26","lon":""}])", incomplete},
      {"lat null", 200, R"([{"lat":null,"lon":"108.94"}])", incomplete},
      {"lat infinite", 200, R"([{"lat":"1e999","lon":"108.94"}])", incomplete},
      {"lat not finite text", 200, R"([{"lat":"nan","lon":"108.94"}])", incomplete},
      {"numbers as numbers", 200, R"([{"lat":34.26,"lon":108.94}])", ""},
      {"texts with blanks", 200, R"([{"lat":" 34.26 ","lon":"108.94"}])", ""},
      {"a second element is ignored", 200, R"([{"lat":"34.26","lon":"108.94"},{"x":1}])", ""},
  };
  for (const auto& c : cases) {
    // One reply is queued for each lookup, so the queue stays in step with the table. A lookup
    // that asked twice would throw off the cases after it.
    server.enqueue(FakeReply::json(c.status, c.body));
    // Trimming takes off the outer blanks but keeps the inner one, which is why the message for
    // the empty array quotes 「西 安」.
    EXPECT_EQ(failureOf(QStringLiteral(" 西 安 ")), c.expected) << c.label;
  }
  // As many requests as cases: no error status made the lookup ask again.
  EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST_F(GeocodeTest, MalformedUtf8IsANetworkFailure) {
  // C3 opens a two-byte UTF-8 sequence, but 28 is a plain "(" and cannot continue it. The rest is
  // a complete match, so a decoder that quietly replaced bad bytes would let this lookup succeed.
  server.enqueue(FakeReply::json(200, "[{\"lat\":\"1\",\"lon\":\"2\",\"n\":\"\xC3\x28\"}]"));
  EXPECT_EQ(failureOf("x"), "网络不通，可直接手动填写距离");
  // Decoding comes before the status check.
  server.enqueue(FakeReply::json(429, "\xFF\xFE"));
  EXPECT_EQ(failureOf("x"), "网络不通，可直接手动填写距离");
}

// A 10 MB answer is not read, let alone decoded: the search fails at once.
TEST_F(GeocodeTest, AnAnswerPastTheCapIsUnrecognised) {
  // Valid JSON with both coordinates, padded by 10 << 20 = 10,485,760 bytes. Without the cap it
  // would parse and succeed, so the failure shows that the size alone decided.
  const QByteArray huge =
      "[{\"lat\":\"1\",\"lon\":\"2\",\"n\":\"" + QByteArray(10 << 20, 'x') + "\"}]";
  server.enqueue(FakeReply::json(200, huge));
  EXPECT_EQ(failureOf("x"), "查询服务返回了无法识别的结果");
  // This reply has no Content-Length, and its body ends when the connection closes. The size
  // cannot be read from the head, so the cap has to hold while bytes are arriving.
  FakeReply undeclared = FakeReply::ofKind(FakeReply::Kind::Raw);
  undeclared.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + huge;
  server.enqueue(undeclared);
  EXPECT_EQ(failureOf("x"), "查询服务返回了无法识别的结果");
}

TEST_F(GeocodeTest, BrokenConnectionsAreNetworkFailures) {
  const QString offline = "网络不通，可直接手动填写距离";
  FakeReply cut = FakeReply::json(200, kBeijing);
  cut.kind = FakeReply::Kind::CutBody;
  cut.cutAfter = 10;
  // A 429 would normally mean "too often", but here its body breaks off. The expected network
  // message shows that the status counts once the whole body has arrived.
  FakeReply cutError = FakeReply::json(429, "0123456789abcdef");
  cutError.kind = FakeReply::Kind::CutBody;
  cutError.cutAfter = 4;
  FakeReply garbage = FakeReply::ofKind(FakeReply::Kind::Raw);
  garbage.raw = "this is not HTTP\r\n\r\n";
  const std::pair<const char*, FakeReply> cases[] = {
      {"dropped before an answer", FakeReply::ofKind(FakeReply::Kind::Drop)},
      {"dropped mid-body", cut},
      {"a status whose body never arrived whole", cutError},
      {"not an HTTP answer", garbage},
  };
  // The handler below captures with `reply = reply` because a structured binding cannot be
  // captured by its plain name before C++20.
  for (const auto& [label, reply] : cases) {
    // The client may try again on a fresh connection: every attempt breaks the same way.
    server.setHandler([reply = reply](const RecordedRequest&) { return reply; });
    EXPECT_EQ(failureOf("x"), offline) << label;
  }

  // Nothing listens on the port any more: the connection is refused.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  // Read before close(), since a server that is not listening reports port 0. Listening on port 0
  // above let the system pick a free one.
  const quint16 port = probe.serverPort();
  probe.close();
  use(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
  EXPECT_EQ(failureOf("x"), offline) << "refused";
}

// A service that answers only when told: the head and the body go out on demand, so that
// a phase stays open for as long as the test's clock needs.
class HeldService : public QObject {
 public:
  bool listen() {
    // The handlers only store the connection and collect its bytes; nothing is answered until a
    // test calls sendHead() and sendBody(). A newer connection takes the place of the one being
    // answered.
    QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = _server.nextPendingConnection()) {
        _socket = s;
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { _received += s->readAll(); });
      }
    });
    return _server.listen(QHostAddress::LocalHost, 0);
  }
  QUrl baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()));
  }
  // A blank line ends an HTTP head, and the lookup's GET carries no body, so this marks the
  // complete request.
  bool requestArrived() const { return _received.contains("\r\n\r\n"); }
  // Takes the body just to announce its length; sendBody() must then be given the same text. A
  // connection must have come in first, because `_socket` is null until then.
  void sendHead(const QByteArray& body) {
    _socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
    // Pushes the head out now, so that the client can finish the head phase while the body is
    // still held back.
    _socket->flush();
  }
  void sendBody(const QByteArray& body) {
    _socket->write(body);
    // Closes once the pending bytes are written, so the body still goes out whole.
    _socket->disconnectFromHost();
  }

 private:
  QTcpServer _server;
  // The server owns its sockets and may delete them; the QPointer then turns null instead of
  // dangling.
  QPointer<QTcpSocket> _socket;
  QByteArray _received;
};

// The limits run on a test clock: each is checked to the millisecond, and a phase held
// open past the other phases' limits shows that each phase has a limit of its own.
TEST_F(GeocodeTest, EachPhaseHasItsOwnTimeLimit) {
  const QString timeout = "查询超时，检查网络或直接手动填写距离";
  ManualClock clock;
  // Set before the use() calls below, which hand it to the endpoint. The blocks share this one
  // clock, so limits are measured from the moment they are armed, not from zero.
  deadlines = clock.deadlines();
  // failureOf() cannot serve here: it blocks until the lookup ends, while these checks must move
  // the clock in between.
  auto messageOf = [](const TaskOutcome<GeocodeResult>& out) {
    if (out.ok()) return QString();
    auto e = out.errorAs<GeocodeException>();
    return e ? e->message : QStringLiteral("not a GeocodeException");
  };
  // The lookup's phase limit `left` is armed: 1 ms short of it nothing has happened, at it
  // the lookup fails with the time-out.
  auto expectRunsOutAt = [&](const auto& out, std::chrono::milliseconds left, const char* phase) {
    // The limit has to be armed before the clock moves, or the advance would be spent before the
    // phase began. For 1000 ms the clock then goes 999 ms, where the lookup is still pending, and
    // 1 ms more.
    ASSERT_TRUE(waitUntilDueIn(clock, left)) << phase;
    advanceAndSettle(clock, left - 1ms);
    EXPECT_FALSE(out->has_value()) << phase;
    advanceAndSettle(clock, 1ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return out->has_value(); }, 10000)) << phase;
    EXPECT_EQ(messageOf(**out), timeout) << phase;
  };

  {  // No answer to the handshake: the connection phase runs out.
    FakeHttpServer mute;
    mute.setMute(true);
    ASSERT_TRUE(mute.listen());
    QUrl tlsBase = mute.baseUrl();
    // Over plain http the connection would be complete once TCP accepts it. With https the phase
    // also needs a handshake, which the mute server never answers.
    tlsBase.setScheme("https");
    // Each phase shows the same message, so the numbers tell them apart: the phase under test gets
    // 1000 ms and the others 60 s, far beyond the time advanced.
    use(tlsBase, 1000ms, 60s, 60s);
    expectRunsOutAt(startTask(geocodePlace("x")), 1000ms, "connect");
  }
  {  // Request sent, no head.
    HeldService held;
    ASSERT_TRUE(held.listen());
    use(held.baseUrl(), 60s, 1000ms, 60s);
    expectRunsOutAt(startTask(geocodePlace("x")), 1000ms, "head");
    // Shows that the lookup ran out while waiting for the head, after the connection had been made
    // and used.
    EXPECT_TRUE(held.requestArrived());
  }
  {  // Head on time, no body.
    HeldService held;
    ASSERT_TRUE(held.listen());
    use(held.baseUrl(), 60s, 60s, 1000ms);
    auto out = startTask(geocodePlace("x"));
    // Network traffic is real even though the limits are not, so the test waits for the request
    // before it answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.requestArrived(); }, 10000));
    held.sendHead(kBeijing);
    expectRunsOutAt(out, 1000ms, "body");
  }
  {  // A head 1 ms inside its own limit, long past the connection's.
    HeldService held;
    ASSERT_TRUE(held.listen());
    use(held.baseUrl(), 1000ms, 5000ms, 2000ms);
    auto out = startTask(geocodePlace("x"));
    // A limit due in 5000 ms can only be the head's, so the connection phase is over. The clock
    // then moves 4999 ms, which would have broken the connection's 1000 ms had it still been
    // running.
    ASSERT_TRUE(waitUntilDueIn(clock, 5000ms));
    advanceAndSettle(clock, 4999ms);
    held.sendHead(kBeijing);
    // The body's limit being armed shows that the head was taken in. It starts at the full 2000
    // ms, with nothing deducted for the slow head.
    ASSERT_TRUE(waitUntilDueIn(clock, 2000ms));
    held.sendBody(kBeijing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return out->has_value(); }, 10000));
    EXPECT_EQ(messageOf(**out), "") << "slow head within its own limit";
  }
  {  // A body 1 ms inside its own limit, long past the connection's and the head's.
    HeldService held;
    ASSERT_TRUE(held.listen());
    use(held.baseUrl(), 1000ms, 2000ms, 5000ms);
    auto out = startTask(geocodePlace("x"));
    ASSERT_TRUE(waitUntilDueIn(clock, 2000ms));
    held.sendHead(kBeijing);
    // Waiting here keeps the 4999 ms below from being charged to the head's 2000 ms limit.
    ASSERT_TRUE(waitUntilDueIn(clock, 5000ms));
    advanceAndSettle(clock, 4999ms);
    EXPECT_FALSE(out->has_value());
    held.sendBody(kBeijing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return out->has_value(); }, 10000));
    EXPECT_EQ(messageOf(**out), "") << "slow body within its own limit";
  }
}

TEST_F(GeocodeTest, RedirectsAreFollowedOnlyToTheSameOrigin) {
  // Same scheme, address and port as the endpoint, so a redirect there stays within the origin.
  const QByteArray self = "http://127.0.0.1:" + QByteArray::number(server.port());
  server.enqueue(FakeReply::redirect(302, self + "/search2?q=x"));
  server.enqueue(FakeReply::json(200, kBeijing));
  EXPECT_EQ(failureOf("x"), "");
  ASSERT_EQ(server.requests().size(), 2);
  // The redirect's target is used as given, its own query included, and the client's user agent is
  // sent again.
  EXPECT_EQ(server.requests()[1].target, "/search2?q=x");
  EXPECT_EQ(server.requests()[1].header("user-agent"), "Nimbrel/1.0 (desktop odrix app)");

  // Another host name, even for the same machine, is not followed.
  server.setHandler([](const RecordedRequest&) { return FakeReply::json(200, kBeijing); });
  // The queued redirect is served first and the handler stands behind it with a good match.
  // Following to "localhost" would reach this same server and succeed, so the failure shows that
  // the names were compared as text.
  server.enqueue(FakeReply::redirect(
      302, "http://localhost:" + QByteArray::number(server.port()) + "/search"));
  EXPECT_EQ(failureOf("x"), "查询服务暂时不可用，可手动填写距离");
  EXPECT_EQ(server.requests().size(), 3);

  // Nor is another port.
  FakeHttpServer other;
  ASSERT_TRUE(other.listen());
  // A good answer waits at the other port, so following the redirect would end in success.
  other.enqueue(FakeReply::json(200, kBeijing));
  server.enqueue(FakeReply::redirect(307, other.baseUrl().toEncoded() + "/search"));
  EXPECT_EQ(failureOf("x"), "查询服务暂时不可用，可手动填写距离");
  EXPECT_EQ(other.requests().size(), 0);
}

TEST_F(GeocodeTest, CertificatesAreAlwaysVerified) {
  QSslCertificate cert;
  QSslKey key;
  if (!makeSelfSignedCert(&cert, &key)) GTEST_SKIP() << "the openssl tool is missing";
  FakeHttpServer tls;
  ASSERT_TRUE(tls.listenTls(cert, key));
  // The answer is a valid match, which leaves the self-signed certificate as the reason to fail.
  // The empty request list below shows that the place name was not sent before the check.
  tls.enqueue(FakeReply::json(200, kBeijing));
  use(tls.baseUrl());
  EXPECT_EQ(failureOf("x"), "网络不通，可直接手动填写距离");
  EXPECT_EQ(tls.requests().size(), 0);
}

TEST(GeocodeEndpointTest, OnlyLoopbackAddressesMayReplaceTheService) {
  const char* refused[] = {"https://example.org", "http://10.0.0.1:80", "https://localhost:8443",
                           "ftp://127.0.0.1:21",  "http://192.168.1.2", "not a url"};
  for (const char* base : refused) {
    GeocodeEndpoint e;
    e.base = QUrl(base);
    EXPECT_FALSE(setGeocodeEndpointForTesting(e)) << base;
  }
  const char* allowed[] = {"http://127.0.0.1:1234", "https://127.0.0.5", "http://[::1]:99"};
  for (const char* base : allowed) {
    GeocodeEndpoint e;
    e.base = QUrl(base);
    EXPECT_TRUE(setGeocodeEndpointForTesting(e)) << base;
  }
  // The last accepted base would otherwise stay in force; this test has no fixture to reset it.
  resetGeocodeEndpoint();
  EXPECT_EQ(geocodeProductionEndpoint().base.scheme(), "https");
}

TEST_F(GeocodeTest, DistancePausesBetweenTheTwoLookups) {
  ManualClock clock;
  deadlines = clock.deadlines();
  // Repeats SetUp's call so that the endpoint picks up the manual clock, which times the pause as
  // well as the limits.
  use(server.baseUrl());
  server.enqueue(FakeReply::json(200, R"([{"lat":"0","lon":"0"}])"));
  server.enqueue(FakeReply::json(200, R"([{"lat":"0","lon":"90"}])"));
  auto out = startTask(distanceBetweenKm("a", "b"));
  ASSERT_TRUE(waitUntilDueIn(clock, 1100ms));  // the first answer is in
  advanceAndSettle(clock, 1099ms);
  EXPECT_EQ(server.requests().size(), 1) << "asked again before the pause was over";
  advanceAndSettle(clock, 1ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return out->has_value(); }, 10000));
  ASSERT_TRUE((*out)->ok()) << (*out)->what();
  // From (0, 0) to (0, 90) is a quarter of the equator: π/2 × 6371.0088, about 10,007.6 km.
  EXPECT_NEAR(*(*out)->value, M_PI / 2 * 6371.0088, 1e-6);
  ASSERT_EQ(server.requests().size(), 2);
  EXPECT_EQ(server.requests()[1].query().queryItemValue("q"), "b");
}

TEST_F(GeocodeTest, DistanceStopsAtTheFirstFailure) {
  server.enqueue(FakeReply::json(200, "[]"));
  // Left unused by the first distance, which stops after its empty answer. The second distance
  // below takes it for its first lookup.
  server.enqueue(FakeReply::json(200, kBeijing));
  auto out = runTask(distanceBetweenKm(" 甲 ", "乙"));
  ASSERT_FALSE(out.ok());
  ASSERT_TRUE(out.errorAs<GeocodeException>());
  EXPECT_EQ(out.errorAs<GeocodeException>()->message, "没找到「甲」，换个写法试试，或手动填写距离");
  EXPECT_EQ(server.requests().size(), 1);

  server.enqueue(FakeReply::json(500, ""));
  // The first lookup succeeds here, so the pause before the second one passes in real time.
  out = runTask(distanceBetweenKm("甲", "乙"));
  ASSERT_TRUE(out.errorAs<GeocodeException>());
  EXPECT_EQ(out.errorAs<GeocodeException>()->message, "查询服务暂时不可用，可手动填写距离");
  // One request from the stopped distance and two from this one.
  EXPECT_EQ(server.requests().size(), 3) << "the first of these lookups succeeded";
}

// Covers equal points, which must give exactly 0, and opposite ones, where rounding can push the
// haversine term past 1 and turn the arc sine into NaN. From 170 to -170 degrees the short way is
// 20 degrees, about 2,223.9 km, not 340.
TEST(HaversineTest, KnownDistances) {
  struct Case {
    double lat1, lon1, lat2, lon2, km, tolerance;
  } cases[] = {
      {39.9, 116.4, 39.9, 116.4, 0.0, 0.0},
      {0, 0, 0, 180, M_PI * 6371.0088, 1e-6},
      {90, 0, -90, 0, M_PI * 6371.0088, 1e-6},
      {0, 0, 0, 90, M_PI / 2 * 6371.0088, 1e-6},
      {0, 0, 0, -90, M_PI / 2 * 6371.0088, 1e-6},
      {0, 170, 0, -170, 20.0 / 180 * M_PI * 6371.0088, 1e-6},  // across the date line
      {39.9042, 116.4074, 31.2304, 121.4737, 1067.3, 1.0},     // Beijing - Shanghai
  };
  for (const auto& c : cases) {
    const double km = haversineKm(c.lat1, c.lon1, c.lat2, c.lon2);
    EXPECT_NEAR(km, c.km, c.tolerance) << c.lat1 << "," << c.lon1 << " " << c.lat2 << "," << c.lon2;
    EXPECT_FALSE(std::isnan(km));
  }
  // A literal figure for half the circumference, independent of the expression used in the table.
  EXPECT_NEAR(haversineKm(0, 0, 0, 180), 20015.1, 0.1);
}

}  // namespace
