#include "core/executable_folder.h"

#include <QCoreApplication>

#include "core/platform.h"

QString executableFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  // Before the application object exists (or in tools without one), ask the system.
  return platform::executableFolder();
}
