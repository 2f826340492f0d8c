// A store on a fresh temporary data folder, with a clock the test sets and a writer that
// fails on request. The test program links nimbrel_data.
#pragma once

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "data/store.h"
#include "support/qt_app.h"
#include "support/run_task.h"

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

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    ASSERT_TRUE(_tmp.isValid());
    _dir = _tmp.filePath("data");
  }

  // Opens the store on dir (the fixture's data folder unless given) with the fixture's
  // clock and writer; what opening throws is raised here.
  std::unique_ptr<OdrixStore> open(const QString& dir = {}) {
    auto out = runTask(OdrixStore::open(
        dir.isEmpty() ? _dir : dir, {.clock = [this] { return now; }, .writer = writer.writer()}));
    if (out.error) std::rethrow_exception(out.error);
    return std::move(*out.value);
  }

  QTemporaryDir _tmp;
  QString _dir;  // "data" inside the temporary folder, made by the first save
  FailingWriter writer;
  // 12:00 at UTC+8 on 2024-05-10 unless the test moves it.
  std::chrono::system_clock::time_point now =
      std::chrono::sys_days{std::chrono::year{2024} / 5 / 10} + std::chrono::hours{4};
};
