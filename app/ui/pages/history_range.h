// The range choice of the hours and input statistics pages.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "data/store.h"

enum class HistoryRange { today, week, month, quarter, all };

// The options in selector order, with their selector labels ("今日", "7 天", …).
std::vector<std::pair<HistoryRange, QString>> historyRangeOptions();
// The words put in front of a heading word: "今日", "最近 7 天", …, "全部".
QString historyRangePhrase(HistoryRange range);
// The days of a range, oldest first, one per UTC+8 calendar day ending at today's key.
std::vector<OdrixStore::DayRef> daysForRange(const OdrixStore& store, HistoryRange range);
