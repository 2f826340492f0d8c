/*
 * Turns a range choice into its selector label, its heading phrase and its list of days. The
 * functions keep no state, and a new enum value needs a case in both switches and an entry in the
 * options.
 */
#include "ui/pages/history_range.h"

std::vector<std::pair<HistoryRange, QString>> historyRangeOptions() {
  return {{HistoryRange::today, QStringLiteral("今日")},
          {HistoryRange::week, QStringLiteral("7 天")},
          {HistoryRange::month, QStringLiteral("30 天")},
          {HistoryRange::quarter, QStringLiteral("90 天")},
          {HistoryRange::all, QStringLiteral("全部")}};
}

// Differs from the selector labels only for the counted ranges, which gain "最近"; today and all
// read the same in both.
QString historyRangePhrase(HistoryRange range) {
  switch (range) {
    case HistoryRange::today:
      return QStringLiteral("今日");
    case HistoryRange::week:
      return QStringLiteral("最近 7 天");
    case HistoryRange::month:
      return QStringLiteral("最近 30 天");
    case HistoryRange::quarter:
      return QStringLiteral("最近 90 天");
    case HistoryRange::all:
      return QStringLiteral("全部");
  }
  return {};
}

std::vector<OdrixStore::DayRef> daysForRange(const OdrixStore& store, HistoryRange range) {
  // The store steps by date key, so every page agrees with it in any time zone.
  switch (range) {
    case HistoryRange::today:
      return store.lastDays(1);
    case HistoryRange::week:
      return store.lastDays(7);
    case HistoryRange::month:
      return store.lastDays(30);
    case HistoryRange::quarter:
      return store.lastDays(90);
    case HistoryRange::all:
      // The one range without a fixed length: it grows with the store's history.
      return store.daysSinceFirstRecord();
  }
  return {};
}
