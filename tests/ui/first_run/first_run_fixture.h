// Shared by the first-run screen tests: one widget application, a store on a fresh
// temporary folder, and small helpers to find what a person sees and to click it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <memory>

#include "data/store.h"
#include "support/run_task.h"
#include "support/spin_until.h"
#include "support/temp_dir.h"
#include "support/ui_app.h"

namespace firstrun {

inline QApplication* ensureWidgetApp() { return ensureUiApp(); }

// A store opened on its own temporary folder, as after a first start.
inline std::unique_ptr<OdrixStore> openStore(const TempDir& dir) {
  ensureWidgetApp();
  auto out = runTask(OdrixStore::open(dir.path()));
  if (!out.ok()) throw std::runtime_error("store did not open: " + out.what());
  return std::move(*out.value);
}

// The visible child of root with this object name and type, or null.
template <typename T = QWidget>
T* visibleChild(const QWidget* root, const char* name) {
  for (T* w : root->findChildren<T*>(QString::fromLatin1(name))) {
    if (w->isVisible()) return w;
  }
  return nullptr;
}

// The button of root that shows exactly this text, or null.
template <typename T = QAbstractButton>
T* buttonWithText(const QWidget* root, const QString& text) {
  for (T* b : root->findChildren<T*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

// Every visible label text under root, in creation order.
inline QStringList visibleTexts(const QWidget* root) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>()) {
    if (l->isVisible()) out << l->text();
  }
  return out;
}

inline void click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

inline void showPage(QWidget* page, QSize size = QSize(900, 760)) {
  page->resize(size);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
}

}  // namespace firstrun
