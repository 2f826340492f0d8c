// One running program per user: the first start holds a lock and listens on a local
// socket beside it, both in the user's own runtime folder; a later start finds the lock
// taken, asks the running one to show its window and ends.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `folder` is the per-user folder for the lock and the socket; "" takes the runtime
  // folder of the user.
  explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this is the only running program (the lock is ours from now on). False
  // when another holds it; that one has then been asked to show its window.
  bool claim();
  // Called in the first program whenever a later start asks for the window.
  std::function<void()> onShowRequested{};

  QString lockPath() const;
  QString socketPath() const;

 private:
  void listen();

  QString _folder;
  std::unique_ptr<QLockFile> _lock;
  QLocalServer* _server = nullptr;
};
