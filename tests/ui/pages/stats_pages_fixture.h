// A store on a temporary folder with a clock the test sets, and helpers that record
// distance at a given hour of a UTC+8 calendar date, for the statistics pages' tests.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>
#include <chrono>
#include <memory>

#include "data/store.h"
#include "support/run_task.h"
#include "support/time_zone.h"
#include "ui/widgets/widget_clock.h"
#include "ui/widgets/widget_test_app.h"

class StatsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureWidgetApp();
    OdrixStore::Options options;
    options.clock = [this] { return _now; };
    auto opened = runTask(OdrixStore::open(_dir.path(), options));
    ASSERT_TRUE(opened.ok()) << opened.what();
    _store = std::move(*opened.value);
    WidgetClock::setOverride([this] { return _now; });
  }
  void TearDown() override { WidgetClock::setOverride({}); }

  // Records cm at hour h of the date y-m-d (UTC+8), with the given extras.
  void put(int y, int m, int d, int h, double cm, IngestExtras extras = {}) {
    extras.at = shanghai(y, m, d, h, 30);
    _store->ingest(cm, cm * 4, extras);
  }

  QTemporaryDir _dir;
  // Monday 17 March 2025, 10:00 at UTC+8.
  std::chrono::system_clock::time_point _now = shanghai(2025, 3, 17, 10);
  std::unique_ptr<OdrixStore> _store;
};
