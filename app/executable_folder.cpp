#include "executable_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <iterator>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

QString executableFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  // Before the application object exists (or in tools without one), ask the system.
#if defined(Q_OS_WIN)
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, DWORD(std::size(buf)));
  if (n == 0 || n >= std::size(buf)) return {};
  return QFileInfo(QString::fromWCharArray(buf, int(n))).absolutePath();
#else
  return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
#endif
}
