/*
 * Joins folder and name; converting separators first lets one test spot a trailing slash.
 */
#include "data/fs_path.h"

#include <QDir>

QString joinPath(const QString& folder, const QString& name) {
  const QString base = QDir::toNativeSeparators(folder);
  const QChar sep = QDir::separator();
  if (base.endsWith(sep)) return base + name;
  return base + sep + name;
}
