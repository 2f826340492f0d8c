// What the page tests share: one QApplication, a store on a fresh folder with a clock the
// test sets, and event processing until a condition holds (for awaited dialogs, whose
// coroutines resume from the event loop).
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>

#include "data/store.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/ui_app.h"
#include "ui/widgets/dialog_host.h"

namespace pagetest {

inline QApplication* app() { return ensureUiApp(); }

// Spins the event loop until done() holds, at most `rounds` passes; no sleeping.
inline bool spinUntil(const std::function<bool()>& done, int rounds = 200) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

inline void spin(int rounds = 5) {
  spinUntil([] { return false; }, rounds);
}

// Local wall time in the zone the tests pin.
inline std::chrono::system_clock::time_point localTime(int y, int mo, int d, int h, int mi = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

struct StoreFixture {
  TempDir dir;
  std::chrono::system_clock::time_point now = localTime(2026, 3, 7, 10, 30);
  std::unique_ptr<OdrixStore> store;
  // While set, every file write of the store fails (writes run on a worker thread).
  std::atomic<bool> failWrites{false};

  StoreFixture() {
    app();
    OdrixStore::Options options;
    options.clock = [this] { return now; };
    options.writer = [this](const QString& path, const std::string& text) {
      if (failWrites) throw std::runtime_error("disk full");
      OdrixStore::atomicWriteFile(path, text);
    };
    auto out = runTask(OdrixStore::open(dir.path(), options));
    if (out.value) store = std::move(*out.value);
  }
};

// The newest dialog over the window of context, or null.
inline QWidget* topDialog(QWidget* context) {
  const auto dialogs = DialogHost::openDialogs(context);
  return dialogs.isEmpty() ? nullptr : dialogs.last();
}

inline QPushButton* buttonNamed(QWidget* root, const QString& text) {
  for (auto* b : root->findChildren<QPushButton*>())
    if (b->text() == text && b->isVisibleTo(root)) return b;
  return nullptr;
}

}  // namespace pagetest
