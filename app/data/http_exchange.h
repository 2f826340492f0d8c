// One HTTP/1.1 request and its answer over a connection of its own, on the calling thread's
// event loop (no thread of its own). TLS peers are always verified against the system's
// certificate authorities; redirects are answers like any other. Nothing is sent beyond
// the request line, Host, Content-Length (with a body), the caller's headers and
// "Connection: close": no user agent, no accept headers, no compression.
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>
#include <chrono>
#include <optional>

#include "data/deadline.h"

struct HttpExchangeRequest {
  QByteArray method;  // "GET" or "POST"
  QUrl url;           // http or https; which origins may be reached is the caller's rule
  QList<QPair<QByteArray, QByteArray>> headers{};  // sent in this order after Host
  std::optional<QByteArray> body{};                // a POST's body, sent with its length
};

struct HttpExchangeLimits {
  std::chrono::milliseconds connect{10000};  // connecting, the secure handshake and sending
  std::chrono::milliseconds head{10000};     // from the request sent to the answer's head
  std::chrono::milliseconds body{10000};     // without any progress while the body arrives
  qint64 maxAnswerBytes = qint64(1) << 20;   // the body, by its declared length or as read
  DeadlineFactory deadlines{};               // empty: real timers
};

// The longest answer head read; a longer one is refused like a body past its cap.
inline constexpr qsizetype kMaxHttpHeadBytes = 64 * 1024;

struct HttpExchangeResult {
  enum class Outcome {
    answered,         // status and the whole body
    unreachable,      // no connection, a broken or cut-short answer
    timedOut,         // a limit ran out
    handshakeFailed,  // the secure connection could not be set up or verified
    tooLarge,         // the head or the body passed its cap; read no further
    unreadable,       // a compressed or otherwise encoded body
  };
  Outcome outcome = Outcome::unreachable;
  int status = 0;
  QByteArray body{};
};

// Never throws for a network failure: every way it ends is an outcome. The connection is
// closed forcibly before the result is handed back.
QCoro::Task<HttpExchangeResult> httpExchange(HttpExchangeRequest request,
                                             HttpExchangeLimits limits);
