#include "ui/app_root/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {
constexpr const char* kShowRequest = "show\n";
}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), _folder(std::move(folder)) {
  // The runtime folder belongs to the user alone (Qt makes it 0700 when it makes it), so
  // no other user can take the lock or the socket name first.
  if (_folder.isEmpty())
    _folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (_folder.isEmpty()) _folder = QDir::tempPath();
  QDir().mkpath(_folder);
}

SingleInstance::~SingleInstance() {
  if (_server) _server->close();
}

QString SingleInstance::lockPath() const {
  return QDir(_folder).filePath(QStringLiteral("nimbrel.lock"));
}
QString SingleInstance::socketPath() const {
  return QDir(_folder).filePath(QStringLiteral("nimbrel.sock"));
}

bool SingleInstance::claim() {
  _lock = std::make_unique<QLockFile>(lockPath());
  // Never stale by age: only a lock whose program is gone is taken over.
  _lock->setStaleLockTime(0);
  if (_lock->tryLock(0)) {
    listen();
    return true;
  }
  _lock.reset();
  QLocalSocket socket;
  socket.connectToServer(socketPath());
  if (socket.waitForConnected(1000)) {
    socket.write(kShowRequest);
    socket.waitForBytesWritten(1000);
    // Held open until the first program has read the request and hung up: a Windows pipe
    // closed before its reader got to it loses what was written.
    socket.waitForDisconnected(1000);
    socket.disconnectFromServer();
  }
  return false;
}

void SingleInstance::listen() {
  // The lock is ours, so a socket file left by a program that crashed can go.
  QLocalServer::removeServer(socketPath());
  _server = new QLocalServer(this);
  _server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!_server->listen(socketPath())) return;
  connect(_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = _server->nextPendingConnection()) {
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      connect(s, &QLocalSocket::readyRead, this, [this, s] {
        // Only the one request is understood; anything else is ignored.
        while (s->canReadLine()) {
          if (s->readLine() != kShowRequest) continue;
          if (onShowRequested) onShowRequested();
          s->disconnectFromServer();  // tells the asking program it was heard
          return;
        }
        if (s->bytesAvailable() > 64) s->abort();
      });
    }
  });
}
