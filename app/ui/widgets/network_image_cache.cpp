/*
 * Loads pictures by address and width and hands each result to everyone waiting for it. load()
 * finds or makes the entry for a key: a finished entry answers at once, an unfinished one queues
 * the callback, and the first caller alone sends the request. When the reply ends, its handler
 * decodes the bytes, stores the outcome in _entries and then runs the queued callbacks. forList()
 * sits on top of this for code that paints rows and can only ask again at the next repaint.
 */
#include "ui/widgets/network_image_cache.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

#include "data/http_reply.h"

namespace {

// An account picture is a 256-pixel JPEG of a few dozen kilobytes; anything far larger is
// not one, and is neither held nor decoded.
constexpr qint64 kMaxPictureBytes = qint64(2) << 20;
// Checked against the size the picture declares, before its pixels are decoded: a small file can
// unfold into a huge image.
constexpr qint64 kMaxPicturePixels = qint64(4096) * 4096;

bool sameOrigin(const QUrl& a, const QUrl& b) {
  // A port left out counts as the scheme's own, so an https address without a port matches the
  // same host with 443 written out.
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

}  // namespace

NetworkImageCache& NetworkImageCache::instance() {
  static NetworkImageCache* cache = new NetworkImageCache;
  return *cache;
}

NetworkImageCache::NetworkImageCache() = default;

QString NetworkImageCache::keyOf(const QUrl& url, int width) {
  // The width is part of the key: one address at widths 52 and 96 makes two entries and two
  // requests.
  return QString::number(width) + u'|' + url.toString(QUrl::FullyEncoded);
}

// constFind, unlike operator[], adds no entry, so asking leaves the cache as it was.
NetworkImageCache::State NetworkImageCache::state(const QUrl& url, int width) const {
  auto it = _entries.constFind(keyOf(url, width));
  return it == _entries.constEnd() ? State::absent : it->state;
}

QImage NetworkImageCache::image(const QUrl& url, int width) const {
  auto it = _entries.constFind(keyOf(url, width));
  return it == _entries.constEnd() ? QImage() : it->image;
}

// Callbacks still waiting go with their entries and never run. _inFlight stays, because replies on
// their way still count themselves down.
void NetworkImageCache::clear() { _entries.clear(); }

QImage NetworkImageCache::decode(const QByteArray& bytes, int width) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QSize size = reader.size();
  if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels) return {};
  // A quarter turn swaps the sides. A 4000x3000 file shown upright counts as 3000x4000, so width
  // 52 gives height 69; the reader is then told 69x52 and its rotation makes that 52x69.
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
  if (size.isValid() && size.width() > 0 && width > 0) {
    // At least 1, since a very wide, flat picture would otherwise round to height 0.
    const int h = qMax(1, qRound(double(size.height()) * width / size.width()));
    // The reader scales before it rotates: give it the size in the file's own orientation.
    QSize scaled(width, h);
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) scaled.transpose();
    reader.setScaledSize(scaled);
  }
  return reader.read();
}

NetworkImageCache::ListPicture NetworkImageCache::forList(const QUrl& url, int width,
                                                          QAbstractItemView* view,
                                                          QSet<QString>& asked) {
  switch (state(url, width)) {
    case State::loaded:
      return {image(url, width), false};
    case State::failed:
      return {};
    case State::absent:
    case State::loading:
      break;
  }
  // Without asked, every repaint during a load would queue one more callback for the same picture.
  const QString key = url.toString();
  if (!asked.contains(key)) {
    asked.insert(key);
    QPointer<QAbstractItemView> guard(view);
    load(url, width, view, [guard](const QImage&, bool) {
      if (guard) guard->viewport()->update();
    });
  }
  return {QImage(), false};
}

void NetworkImageCache::load(const QUrl& url, int width, QObject* receiver, Callback callback) {
  const QString key = keyOf(url, width);
  Entry& e = _entries[key];
  if (e.state == State::loaded || e.state == State::failed) {
    if (callback) callback(e.image, e.state == State::loaded);
    return;
  }
  // The receiver is held weakly: if it is gone when the reply ends, its callback is skipped.
  e.waiting.emplace_back(receiver, std::move(callback));
  if (e.state == State::loading) return;
  e.state = State::loading;
  ++_requests;
  QNetworkRequest request(url);
  request.setTransferTimeout(10000);
  // A redirect is followed only within the picture's own origin.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  // The manager runs a network thread of its own; it lives only while pictures are on
  // their way, so no such thread is left running when the process ends.
  if (!_nam) _nam = new QNetworkAccessManager(this);
  ++_inFlight;
  QNetworkReply* reply = _nam->get(request);
  // Each hop is compared with the address first asked for, not with the hop before; a relative
  // target is resolved first.
  connect(reply, &QNetworkReply::redirected, reply, [reply, url](const QUrl& to) {
    if (sameOrigin(url, reply->url().resolved(to)))
      emit reply->redirectAllowed();
    else
      reply->abort();
  });
  auto cap = std::make_shared<ReplySizeCap>(reply, kMaxPictureBytes);
  connect(reply, &QNetworkReply::finished, this, [this, reply, key, width, cap] {
    reply->deleteLater();
    // Counted before the cleared check below, or a cleared entry would keep the manager alive.
    if (--_inFlight == 0 && _nam) {
      _nam->deleteLater();  // takes the finished replies with it
      _nam = nullptr;
    }
    auto it = _entries.find(key);
    if (it == _entries.end()) return;  // cleared meanwhile
    QImage img;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means the reply carried no HTTP status; besides that only 200 is accepted.
    if (!cap->exceeded() && reply->error() == QNetworkReply::NoError &&
        (status == 0 || status == 200))
      img = decode(reply->readAll(), width);
    it->state = img.isNull() ? State::failed : State::loaded;
    it->image = img;
    // Moved out first: a callback may call load() or clear(), which can change the hash and leave
    // `it` dangling.
    auto waiting = std::move(it->waiting);
    it->waiting.clear();
    const bool ok = !img.isNull();
    for (auto& [receiver, cb] : waiting) {
      if (receiver && cb) cb(img, ok);
    }
  });
}
