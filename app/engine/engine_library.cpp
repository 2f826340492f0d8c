/*
 * Finds the engine library in a given folder, loads it through the platform layer and looks up its
 * exports, reporting failure as text in the result instead of throwing.
 */
#include "engine/engine_library.h"

#include <QDir>
#include <QFileInfo>

#include "core/platform.h"

namespace engine_library {

QString fileName() { return platform::engineLibraryFileName(); }

Opened open(const QString& folder) {
  Opened out;
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
    out.error = "the engine library folder is not an absolute path: " + folder.toStdString();
    return out;
  }
  const QString path = QDir(folder).absoluteFilePath(fileName());
  // Checked before loading so that a missing file gets its own message, apart from one that fails
  // to load.
  if (!QFileInfo(path).isFile()) {
    out.error = "the engine library is missing: " + path.toStdString();
    return out;
  }
  QString why;
  out.handle = platform::loadLibrary(path, &why);
  if (!out.handle) {
    out.error = "the engine library cannot be loaded: " + path.toStdString() + " (" +
                why.toStdString() + ")";
  }
  return out;
}

void* symbol(void* handle, const char* name) { return platform::librarySymbol(handle, name); }

}  // namespace engine_library
