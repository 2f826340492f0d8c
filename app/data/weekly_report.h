// The weekly report computed from local records: the seven days ending at a date key
// against the seven before, the best day and two-hour slot, the streak, a quiet day and
// the split by device kind. The map has the same shape as the cloud service's weekly
// answer, so the weekly page reads either.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "data/json_fwd.h"

struct DayRecord;

// The record of a date key, or nullptr when the date has none.
using DayLookup = std::function<const DayRecord*(const std::string& date)>;
// The distance of a date key (its record's cm), 0 when the date has none.
using CmLookup = std::function<double(const std::string& date)>;

// Keys in order: "range", "prevRange", "totalCm", "prevTotalCm", "delta", "bestDay",
// "bestSlot", "streakDays", "activeDays", "lowDay", "platform". Only DayRecord.cm and
// DayRecord.byHour are read.
jsonio::Json computeWeeklyReport(const DayLookup& days, const std::string& endDate);
// The same with the distance asked apart: the totals, the streak and the quiet day read no
// more than that, so a long streak makes no record of its own per day. cm must answer what
// the record of days would hold.
jsonio::Json computeWeeklyReport(const DayLookup& days, const CmLookup& cm,
                                 const std::string& endDate);
jsonio::Json computeWeeklyReport(const std::map<std::string, DayRecord>& days,
                                 const std::string& endDate);
