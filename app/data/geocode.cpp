/*
 * Looks place names up over HTTP and measures the distance between two of them. distanceBetweenKm
 * runs geocodePlace twice in sequence and gives both points to haversineKm; geocodePlace builds
 * the query, awaits fetch for a single GET, then checks status, JSON shape and coordinates in that
 * order. The endpoint is one process-wide value, copied by geocodePlace before it suspends, so
 * replacing it affects the next lookup and not a running one.
 */
#include "data/geocode.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

#include "data/deadline_wait.h"
#include "data/http_reply.h"
#include "data/json.h"
#include "data/json_util.h"

namespace {

const char kUserAgent[] = "Nimbrel/1.0 (desktop odrix app)";
const QString kNoName = QStringLiteral("请输入地名");
const QString kTooOften = QStringLiteral("查询太频繁，稍等几秒再试");
const QString kUnavailable = QStringLiteral("查询服务暂时不可用，可手动填写距离");
const QString kTimeout = QStringLiteral("查询超时，检查网络或直接手动填写距离");
const QString kOffline = QStringLiteral("网络不通，可直接手动填写距离");
const QString kUnrecognised = QStringLiteral("查询服务返回了无法识别的结果");
const QString kIncomplete = QStringLiteral("查询结果不完整，请手动填写距离");
// A little over a second, to keep within the one request per second that the public Nominatim
// service allows.
constexpr std::chrono::milliseconds kPauseBetweenLookups{1100};
constexpr int kMaxRedirects = 5;
// A search answer of one match is well under a kilobyte.
constexpr qint64 kMaxAnswerBytes = qint64(1) << 20;

// Built on first use and returned by reference, so the set and reset functions assign straight
// through it.
GeocodeEndpoint& endpoint() {
  static GeocodeEndpoint current = geocodeProductionEndpoint();
  return current;
}

bool isLoopbackBase(const QUrl& url) {
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return false;
  QHostAddress host;
  return host.setAddress(url.host()) && host.isLoopback();
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

struct Answer {
  int status = 0;
  QByteArray body;  // valid UTF-8
};

// One GET with its own client and the three phase limits. Throws GeocodeException for
// time-outs, transport failures, refused redirects and bodies that are not UTF-8.
QCoro::Task<Answer> fetch(QUrl url, GeocodeEndpoint limits) {
  // Declared before the reply so that it is released after it; the manager is also the reply's
  // parent.
  std::unique_ptr<QNetworkAccessManager, DeleteLater> client(new QNetworkAccessManager);
  client->setStrictTransportSecurityEnabled(false);

  QNetworkRequest request(url);
  request.setRawHeader("user-agent", kUserAgent);
  request.setRawHeader("accept", "application/json");
  // Each hop is checked: only the same scheme, host and port may be followed.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  // HTTP/1.1 keeps the phases (connected, request sent, head received) observable.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  request.setSslConfiguration(tls);

  std::unique_ptr<QNetworkReply, DeleteLater> reply(client->get(request));
  QNetworkReply* r = reply.get();

  bool refusedRedirect = false;
  ReplyPhaseLimits phase(r, {.connect = limits.connectLimit,
                             .head = limits.requestLimit,
                             .body = limits.bodyLimit,
                             .deadlines = limits.deadlines});
  ReplySizeCap cap(r, kMaxAnswerBytes);
  // The handler borrows url, phase and refusedRedirect from this coroutine's frame, so it must be
  // disconnected before they go away. The flag is set before abort, which ends the wait below.
  QObject::connect(r, &QNetworkReply::redirected, r, [&](const QUrl& to) {
    if (!sameOrigin(to, url)) {
      refusedRedirect = true;
      r->abort();
      return;
    }
    // The next hop is a request of its own and gets fresh limits. Under the user-verified policy
    // it starts only once redirectAllowed is emitted.
    phase.restart();
    emit r->redirectAllowed();
  });

  // -1 sets no time limit on the wait itself; timing is left to the phase limits above.
  if (!r->isFinished()) co_await qCoro(r).waitForFinished(std::chrono::milliseconds(-1));
  phase.stop();

  const QNetworkReply::NetworkError error = r->error();
  const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  Answer answer;
  // An aborted reply is already closed and has nothing to read.
  if (r->isOpen()) answer.body = r->readAll();
  QObject::disconnect(r, nullptr, nullptr, nullptr);

  // The causes noted by the guards above come before the general network error. An abort leaves an
  // error on the reply too, and the later checks could then report a refused redirect as being
  // offline.
  if (cap.exceeded()) throw GeocodeException(kUnrecognised);
  if (phase.timedOut()) throw GeocodeException(kTimeout);
  if (refusedRedirect) throw GeocodeException(kUnavailable);
  if (error == QNetworkReply::TimeoutError) throw GeocodeException(kTimeout);
  const bool cut = isCutShort(*r, answer.body.size());
  if (isTransportError(error) || !status.isValid() || cut) throw GeocodeException(kOffline);
  if (!isStrictUtf8(answer.body)) throw GeocodeException(kOffline);

  answer.status = status.toInt();
  co_return answer;
}

// A coordinate text; nullopt unless it is a finite decimal number.
std::optional<double> parseCoordinate(const jsonio::Json& v) {
  double d = 0;
  if (v.is_string()) {
    bool ok = false;
    d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  } else if (v.is_number()) {
    d = v.get<double>();
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace

GeocodeEndpoint geocodeProductionEndpoint() {
  GeocodeEndpoint e;
  e.base = QUrl(QStringLiteral("https://nominatim.openstreetmap.org"));
  return e;
}

bool setGeocodeEndpointForTesting(const GeocodeEndpoint& e) {
  if (!isLoopbackBase(e.base)) return false;
  endpoint() = e;
  return true;
}

void resetGeocodeEndpoint() { endpoint() = geocodeProductionEndpoint(); }

// The name is taken by value because the coroutine suspends; a reference could outlive the
// caller's string.
QCoro::Task<GeocodeResult> geocodePlace(QString name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) throw GeocodeException(kNoName);

  const GeocodeEndpoint limits = endpoint();
  QUrl url = limits.base;
  url.setPath(QStringLiteral("/search"));
  // Every reserved character of the name is percent-encoded, so "+" or "&" stay part
  // of the name instead of turning into a blank or a new parameter.
  const QByteArray query =
      "q=" + QUrl::toPercentEncoding(trimmed) + "&format=json&limit=1&accept-language=zh";
  url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);

  const Answer answer = co_await fetch(url, limits);
  if (answer.status == 429) throw GeocodeException(kTooOften);
  if (answer.status != 200) throw GeocodeException(kUnavailable);

  const std::optional<jsonio::Json> parsed =
      jsonio::tryParseJson(std::string_view(answer.body.constData(), size_t(answer.body.size())));
  if (!parsed || !parsed->is_array()) throw GeocodeException(kUnrecognised);
  const jsonio::Json& doc = *parsed;
  // An empty array is a well-formed answer that means no match, hence a message of its own that
  // quotes the name.
  if (doc.empty())
    throw GeocodeException(QStringLiteral("没找到「") + trimmed +
                           QStringLiteral("」，换个写法试试，或手动填写距离"));
  const jsonio::Json& first = doc.front();
  if (!first.is_object()) throw GeocodeException(kUnrecognised);
  // contains comes first because first is const, and operator[] on a const object must not be
  // given a missing key.
  const auto lat = first.contains("lat") ? parseCoordinate(first["lat"]) : std::nullopt;
  const auto lon = first.contains("lon") ? parseCoordinate(first["lon"]) : std::nullopt;
  if (!lat || !lon) throw GeocodeException(kIncomplete);
  co_return GeocodeResult{*lat, *lon};
}

QCoro::Task<double> distanceBetweenKm(QString from, QString to) {
  const GeocodeResult a = co_await geocodePlace(std::move(from));
  // Reached only when the first lookup succeeded; if it throws, neither the pause nor the second
  // request happens.
  co_await sleepOn(endpoint().deadlines, kPauseBetweenLookups);
  const GeocodeResult b = co_await geocodePlace(std::move(to));
  co_return haversineKm(a.lat, a.lon, b.lat, b.lon);
}

double haversineKm(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRad = std::numbers::pi / 180.0;
  const double dLat = (lat2 - lat1) * kRad;
  const double dLon = (lon2 - lon1) * kRad;
  const double s1 = std::sin(dLat / 2);
  const double s2 = std::sin(dLon / 2);
  // Rounding can push a a hair above 1 for antipodal points.
  const double a = std::min(1.0, s1 * s1 + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * s2 * s2);
  // The factor is twice the sphere's radius of 6371.0088 km. From (0, 0) to (0, 90), a is 0.5,
  // asin(sqrt(0.5)) is about 0.7854, and the result is about 10008 km.
  return 12742.0176 * std::asin(std::sqrt(a));
}
