// A store on a temporary folder with a settable clock and a writer that fails on request,
// under one QApplication, for the page tests.
#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <memory>

#include "data/store.h"
#include "support/run_task.h"
#include "support/store_fixture.h"
#include "ui/widgets/control_accessible.h"
#include "ui/widgets/widget_clock.h"
#include "ui/widgets/widget_test_app.h"

// The texts a screen reader reads out on a widget tree, in layout order: every shown line of
// text, heading and button by its accessible name (hidden parts left out).
inline void collectSpokenTexts(const QWidget* w, QStringList& out) {
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child || child->isHidden() || child->isWindow()) continue;
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(child)) {
      const QAccessible::Role r = a->role();
      const QString name = a->text(QAccessible::Name);
      if ((r == QAccessible::StaticText || r == QAccessible::Heading || r == QAccessible::Button) &&
          !name.isEmpty())
        out << name;
    }
    collectSpokenTexts(child, out);
  }
}
inline QStringList spokenTexts(const QWidget* root) {
  installControlAccessibility();
  QStringList out;
  collectSpokenTexts(root, out);
  return out;
}
// The first of `texts` that starts with `prefix`, or "".
inline QString textStartingWith(const QStringList& texts, const QString& prefix) {
  for (const QString& t : texts)
    if (t.startsWith(prefix)) return t;
  return {};
}

class PagesTest : public ::testing::Test {
 protected:
  using TimePoint = std::chrono::system_clock::time_point;
  void SetUp() override {
    ensureWidgetApp();
    ASSERT_TRUE(_tmp.isValid());
    WidgetClock::setOverride([this] { return now; });
    store = openStore();
  }
  void TearDown() override { WidgetClock::setOverride({}); }

  std::unique_ptr<OdrixStore> openStore() {
    auto out = runTask(OdrixStore::open(
        _tmp.filePath("data"), {.clock = [this] { return now; }, .writer = writer.writer()}));
    if (out.error) std::rethrow_exception(out.error);
    return std::move(*out.value);
  }
  // Puts cm on the day `daysBack` UTC+8 days before now's, at noon UTC+8.
  void addDay(int daysBack, double cm) {
    store->ingest(cm, cm * 400 / 2.54, {.at = now - std::chrono::hours{24} * daysBack});
  }

  QTemporaryDir _tmp;
  FailingWriter writer;
  // 12:00 at UTC+8 on Wednesday 2024-05-15.
  TimePoint now = std::chrono::sys_days{std::chrono::year{2024} / 5 / 15} + std::chrono::hours{4};
  std::unique_ptr<OdrixStore> store;
};
