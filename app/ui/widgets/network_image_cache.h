// Account pictures loaded over the network, decoded at the width asked for (honouring the
// picture's orientation) and kept for the session, keyed by address and width. The picture
// version is part of the address, so a new upload loads afresh. A failed load is remembered
// too, so a screen rebuilt every tick does not ask again and again.
//
//   NetworkImageCache::instance().load(url, 52, this, [this](const QImage& img, bool ok) { … });
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <functional>
#include <vector>

class QAbstractItemView;
class QNetworkAccessManager;

class NetworkImageCache : public QObject {
  Q_OBJECT
 public:
  enum class State { absent, loading, loaded, failed };
  using Callback = std::function<void(const QImage&, bool ok)>;

  static NetworkImageCache& instance();

  State state(const QUrl& url, int width) const;
  QImage image(const QUrl& url, int width) const;
  // Starts a load unless one is under way or done; the callback runs once when it ends,
  // only while receiver is alive. A picture already loaded (or failed) calls back at once.
  void load(const QUrl& url, int width, QObject* receiver, Callback callback);
  // For a row of a painted list: the picture once loaded; while it loads no picture and no
  // initial letter; the initial when there is none. Asks once per address (asked keeps
  // which) and repaints view's viewport when the answer comes.
  struct ListPicture {
    QImage image;
    bool initial = true;
  };
  ListPicture forList(const QUrl& url, int width, QAbstractItemView* view, QSet<QString>& asked);
  // Requests sent so far (tests check that nothing was asked).
  int requestCount() const { return _requests; }
  void clear();

  // Decodes picture bytes at width (height by the picture's proportions).
  static QImage decode(const QByteArray& bytes, int width);

 private:
  NetworkImageCache();
  struct Entry {
    State state = State::absent;
    QImage image;
    std::vector<std::pair<QPointer<QObject>, Callback>> waiting;
  };
  static QString keyOf(const QUrl& url, int width);
  QNetworkAccessManager* _nam = nullptr;
  int _inFlight = 0;
  QHash<QString, Entry> _entries;
  int _requests = 0;
};
