// What the page benchmarks share: one offscreen application and a store holding ten years
// of days for two owners (unowned days and an account's, as a signed-in user who recorded
// before signing in has them), each with activity in a dozen hours.
#pragma once

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "data/store.h"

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

inline constexpr const char* kBenchAccount = "acc-0123456789";

// Opens a store in a folder of its own that lives as long as the program, with `years` of
// days ending today, filed under both owners; new activity goes to the account. With keys,
// every hour also counts presses of one letter and key statistics are on.
inline std::unique_ptr<OdrixStore> openTenYearStore(bool withKeys = false, int years = 10) {
  using namespace std::chrono;
  static QTemporaryDir dir;
  benchApp();
  auto s = QCoro::waitFor(OdrixStore::open(dir.path()));
  const auto now = system_clock::now();
  for (const char* owner : {"", kBenchAccount}) {
    s->config.dataOwnerId = owner;
    for (int back = years * 365; back >= 0; --back) {
      for (int h = 8; h < 20; ++h) {
        IngestExtras x;
        x.at = now - hours(24 * back) + hours(h - 12);
        x.clicks = 40;
        x.wheel = 12;
        if (withKeys) x.keys.add(std::string(1, char('A' + (back + h) % 26)), 30);
        s->ingest(60.0 + (back * 37 + h * 11) % 450, 2500, x);
      }
    }
  }
  if (withKeys) s->config.keyStatsEnabled = true;
  return s;
}
