// A scripted HTTP/1.1 server on 127.0.0.1 for client tests (place search, cloud service).
// Every request is recorded; each one is answered by the next queued FakeReply, or by
// the handler when the queue is empty (default: 404). A reply can be delayed, cut off
// mid-body, dropped without an answer, never answered, sent as raw bytes, or held for the
// test to write piece by piece (with a manual clock in the client, no real waits). With
// listenTls() it speaks HTTPS with a self-signed certificate (makeSelfSignedCert), which
// a client that verifies peers must refuse. Every connection is closed after one answer.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <deque>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

struct FakeReply {
  enum class Kind {
    Normal,   // head, then body
    CutBody,  // head and the first cutAfter body bytes, then the connection drops
    Drop,     // the connection drops without any answer
    Silent,   // never answers; the connection stays open
    Raw,      // the bytes in raw, then the connection closes
    Held,     // nothing until the test writes with sendHeld() and ends with closeHeld()
  };
  Kind kind = Kind::Normal;
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers{};  // besides Content-Length and Connection
  QByteArray body{};
  int headDelayMs = 0;  // wait after the request before the head
  int bodyDelayMs = 0;  // wait between head and body
  int cutAfter = 0;     // CutBody: body bytes sent before the drop
  QByteArray raw{};

  static FakeReply json(int status, const QByteArray& body);
  static FakeReply redirect(int status, const QByteArray& location);
  static FakeReply ofKind(Kind kind);
};

struct RecordedRequest {
  QByteArray method;
  QByteArray target;  // as sent on the request line, still percent-encoded
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  qint64 receivedMs = 0;  // server clock (FakeHttpServer::elapsedMs) when it arrived

  QByteArray header(const QByteArray& name) const;  // case-insensitive; "" when absent
  QString path() const;
  QUrlQuery query() const;
};

class FakeHttpServer : public QObject {
  Q_OBJECT
 public:
  explicit FakeHttpServer(QObject* parent = nullptr);
  ~FakeHttpServer() override;

  bool listen();                                                    // http on 127.0.0.1
  bool listenTls(const QSslCertificate& cert, const QSslKey& key);  // https on 127.0.0.1
  quint16 port() const;
  QUrl baseUrl() const;  // "http://127.0.0.1:<port>" or https

  void enqueue(const FakeReply& reply);
  void setHandler(std::function<FakeReply(const RecordedRequest&)> handler);
  // Accept connections but never read or answer (for time-outs before any request).
  void setMute(bool mute);
  // The connection of the latest Held reply: bytes written as they are, then closed.
  void sendHeld(const QByteArray& bytes);
  void closeHeld();

  const QList<RecordedRequest>& requests() const { return _requests; }
  // Server clock times at which each answer was completely written (in order).
  const QList<qint64>& answeredMs() const { return _answeredMs; }
  qint64 elapsedMs() const { return _clock.elapsed(); }
  int connectionCount() const { return _connections; }

 private:
  struct Conn;
  void _accept(QTcpSocket* socket);
  void _onReadable(const std::shared_ptr<Conn>& conn);
  void _answer(const std::shared_ptr<Conn>& conn, const FakeReply& reply);
  void _finish(const std::shared_ptr<Conn>& conn, bool close);

  std::unique_ptr<QTcpServer> _server;
  QPointer<QTcpSocket> _held;
  bool _tls = false;
  bool _mute = false;
  std::deque<FakeReply> _queue;
  std::function<FakeReply(const RecordedRequest&)> _handler;
  QList<RecordedRequest> _requests;
  QList<qint64> _answeredMs;
  QElapsedTimer _clock;
  int _connections = 0;
};

// A fresh self-signed certificate for 127.0.0.1 made with the openssl tool; false when
// the tool is missing or fails.
bool makeSelfSignedCert(QSslCertificate* cert, QSslKey* key);
