// What the page benchmarks share: one offscreen application and a store opened on the
// shared ten-year, two-owner data folder (bench/fixture/bench_data.h).
#pragma once

#include <QApplication>
#include <memory>

#include "data/store.h"
#include "fixture/bench_data.h"
#include "support/config_door.h"
#include "support/run_task.h"

inline QApplication* benchApp() {
  static QApplication* a = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "nimbrel_bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return a;
}

inline constexpr const char* kBenchAccount = benchdata::kAccount;

// Opens a store on a copy of its own of the folder with `years` of days ending today for
// both owners; new activity goes to the account. With keys, every record counts 30 key
// labels and key statistics are on.
inline std::unique_ptr<OdrixStore> openTenYearStore(bool withKeys = false, int years = 10) {
  benchApp();
  const QString folder = benchdata::benchFolderCopy({.years = years, .keys = withKeys});
  auto opened = runTask(OdrixStore::open(folder));
  if (opened.error) qFatal("%s", opened.what().c_str());
  std::unique_ptr<OdrixStore> s = std::move(*opened.value);
  fixtureConfig(*s).dataOwnerId = kBenchAccount;
  if (withKeys) fixtureConfig(*s).keyStatsEnabled = true;
  return s;
}
