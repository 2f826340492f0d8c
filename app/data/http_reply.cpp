/*
 * Judges how a network reply ended, and stops one that grows too large or takes too long. Both
 * limiters listen to the reply's signals, record their reason in a flag and then abort it, so the
 * flag tells why the reply was cancelled. Their handlers capture this, so a limiter must outlive
 * the signals it listens to.
 */
#include "data/http_reply.h"

#include <QNetworkRequest>
#include <QStringDecoder>

bool isTransportError(QNetworkReply::NetworkError e) {
  if (e == QNetworkReply::NoError) return false;
  // Relies on Qt's numbering. An aborted reply's OperationCanceledError also lies below
  // ContentAccessDenied, so it counts as a transport error.
  if (e < QNetworkReply::ContentAccessDenied) return true;  // connection and proxy errors
  return e == QNetworkReply::ProtocolUnknownError || e == QNetworkReply::ProtocolFailure;
}

bool isCutShort(const QNetworkReply& reply, qsizetype received) {
  const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
  // An encoded body is left out because its declared length counts packed bytes, while received
  // may count inflated ones.
  return declared.isValid() && reply.rawHeader("Content-Encoding").isEmpty() &&
         received < declared.toLongLong();
}

bool isStrictUtf8(const QByteArray& body) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(utf8(body));
  return !utf8.hasError();
}

ReplySizeCap::ReplySizeCap(QNetworkReply* reply, qint64 maxBytes) : _reply(reply), _max(maxBytes) {
  QObject::connect(_reply, &QNetworkReply::metaDataChanged, _reply, [this] {
    const QVariant declared = _reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid()) _check(declared.toLongLong());
  });
  // Pieces as they arrive; bytesAvailable also counts what a compressed answer inflated to.
  QObject::connect(_reply, &QNetworkReply::downloadProgress, _reply,
                   [this](qint64 received, qint64) { _check(received); });
  QObject::connect(_reply, &QNetworkReply::readyRead, _reply,
                   [this] { _check(_reply->bytesAvailable()); });
}

void ReplySizeCap::_check(qint64 size) {
  if (_exceeded || size <= _max) return;
  // Set before abort(), which can emit finished() at once to handlers that read the flag.
  _exceeded = true;
  _reply->abort();
}

ReplyPhaseLimits::ReplyPhaseLimits(QNetworkReply* reply, Limits limits)
    : _reply(reply), _limits(limits) {
  _timer = makeDeadline(_limits.deadlines, [this] {
    _timedOut = true;
    _reply->abort();
  });
  _timer->start(_limits.connect);
  QObject::connect(_reply, &QNetworkReply::requestSent, _reply, [this] {
    if (!_headSeen) _timer->start(_limits.head);
  });
  QObject::connect(_reply, &QNetworkReply::metaDataChanged, _reply, [this] {
    // Until a restart, only the first metadata with a status starts the body phase; later changes
    // must not extend it.
    if (_headSeen || !_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
    _headSeen = true;
    _timer->start(_limits.body);
  });
  if (_limits.progressRestartsBody)
    QObject::connect(_reply, &QNetworkReply::downloadProgress, _reply, [this](qint64, qint64) {
      if (_headSeen) _timer->start(_limits.body);
    });
}

void ReplyPhaseLimits::restart() {
  _headSeen = false;
  _timer->start(_limits.connect);
}
