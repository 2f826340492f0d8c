/*
 * Builds the JSON weekly report for the seven days ending at a date, set against the seven before.
 * The end date becomes local midnight, and the date keys of both weeks come from stepping back
 * from it. Totals, streak and quiet day ask the distance lookup, while best day, active days and
 * best slot read whole records. The other overloads wrap their input as lookups and pass it on.
 */
#include "data/weekly_report.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "core/date_time.h"
#include "core/format.h"
#include "data/json.h"
#include "data/models.h"

using Json = jsonio::Json;

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// Local midnight of a YYYY-MM-DD text as milliseconds since the epoch; month and day
// values out of range carry over as calendar arithmetic does (2024-13-01 is 2025-01-01).
std::optional<qint64> _parseDay(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int fields[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < lengths[f]; ++i) {
      const char c = text[size_t(starts[f] + i)];
      if (c < '0' || c > '9') return std::nullopt;
      fields[f] = fields[f] * 10 + (c - '0');
    }
  }
  // Starting from 1 January and adding makes 2024-02-30 1 February plus 29 days, so 2024-03-01.
  // QDate has no year 0, so 0000 stays invalid and is refused below.
  const QDate date = QDate(fields[0], 1, 1).addMonths(fields[1] - 1).addDays(fields[2] - 1);
  if (!date.isValid()) return std::nullopt;
  const QDateTime midnight(date, QTime(0, 0), Qt::LocalTime);
  return midnight.toMSecsSinceEpoch();
}

// The date key of the local date of an instant, year padded to four digits. The C
// library's conversion, not QDateTime's: the streak takes one key per day back, and a
// QDateTime in local time reads the zone again on every conversion.
std::string _key(qint64 msSinceEpoch) {
  const std::tm tm = localCalendar(std::chrono::system_clock::time_point(
      std::chrono::floor<std::chrono::seconds>(std::chrono::milliseconds(msSinceEpoch))));
  return dateKeyOf(tm.tm_year + 1900, unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday));
}

double _round2(double x) { return std::round(x * 100) / 100; }

bool _active(const CmLookup& cmOf, const std::string& key) { return cmOf(key) > 0; }

Json range(const std::string& from, const std::string& to) {
  return Json{{"from", from}, {"to", to}};
}

// The change is a whole percent, and -9 to 9 counts as level. 150 after 120 gives 30 / 120, so 25
// and "up"; 60 after 80 gives -25 and "down", printed without the sign. A previous total of 0 is
// handled first because it cannot be divided by.
Json _deltaText(double total, double previous) {
  if (!(previous > 0)) {
    if (total > 0) return Json{{"text", "上周没有记录，这是新的开始"}, {"dir", "new"}};
    return Json{{"text", ""}, {"dir", "flat"}};
  }
  const auto p = static_cast<long long>(std::round((total - previous) / previous * 100));
  if (p >= 10) return Json{{"text", "比上期多 " + std::to_string(p) + "%"}, {"dir", "up"}};
  if (p > -10) return Json{{"text", "与上期基本持平"}, {"dir", "flat"}};
  return Json{{"text", "比上期少 " + std::to_string(-p) + "%"}, {"dir", "down"}};
}

Json platform(double pc) { return Json{{"pc", pc}, {"phone", 0.0}, {"unknown", 0.0}}; }

// Holds the same keys as a full report, so a reader finds the same shape when the end date cannot
// be parsed.
Json _emptyReport(const std::string& endDate) {
  Json r = Json::object();
  r["range"] = range(endDate, endDate);
  r["prevRange"] = range(endDate, endDate);
  r["totalCm"] = 0.0;
  r["prevTotalCm"] = 0.0;
  r["delta"] = Json{{"text", ""}, {"dir", "flat"}};
  r["bestDay"] = nullptr;
  r["bestSlot"] = nullptr;
  r["streakDays"] = 0;
  r["activeDays"] = 0;
  r["lowDay"] = nullptr;
  r["platform"] = platform(0.0);
  return r;
}

}  // namespace

Json computeWeeklyReport(const DayLookup& days, const std::string& endDate) {
  return computeWeeklyReport(
      days,
      [&days](const std::string& key) {
        const DayRecord* r = days(key);
        return r ? r->cm : 0.0;
      },
      endDate);
}

Json computeWeeklyReport(const DayLookup& days, const CmLookup& cmOf, const std::string& endDate) {
  const std::optional<qint64> parsed = _parseDay(endDate);
  if (!parsed) return _emptyReport(endDate);
  const qint64 d = *parsed;

  // Exactly 24-hour steps back from local midnight, each taking its local date. Across a
  // clock change two steps can give one date; a week keeps each date once.
  auto weekFrom = [&](int first) {
    std::vector<std::string> week;
    for (int i = first; i < first + 7; ++i) {
      const std::string k = _key(d - i * kDayMs);
      if (std::find(week.begin(), week.end(), k) == week.end()) week.push_back(k);
    }
    return week;
  };
  const std::vector<std::string> week = weekFrom(0);
  const std::vector<std::string> prevWeek = weekFrom(7);

  double sum = 0, prevSum = 0;
  for (const auto& k : week) sum += cmOf(k);
  for (const auto& k : prevWeek) prevSum += cmOf(k);
  // Only the reported totals are rounded; sum stays unrounded for the quiet-day threshold.
  const double totalCm = _round2(sum);
  const double prevTotalCm = _round2(prevSum);

  Json bestDay = nullptr;
  int activeDays = 0;
  std::array<double, DayRecord::kHours> hours{};
  for (const auto& k : week) {
    const DayRecord* r = days(k);
    if (!r) continue;
    // Hours are added before the distance check, so a record whose cm is 0 still feeds the best
    // slot without counting as an active day.
    for (size_t h = 0; h < DayRecord::kHours; ++h) hours[h] += r->byHour[h];
    if (!(r->cm > 0)) continue;
    ++activeDays;
    if (bestDay.is_null() || r->cm > bestDay["cm"].get<double>())
      bestDay = Json{{"date", k}, {"cm", _round2(r->cm)}};
  }

  Json bestSlot = nullptr;
  for (int k = 0; k < 12; ++k) {
    // Slots start at even hours: k = 4 adds hours 8 and 9 and reports start 8, end 10.
    const double e = hours[size_t(2 * k)] + hours[size_t(2 * k + 1)];
    if (e > 0 && (bestSlot.is_null() || e > bestSlot["cm"].get<double>()))
      bestSlot = Json{{"start", 2 * k}, {"end", 2 * k + 2}, {"cm", _round2(e)}};
  }

  int streakDays = 0;
  // An end date without distance does not break the streak; counting then starts one day earlier.
  // The first inactive day ends it, so two empty days at the end give 0.
  for (qint64 t = _active(cmOf, endDate) ? d : d - kDayMs; _active(cmOf, _key(t)); t -= kDayMs)
    ++streakDays;

  Json lowDay = nullptr;
  if (activeDays >= 3 && totalCm > 0) {
    // Distances of 100, 100 and 10 have a mean of 70 and a threshold of 21, so the day with 10 is
    // quiet.
    const double threshold = 0.3 * (sum / activeDays);
    std::string lowKey;
    for (const auto& k : week) {
      const double cm = cmOf(k);
      // Keys are zero-padded, so text order is date order and the latest quiet day wins.
      if (cm > 0 && cm < threshold && (lowKey.empty() || k > lowKey)) {
        lowKey = k;
        lowDay = Json{{"date", k}, {"cm", _round2(cm)}};
      }
    }
  }

  Json r = Json::object();
  r["range"] = range(_key(d - 6 * kDayMs), endDate);
  r["prevRange"] = range(_key(d - 13 * kDayMs), _key(d - 7 * kDayMs));
  r["totalCm"] = totalCm;
  r["prevTotalCm"] = prevTotalCm;
  r["delta"] = _deltaText(totalCm, prevTotalCm);
  r["bestDay"] = bestDay;
  r["bestSlot"] = bestSlot;
  r["streakDays"] = streakDays;
  r["activeDays"] = activeDays;
  r["lowDay"] = lowDay;
  r["platform"] = platform(_round2(totalCm));
  return r;
}

Json computeWeeklyReport(const std::map<std::string, DayRecord>& days, const std::string& endDate) {
  return computeWeeklyReport(
      [&days](const std::string& key) -> const DayRecord* {
        // The lookup hands out a pointer to the map's own entry, so the map must stay unchanged
        // until the report is done.
        const auto it = days.find(key);
        return it == days.end() ? nullptr : &it->second;
      },
      endDate);
}
