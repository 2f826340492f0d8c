// A fresh temporary folder per test, removed afterwards, with small file helpers.
// Tests never touch the user's real data folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <stdexcept>

class TempDir {
 public:
  TempDir() {
    if (!_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  }
  QString path() const { return _dir.path(); }
  // The absolute path of a name inside the folder ("a/b.json" may name a subfolder).
  QString file(const QString& relative) const { return _dir.filePath(relative); }
  // Writes bytes, creating missing parent folders; returns the absolute path.
  QString write(const QString& relative, const QByteArray& bytes) const {
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile f(target);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
      throw std::runtime_error("cannot write a test file");
    return target;
  }
  QString mkdir(const QString& relative) const {
    const QString target = file(relative);
    QDir().mkpath(target);
    return target;
  }
  // The bytes of a file, or a null array when it cannot be read.
  QByteArray read(const QString& relative) const {
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
  }
  bool exists(const QString& relative) const { return QFileInfo::exists(file(relative)); }

 private:
  QTemporaryDir _dir;
};
