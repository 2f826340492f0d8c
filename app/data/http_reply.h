// Pieces shared by the program's HTTP clients: owning replies, judging how a reply ended,
// and the three time limits every request runs under.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <chrono>
#include <memory>

#include "data/deadline.h"

struct DeleteLater {
  void operator()(QObject* o) const {
    if (o) o->deleteLater();
  }
};

// Errors below HTTP: with these the answer, if any, is incomplete whatever its status says.
bool isTransportError(QNetworkReply::NetworkError e);

// A reset after part of the body can end without an error: an answer shorter than its
// declared length is as broken as a dropped one.
bool isCutShort(const QNetworkReply& reply, qsizetype received);

bool isStrictUtf8(const QByteArray& body);

// Stops a reply whose answer grows past maxBytes, by its declared length or by what has
// arrived, so that a broken or hostile server cannot make the program hold, decode or show
// more than that.
class ReplySizeCap {
 public:
  ReplySizeCap(QNetworkReply* reply, qint64 maxBytes);
  ReplySizeCap(const ReplySizeCap&) = delete;
  ReplySizeCap& operator=(const ReplySizeCap&) = delete;

  bool exceeded() const { return _exceeded; }

 private:
  void _check(qint64 size);
  QNetworkReply* _reply;
  qint64 _max;
  bool _exceeded = false;
};

// Limits a reply phase by phase: connecting and sending, then waiting for the head, then
// reading the body. Aborts the reply when a phase runs over.
class ReplyPhaseLimits {
 public:
  struct Limits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds head;
    std::chrono::milliseconds body;
    bool progressRestartsBody = false;  // only a stall in the body runs over its limit
    DeadlineFactory deadlines{};        // the limits' clock; empty: real timers
  };

  ReplyPhaseLimits(QNetworkReply* reply, Limits limits);
  ReplyPhaseLimits(const ReplyPhaseLimits&) = delete;
  ReplyPhaseLimits& operator=(const ReplyPhaseLimits&) = delete;

  bool timedOut() const { return _timedOut; }
  // A followed redirect starts over with a new connection.
  void restart();
  void stop() { _timer->stop(); }

 private:
  QNetworkReply* _reply;
  Limits _limits;
  std::unique_ptr<Deadline> _timer;
  bool _timedOut = false;
  bool _headSeen = false;
};
