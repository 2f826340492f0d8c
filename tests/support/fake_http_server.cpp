/*
 * Accepts local connections, collects bytes until one whole request is there, records it and plays
 * back a scripted reply. Control runs from _accept through _onReadable to _answer and, for replies
 * written to their end, _finish. A small shared record per connection carries the buffer and a
 * guarded socket pointer through these steps, so a delayed step finds out when the client has
 * gone. Everything runs on signals and timers, so the thread needs a running Qt event loop.
 */
#include "support/fake_http_server.h"

#include <QHostAddress>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {
QByteArray reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}
}  // namespace

FakeReply FakeReply::json(int status, const QByteArray& body) {
  FakeReply r;
  r.status = status;
  r.body = body;
  r.headers.append(
      qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
  return r;
}

FakeReply FakeReply::redirect(int status, const QByteArray& location) {
  FakeReply r;
  r.status = status;
  r.headers.append(qMakePair(QByteArray("Location"), location));
  return r;
}

FakeReply FakeReply::ofKind(Kind kind) {
  FakeReply r;
  r.kind = kind;
  return r;
}

// With duplicate headers the first one sent wins.
QByteArray RecordedRequest::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

QString RecordedRequest::path() const {
  // Cut at the "?" before decoding, so an encoded one stays in the path: "/a%3Fb?x=1" gives
  // "/a?b".
  const int q = target.indexOf('?');
  return QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
}

QUrlQuery RecordedRequest::query() const {
  const int q = target.indexOf('?');
  return QUrlQuery(q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1)));
}

// Held by the callbacks through shared_ptr, so it outlives a delay. socket turns null once Qt
// deletes the socket; answered is set when the request is complete, before any reply delay.
struct FakeHttpServer::Conn {
  QPointer<QTcpSocket> socket;
  QByteArray buffer;
  bool answered = false;
};

// Recorded times count from construction, not from listen().
FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent) { _clock.start(); }

FakeHttpServer::~FakeHttpServer() = default;

// Port 0 lets the system pick a free port, so call this before port() or baseUrl(). One signal can
// stand for several waiting connections, hence the loop.
bool FakeHttpServer::listen() {
  _tls = false;
  _server = std::make_unique<QTcpServer>();
  connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
    while (auto* s = _server->nextPendingConnection()) _accept(s);
  });
  return _server->listen(QHostAddress::LocalHost, 0);
}

bool FakeHttpServer::listenTls(const QSslCertificate& cert, const QSslKey& key) {
  _tls = true;
  auto server = std::make_unique<QSslServer>();
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  conf.setLocalCertificate(cert);
  conf.setPrivateKey(key);
  // Client certificates are not asked for; only the server presents one.
  conf.setPeerVerifyMode(QSslSocket::VerifyNone);
  server->setSslConfiguration(conf);
  _server = std::move(server);
  connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
    while (auto* s = _server->nextPendingConnection()) _accept(s);
  });
  return _server->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeHttpServer::port() const { return _server ? _server->serverPort() : 0; }

QUrl FakeHttpServer::baseUrl() const {
  return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                  .arg(_tls ? QStringLiteral("https") : QStringLiteral("http"))
                  .arg(port()));
}

void FakeHttpServer::enqueue(const FakeReply& reply) { _queue.push_back(reply); }

void FakeHttpServer::setHandler(std::function<FakeReply(const RecordedRequest&)> handler) {
  _handler = std::move(handler);
}

void FakeHttpServer::setMute(bool mute) { _mute = mute; }

// Does nothing before a Held reply has been reached or after its socket is gone. The test writes
// the status line and headers itself.
void FakeHttpServer::sendHeld(const QByteArray& bytes) {
  if (!_held) return;
  _held->write(bytes);
  _held->flush();
}

void FakeHttpServer::closeHeld() {
  if (!_held) return;
  _held->flush();
  // Noted here because a Held reply never passes through _finish.
  _answeredMs.append(_clock.elapsed());
  _held->disconnectFromHost();
}

void FakeHttpServer::_accept(QTcpSocket* socket) {
  ++_connections;
  // Takes the socket over from the listening server, which would otherwise delete it when a new
  // listen call replaces that server.
  socket->setParent(this);
  auto conn = std::make_shared<Conn>();
  conn->socket = socket;
  // Returns before any signal is connected, so a connection accepted while mute stays unanswered
  // even after setMute(false).
  if (_mute) return;
  connect(socket, &QTcpSocket::readyRead, this, [this, conn] { _onReadable(conn); });
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // Bytes that came in before readyRead was connected may raise no further signal, so they are
  // read now.
  if (socket->bytesAvailable() > 0) _onReadable(conn);
}

void FakeHttpServer::_onReadable(const std::shared_ptr<Conn>& conn) {
  if (!conn->socket || conn->answered) return;
  // A request may arrive in pieces; each call appends and parses again from the start until head
  // and body are complete.
  conn->buffer += conn->socket->readAll();
  const int headEnd = conn->buffer.indexOf("\r\n\r\n");
  if (headEnd < 0) return;

  RecordedRequest req;
  const QList<QByteArray> lines = conn->buffer.left(headEnd).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  req.method = first.value(0);
  req.target = first.value(1);
  qsizetype length = 0;
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const int colon = line.indexOf(':');
    // Skips lines without a colon or without a name.
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    req.headers.append({name, value});
    if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
  }
  // The 4 is the blank line's "\r\n\r\n". With headEnd 100 and length 20 the request is complete
  // at 124 bytes. Without Content-Length the body counts as empty.
  if (conn->buffer.size() < headEnd + 4 + length) return;  // body still coming
  req.body = conn->buffer.mid(headEnd + 4, length);
  req.receivedMs = _clock.elapsed();
  // Later bytes on this connection are ignored, also while a delayed reply waits.
  conn->answered = true;
  _requests.append(req);

  FakeReply reply;
  // Queued replies go before the handler, which can already find this request in requests().
  if (!_queue.empty()) {
    reply = _queue.front();
    _queue.pop_front();
  } else if (_handler) {
    reply = _handler(req);
  } else {
    reply = FakeReply::json(404, R"({"error":"not scripted"})");
  }
  if (reply.headDelayMs > 0)
    QTimer::singleShot(reply.headDelayMs, this, [this, conn, reply] { _answer(conn, reply); });
  else
    _answer(conn, reply);
}

void FakeHttpServer::_answer(const std::shared_ptr<Conn>& conn, const FakeReply& reply) {
  // The client may have disconnected during the head delay.
  QTcpSocket* s = conn->socket;
  if (!s) return;
  switch (reply.kind) {
    case FakeReply::Kind::Silent:
      return;
    case FakeReply::Kind::Held:
      // A newer Held reply takes the place of the earlier one, whose connection stays open but can
      // no longer be written to.
      _held = s;
      return;
    case FakeReply::Kind::Drop:
      s->abort();
      return;
    case FakeReply::Kind::Raw:
      s->write(reply.raw);
      _finish(conn, true);
      return;
    default:
      break;
  }
  QByteArray head =
      "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reasonOf(reply.status) + "\r\n";
  for (const auto& [k, v] : reply.headers) head += k + ": " + v + "\r\n";
  // The full body size, also for CutBody, so the client can tell that the body ended early.
  head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  s->write(head);
  // Sends the head off now, so that bodyDelayMs falls between head and body for the client.
  s->flush();

  // Captures copies because it may run after _answer has returned.
  auto sendBody = [this, conn, reply] {
    QTcpSocket* sock = conn->socket;
    if (!sock) return;
    if (reply.kind == FakeReply::Kind::CutBody) {
      sock->write(reply.body.left(reply.cutAfter));
      sock->flush();
      // Let the bytes leave before the reset.
      QTimer::singleShot(50, sock, [sock] { sock->abort(); });
      return;
    }
    sock->write(reply.body);
    _finish(conn, true);
  };
  if (reply.bodyDelayMs > 0)
    QTimer::singleShot(reply.bodyDelayMs, this, sendBody);
  else
    sendBody();
}

void FakeHttpServer::_finish(const std::shared_ptr<Conn>& conn, bool close) {
  QTcpSocket* s = conn->socket;
  if (!s) return;
  s->flush();
  // Drop, Silent and CutBody never get here, so answeredMs can be shorter than requests().
  _answeredMs.append(_clock.elapsed());
  if (close) s->disconnectFromHost();
}

bool makeSelfSignedCert(QSslCertificate* cert, QSslKey* key) {
  QTemporaryDir dir;
  if (!dir.isValid()) return false;
  const QString keyPath = dir.filePath("key.pem");
  const QString certPath = dir.filePath("cert.pem");
  QProcess p;
  // -nodes leaves the key unencrypted, so it loads without a passphrase. The alternative name
  // matches the server's address, which leaves the self-signing as the reason for a client to
  // refuse.
  p.start(QStringLiteral("openssl"),
          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", keyPath, "-out", certPath,
           "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return false;
  QFile kf(keyPath), cf(certPath);
  // Both files are read into memory here, since the temporary folder is deleted on return.
  if (!kf.open(QIODevice::ReadOnly) || !cf.open(QIODevice::ReadOnly)) return false;
  *key = QSslKey(kf.readAll(), QSsl::Rsa);
  *cert = QSslCertificate(cf.readAll());
  // Unparsable data yields null objects, so false can also come after both outputs were
  // overwritten.
  return !key->isNull() && !cert->isNull();
}
