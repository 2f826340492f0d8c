// The parts of the platform layer that are the same everywhere, built on the rest.
#include "platform.h"

#include <QFile>
#include <system_error>

#include "data/errors.h"

namespace fs = std::filesystem;

namespace platform {

void writeAndReplace(const QString& path, const QByteArray& bytes) {
  const fs::path target = toFsPath(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) {
    throw UserError(QStringLiteral("无法创建文件夹 %1：%2")
                        .arg(fromFsPath(target.parent_path()), QString::fromLocal8Bit(ec.message())));
  }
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
