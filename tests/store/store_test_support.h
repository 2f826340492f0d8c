// Shared by the store tests: a task runner that carries exceptions out, times, file
// helpers and the stand-in protection library; the store fixture (clock, writer) and the
// time-zone guard come from tests/support.
#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <string>

#include "data/secure_store.h"
#include "data/store.h"
#include "support/qt_app.h"
#include "support/run_task.h"
#include "support/store_fixture.h"
#include "support/time_zone.h"

namespace storetest {

using namespace std::chrono;

inline void ensureApp() { ensureQtApp(); }

// Runs a task to its end on the event loop; its exception is raised here.
template <typename T>
T run(QCoro::Task<T> task) {
  ensureApp();
  auto out = runTask(std::move(task));
  if (out.error) std::rethrow_exception(out.error);
  return std::move(*out.value);
}
inline void run(QCoro::Task<void> task) {
  ensureApp();
  auto out = runTask(std::move(task));
  if (out.error) std::rethrow_exception(out.error);
}

// The text of a task's error, "" when it succeeded.
inline std::string errorOf(QCoro::Task<void> task) {
  try {
    run(std::move(task));
  } catch (const std::exception& e) {
    return e.what() ? e.what() : "?";
  }
  return "";
}

inline system_clock::time_point utcTime(int y, unsigned mo, unsigned d, int h, int mi = 0) {
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi};
}

using ScopedTz = ScopedTimeZone;

inline std::string readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

inline void writeText(const QString& path, const std::string& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(text.data(), qint64(text.size()));
}

#ifdef FAKE_SECURE_DIR
inline void useFakeSecureLibrary() {
  SecureStore::setLibraryFolder(QStringLiteral(FAKE_SECURE_DIR));
}
#endif

}  // namespace storetest
