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
#include "support/spin_until.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"
#include "support/ui_app.h"
#include "ui/widgets/dialog_host.h"

namespace pagetest {

inline QApplication* app() { return ensureUiApp(); }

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
