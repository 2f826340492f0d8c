/*
 * Sends one HTTP/1.1 request over a socket of its own and parses the answer as it arrives, within
 * limits on time and size. httpExchange starts an Exchange and awaits it; socket signals lead from
 * _send through _onWritten to _onReadable, which adds bytes to _in and lets _consume read the
 * head, then the body in the framing _frameBody chose. One deadline is restarted for successive
 * phases. _finish sets the outcome once, closes the socket and schedules the waiting coroutine, so
 * handlers test _finished before doing anything.
 */
#include "data/http_exchange.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace {

using Outcome = HttpExchangeResult::Outcome;

// A chunk-size line or a trailer line longer than this is no well-formed answer.
constexpr qsizetype kMaxLineBytes = 4096;

// The characters HTTP allows in a method or header name. Blanks, colons and control characters are
// left out, so a name cannot break the line it stands in.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView s) {
  if (s.isEmpty()) return false;
  for (char c : s)
    if (!isTokenChar(c)) return false;
  return true;
}

// A value that cannot end its header line early or start another.
bool isSafeValue(QByteArrayView v) {
  for (char c : v)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

// Used ahead of the number conversions, which would also take a sign or surrounding blanks, as in
// "+5".
bool isDigits(QByteArrayView s) {
  if (s.isEmpty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Also refuses the "0x" prefix that a base-16 conversion would accept.
bool isHexDigits(QByteArrayView s) {
  if (s.isEmpty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// What an answer's head says about its body.
struct Head {
  int code = 0;
  // Empty when no length was declared, which is not the same as a declared 0.
  std::optional<qint64> length;
  QByteArray transferCoding, contentCoding;  // lower case, repeated headers joined by ','
};

// The lines of a head, split at each CRLF.
QList<QByteArrayView> headLines(QByteArrayView head) {
  // The pieces are views into head, so its bytes must outlive the list.
  QList<QByteArrayView> out;
  qsizetype from = 0;
  while (true) {
    const qsizetype at = head.indexOf(QByteArrayView("\r\n"), from);
    if (at < 0) {
      out.append(head.sliced(from));
      return out;
    }
    out.append(head.sliced(from, at - from));
    from = at + 2;
  }
}

// The status line and the headers that frame the body; nullopt for a head that is not
// HTTP/1 or is broken.
std::optional<Head> readHead(QByteArrayView text) {
  const QList<QByteArrayView> lines = headLines(text);
  // "HTTP/1.x NNN reason"
  const QByteArrayView status = lines.value(0);
  // "HTTP/1.1 200" is exactly 12 characters: the blank is at index 8 and the code at 9 to 11. If
  // there is a character at index 12 it must be a blank, so "HTTP/1.1 2000" is refused.
  if (status.size() < 12 || !status.startsWith("HTTP/1.") || status[8] != ' ' ||
      !isDigits(status.sliced(9, 3)) || (status.size() > 12 && status[12] != ' ')) {
    return std::nullopt;
  }
  Head head;
  head.code = status.sliced(9, 3).toInt();
  if (head.code < 100) return std::nullopt;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArrayView line = lines[i];
    const qsizetype colon = line.indexOf(':');
    // Folded or broken lines included.
    if (colon <= 0 || !isToken(line.first(colon))) return std::nullopt;
    const QByteArray name = line.first(colon).toByteArray().toLower();
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    if (name == "content-length") {
      // Any 18-digit number fits in a qint64, so the conversion cannot overflow. Repeated equal
      // lengths are accepted; differing ones would leave the end of the body ambiguous.
      bool ok = isDigits(value) && value.size() <= 18;
      const qint64 n = ok ? value.toLongLong(&ok) : 0;
      if (!ok || (head.length && *head.length != n)) return std::nullopt;
      head.length = n;
    } else if (name == "transfer-encoding") {
      // Joining keeps a combination visible: gzip and chunked in two headers become
      // "gzip,chunked", which _frameBody refuses because it takes plain "chunked" only.
      if (!head.transferCoding.isEmpty()) head.transferCoding += ',';
      head.transferCoding += value.toByteArray().toLower();
    } else if (name == "content-encoding") {
      if (!head.contentCoding.isEmpty()) head.contentCoding += ',';
      head.contentCoding += value.toByteArray().toLower();
    }
  }
  return head;
}

// Must be owned by a shared_ptr: _finish resumes the waiter through weak_from_this, which would be
// empty otherwise and leave the coroutine suspended. The socket handlers hold a bare this, which
// is why the destructor cuts them off.
class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(HttpExchangeRequest request, HttpExchangeLimits limits)
      : _request(std::move(request)), _limits(std::move(limits)) {
    _deadline = makeDeadline(_limits.deadlines, [this] { _finish(Outcome::timedOut); });
  }

  ~Exchange() {
    // Disconnected first, because abort can emit signals into handlers of an object that is being
    // destroyed.
    QObject::disconnect(&_socket, nullptr, nullptr, nullptr);
    _socket.abort();
  }

  void start();
  bool finished() const { return _finished; }
  void setWaiter(std::coroutine_handle<> waiter) { _waiter = waiter; }
  // Moves the result out, so it is meant to be called once, after the end.
  HttpExchangeResult take() { return std::move(_result); }

 private:
  enum class Framing { none, length, chunked, untilClose };
  enum class Chunk { size, data, dataEnd, trailers };

  void _send();
  void _onWritten();
  void _onReadable();
  void _onError(QAbstractSocket::SocketError error);
  void _onEnd();
  void _consume();
  bool _parseHead(QByteArrayView head);
  // Sets how the body is framed; false when the answer cannot be read.
  bool _frameBody(const Head& head);
  void _consumeChunked();
  void _append(QByteArrayView bytes);
  void _finish(Outcome outcome);

  HttpExchangeRequest _request;
  HttpExchangeLimits _limits;
  QSslSocket _socket;
  std::unique_ptr<Deadline> _deadline;
  enum class Phase { connecting, sending, answering };
  bool _tls = false;
  Phase _phase = Phase::connecting;
  bool _finished = false;
  // Empty until a coroutine suspends on the exchange.
  std::coroutine_handle<> _waiter{};
  HttpExchangeResult _result{};

  QByteArray _in;  // received and not yet consumed
  bool _headDone = false;
  Framing _framing = Framing::none;
  qint64 _remaining = 0;  // of the declared length or of the current chunk
  // What the chunk parser expects next; kept between reads because a chunk may arrive in pieces.
  Chunk _chunk = Chunk::size;
  qsizetype _trailerBytes = 0;
};

// Checks the request before connecting. A refusal here ends the exchange while nobody waits yet,
// so the awaiter finds it finished and does not suspend.
void Exchange::start() {
  const QUrl& url = _request.url;
  const QString scheme = url.scheme();
  const QString host = url.host(QUrl::FullyEncoded);
  _tls = scheme == QLatin1String("https");
  if ((!_tls && scheme != QLatin1String("http")) || host.isEmpty() || !isToken(_request.method)) {
    _finish(Outcome::unreachable);
    return;
  }
  for (const auto& [name, value] : _request.headers)
    if (!isToken(name) || !isSafeValue(value)) {
      _finish(Outcome::unreachable);  // never put a broken header on the wire
      return;
    }
  const quint16 port = quint16(url.port(_tls ? 443 : 80));

  // With TLS, connected only means the TCP connection stands; the request waits for encrypted, so
  // none of it leaves in the clear.
  QObject::connect(&_socket, &QAbstractSocket::connected, [this] {
    if (!_tls) _send();
  });
  QObject::connect(&_socket, &QSslSocket::encrypted, [this] { _send(); });
  QObject::connect(&_socket, &QIODevice::bytesWritten, [this](qint64) { _onWritten(); });
  // Under TLS, bytesWritten counts plain bytes, so the encrypted ones still queued need a signal
  // of their own.
  QObject::connect(&_socket, &QSslSocket::encryptedBytesWritten, [this](qint64) { _onWritten(); });
  QObject::connect(&_socket, &QIODevice::readyRead, [this] { _onReadable(); });
  QObject::connect(&_socket, &QAbstractSocket::errorOccurred,
                   [this](QAbstractSocket::SocketError e) { _onError(e); });
  QObject::connect(&_socket, &QAbstractSocket::disconnected, [this] { _onEnd(); });

  // This limit covers name lookup, the TLS handshake and sending the request: the next start comes
  // from _onWritten, or from _frameBody if the answer is early.
  _deadline->start(_limits.connect);
  if (_tls) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    _socket.setSslConfiguration(tls);
    _socket.connectToHostEncrypted(host, port);
  } else {
    _socket.connectToHost(host, port);
  }
}

void Exchange::_send() {
  // The phase test lets the request be written only once.
  if (_finished || _phase != Phase::connecting) return;
  const QUrl& url = _request.url;
  QByteArray target =
      url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  // A URL without a path leaves an empty target, or only "?q=1"; HTTP needs the leading slash, so
  // that becomes "/?q=1".
  if (!target.startsWith('/')) target.prepend('/');
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  // QUrl gives an IPv6 host without brackets, but the Host header needs them: "::1" becomes
  // "[::1]".
  if (host.contains(':')) host = '[' + host + ']';
  const int defaultPort = _tls ? 443 : 80;
  if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());

  QByteArray out = _request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  // A body that is present but empty still declares a length of 0; without a body no length is
  // sent.
  if (_request.body) out += "Content-Length: " + QByteArray::number(_request.body->size()) + "\r\n";
  for (const auto& [name, value] : _request.headers) out += name + ": " + value + "\r\n";
  // The connection serves a single exchange, and asking for the close lets a body without a
  // declared length end there.
  out += "Connection: close\r\n\r\n";
  if (_request.body) out += *_request.body;
  // Set before the write, because _onWritten ignores signals that come in the connecting phase.
  _phase = Phase::sending;
  _socket.write(out);
}

// The request has left once nothing of it waits in a buffer; the head's wait starts then.
void Exchange::_onWritten() {
  if (_finished || _phase != Phase::sending) return;
  if (_socket.bytesToWrite() > 0 || (_tls && _socket.encryptedBytesToWrite() > 0)) return;
  _phase = Phase::answering;
  _request.body.reset();
  // A service may answer before the request has fully left. The body limit is then already running
  // and must not be replaced by the one for the head.
  if (!_headDone) _deadline->start(_limits.head);
}

void Exchange::_onReadable() {
  if (_finished) return;
  const QByteArray bytes = _socket.readAll();
  if (bytes.isEmpty()) return;
  // Bytes of an unfinished head do not extend its limit, so a head that trickles in must still be
  // complete in time.
  if (_headDone) _deadline->start(_limits.body);  // progress restarts the stall limit
  _in += bytes;
  _consume();
}

void Exchange::_onError(QAbstractSocket::SocketError error) {
  if (_finished) return;
  // A close by the other side is not yet a failure: the buffered bytes may complete the answer.
  if (error == QAbstractSocket::RemoteHostClosedError) {
    _onEnd();
    return;
  }
  // Counts as a failed handshake only while encryption is not yet up; a TLS error after that is
  // reported as unreachable.
  const bool tlsFailure = error == QAbstractSocket::SslHandshakeFailedError ||
                          error == QAbstractSocket::SslInternalError ||
                          error == QAbstractSocket::SslInvalidUserDataError;
  _finish(_tls && tlsFailure && !_socket.isEncrypted() ? Outcome::handshakeFailed
                                                       : Outcome::unreachable);
}

// The service closed the connection: what is still buffered is read first.
void Exchange::_onEnd() {
  if (_finished) return;
  _in += _socket.readAll();
  _consume();
  if (_finished) return;
  if (_headDone && _framing == Framing::untilClose)
    _finish(Outcome::answered);
  else
    _finish(Outcome::unreachable);  // no answer, or one cut short of its length
}

// Loops because one read may hold several parts, such as an interim 100 head, the real head and
// the start of the body. The body branches use up what they can and return to wait for the next
// read.
void Exchange::_consume() {
  while (!_finished) {
    if (!_headDone) {
      const qsizetype end = _in.indexOf("\r\n\r\n");
      if (end < 0) {
        if (_in.size() > kMaxHttpHeadBytes) _finish(Outcome::tooLarge);
        return;
      }
      // A head that arrives whole in one read must meet the same cap, its closing blank line
      // included.
      if (end + 4 > kMaxHttpHeadBytes) {
        _finish(Outcome::tooLarge);
        return;
      }
      // Copied before the buffer is trimmed, since the parser works with views into these bytes.
      const QByteArray head = _in.left(end);
      _in.remove(0, end + 4);
      if (!_parseHead(head)) return;
      continue;
    }
    switch (_framing) {
      case Framing::none:
        _finish(Outcome::answered);
        return;
      case Framing::length: {
        // With 10 bytes remaining and 14 buffered, 10 are taken and the exchange ends; with 6
        // buffered, 4 remain for later reads.
        const qsizetype n = qsizetype(qMin<qint64>(_remaining, _in.size()));
        _append(QByteArrayView(_in).first(n));
        _in.remove(0, n);
        _remaining -= n;
        if (_remaining == 0) _finish(Outcome::answered);  // anything after it is ignored
        return;
      }
      case Framing::untilClose:
        // No size was declared in advance, so the cap in _append is the only bound on this body.
        _append(_in);
        _in.clear();
        return;
      case Framing::chunked:
        _consumeChunked();
        return;
    }
  }
}

// False when the exchange ended on it (or it was an interim answer to skip).
bool Exchange::_parseHead(QByteArrayView head) {
  const std::optional<Head> read = readHead(head);
  if (!read) {
    _finish(Outcome::unreachable);
    return false;
  }
  // An interim answer: the real head follows.
  if (read->code < 200 && read->code != 101) return true;

  // Reached only for a final head. After an interim one _headDone stays false, which sends
  // _consume back to look for the next head.
  _headDone = true;
  _result.status = read->code;
  return _frameBody(*read);
}

bool Exchange::_frameBody(const Head& head) {
  // We ask for no compression, so an encoded body can only come from a broken service.
  if (!head.contentCoding.isEmpty() && head.contentCoding != "identity") {
    _finish(Outcome::unreadable);
    return false;
  }
  // The order of these cases matters: the three codes have no body whatever their headers say, and
  // a chunked coding takes precedence over a declared length.
  if (head.code == 204 || head.code == 304 || head.code == 101) {
    _framing = Framing::none;
  } else if (!head.transferCoding.isEmpty()) {
    if (head.transferCoding != "chunked") {
      _finish(Outcome::unreadable);
      return false;
    }
    _framing = Framing::chunked;
  } else if (head.length) {
    // Refused on the declared length alone, before any of the body is collected.
    if (*head.length > _limits.maxAnswerBytes) {
      _finish(Outcome::tooLarge);
      return false;
    }
    _framing = *head.length == 0 ? Framing::none : Framing::length;
    _remaining = *head.length;
  } else {
    _framing = Framing::untilClose;
  }
  _deadline->start(_limits.body);
  return true;
}

// For "5", "hello", "0" and an empty line, each ended by CRLF, the states run size, data, dataEnd,
// size, trailers, and the body is "hello". Any state may return for lack of bytes and go on at the
// next read.
void Exchange::_consumeChunked() {
  while (!_finished) {
    switch (_chunk) {
      case Chunk::size: {
        const qsizetype end = _in.indexOf("\r\n");
        if (end < 0) {
          if (_in.size() > kMaxLineBytes) _finish(Outcome::unreachable);
          return;
        }
        QByteArrayView line = QByteArrayView(_in).first(end);
        // A chunk extension is dropped: "1a;x=y" reads as 1a, which is 26 bytes.
        const qsizetype ext = line.indexOf(';');
        if (ext >= 0) line = line.first(ext);
        line = line.trimmed();
        // Fifteen hex digits stay below 2^60, so the value fits in a qint64.
        bool ok = isHexDigits(line) && line.size() <= 15;
        const qint64 size = ok ? line.toLongLong(&ok, 16) : 0;
        if (!ok) {
          _finish(Outcome::unreachable);
          return;
        }
        _in.remove(0, end + 2);
        // Compared by subtraction, so a huge size cannot overflow a sum. With a cap of 100 and 90
        // bytes held, a chunk of 11 is refused.
        if (size > _limits.maxAnswerBytes - _result.body.size()) {
          _finish(Outcome::tooLarge);  // a declared chunk past the cap is not waited for
          return;
        }
        _remaining = size;
        _chunk = size == 0 ? Chunk::trailers : Chunk::data;
        break;
      }
      case Chunk::data: {
        const qsizetype n = qsizetype(qMin<qint64>(_remaining, _in.size()));
        _append(QByteArrayView(_in).first(n));
        _in.remove(0, n);
        _remaining -= n;
        if (_remaining > 0) return;
        _chunk = Chunk::dataEnd;
        break;
      }
      case Chunk::dataEnd:
        // The CRLF after the data may be split between two reads, so both bytes are awaited before
        // it is judged.
        if (_in.size() < 2) return;
        if (!_in.startsWith("\r\n")) {
          _finish(Outcome::unreachable);
          return;
        }
        _in.remove(0, 2);
        _chunk = Chunk::size;
        break;
      case Chunk::trailers: {
        const qsizetype end = _in.indexOf("\r\n");
        if (end < 0) {
          if (_in.size() > kMaxLineBytes) _finish(Outcome::unreachable);
          return;
        }
        // Adds up over the trailer lines, so many short ones cannot go on without end.
        _trailerBytes += end + 2;
        if (_trailerBytes > kMaxHttpHeadBytes) {
          _finish(Outcome::tooLarge);
          return;
        }
        _in.remove(0, end + 2);
        // An empty line closes the trailers, and with them the answer; other trailer lines are
        // dropped unread.
        if (end == 0) _finish(Outcome::answered);
        break;
      }
    }
  }
}

void Exchange::_append(QByteArrayView bytes) {
  if (_result.body.size() + bytes.size() > _limits.maxAnswerBytes) {
    _finish(Outcome::tooLarge);
    return;
  }
  _result.body += bytes;
}

void Exchange::_finish(Outcome outcome) {
  if (_finished) return;
  _finished = true;
  _result.outcome = outcome;
  // A failed exchange hands out neither a status nor a partial body.
  if (outcome != Outcome::answered) {
    _result.status = 0;
    _result.body.clear();
  }
  _in.clear();
  _deadline->stop();
  // Disconnected before abort, whose signals would otherwise call back into the handlers.
  QObject::disconnect(&_socket, nullptr, nullptr, nullptr);
  _socket.abort();
  if (!_waiter) return;  // ended before anyone waited: the awaiter sees it at once
  // Resumed from the event loop, never from inside the socket's own signal.
  QTimer::singleShot(0, [weak = weak_from_this()] {
    // Held weakly, so if the coroutine is destroyed before the timer fires, the exchange goes with
    // it and the stale handle is not resumed.
    std::shared_ptr<Exchange> self = weak.lock();
    if (!self) return;
    const std::coroutine_handle<> waiter = std::exchange(self->_waiter, {});
    // Dropped before resuming, so this callback does not keep the exchange alive past the
    // coroutine that owns it.
    self.reset();
    if (waiter) waiter.resume();
  });
}

// Suspends the coroutine until _finish has run. Its shared_ptr keeps the exchange alive during the
// wait, and an exchange that ended within start is seen by await_ready.
struct Ended {
  std::shared_ptr<Exchange> exchange;
  bool await_ready() const noexcept { return exchange->finished(); }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { exchange->setWaiter(waiter); }
  void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<HttpExchangeResult> httpExchange(HttpExchangeRequest request,
                                             HttpExchangeLimits limits) {
  auto exchange = std::make_shared<Exchange>(std::move(request), std::move(limits));
  exchange->start();
  Ended ended{exchange};  // a named awaiter: g++ 12 destroys a temporary one twice
  co_await ended;
  co_return exchange->take();
}
