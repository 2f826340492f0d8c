// Shared by the store tests: a Qt application object for the worker-thread writes, a
// task runner that carries exceptions out, a clock the test moves, a pinned time zone and
// a writer that fails on request.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QCoroTask>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "data/secure_store.h"
#include "data/store.h"
#include "support/qt_app.h"
#include "support/run_task.h"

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

// Local wall time in the current zone.
inline system_clock::time_point localTime(int y, unsigned mo, unsigned d, int h, int mi = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = int(mo) - 1;
  tm.tm_mday = int(d);
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&tm));
}

inline system_clock::time_point utcTime(int y, unsigned mo, unsigned d, int h, int mi = 0) {
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi};
}

// Sets TZ for the life of the object.
class ScopedTz {
 public:
  explicit ScopedTz(const char* zone) {
    if (const char* old = std::getenv("TZ")) _old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTz() {
    if (_old) {
      ::setenv("TZ", _old->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> _old;
};

// Writes like the store does, except to paths whose file name is in `failing`.
struct FailingWriter {
  std::mutex mutex;
  std::set<QString> failing;  // file names, e.g. "config.json", "2024-03.json"
  std::set<QString> written;  // file names written, in any order

  void failOn(const QString& name) {
    std::lock_guard lock(mutex);
    failing.insert(name);
  }
  void heal() {
    std::lock_guard lock(mutex);
    failing.clear();
  }
  OdrixStore::FileWriter writer() {
    return [this](const QString& path, const std::string& text) {
      const QString name = QFileInfo(path).fileName();
      {
        std::lock_guard lock(mutex);
        if (failing.count(name)) throw StoreError(QStringLiteral("注入的写入失败：") + name);
      }
      OdrixStore::atomicWriteFile(path, text);
      std::lock_guard lock(mutex);
      written.insert(name);
    };
  }
  std::set<QString> takeWritten() {
    std::lock_guard lock(mutex);
    return std::exchange(written, {});
  }
};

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
inline void useFakeSecureLibrary() { SecureStore::setLibraryFolder(QStringLiteral(FAKE_SECURE_DIR)); }
#endif

}  // namespace storetest
