// The parts of the platform layer that are the same everywhere, built on the rest.
#include "core/platform.h"

#include <QFile>
#include <system_error>

#include "core/errors.h"

namespace fs = std::filesystem;

namespace platform {

void makeFolders(const QString& folder) {
  std::error_code ec;
  fs::create_directories(toFsPath(folder), ec);
  if (ec) {
    throw UserError(
        QStringLiteral("无法创建文件夹 %1：%2").arg(folder, QString::fromLocal8Bit(ec.message())));
  }
}

void writeAndReplace(const QString& path, const QByteArray& bytes) {
  const fs::path target = toFsPath(path);
  if (target.has_parent_path()) makeFolders(fromFsPath(target.parent_path()));
  const QString tmp = path + QStringLiteral(".tmp");
  writeNewFile(tmp, bytes, Access::Default);
  try {
    moveFile(tmp, path, true);
  } catch (...) {
    QFile::remove(tmp);
    throw;
  }
}

}  // namespace platform
