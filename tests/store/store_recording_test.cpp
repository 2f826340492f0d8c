// Recording samples into day records and the statistics the pages read, with the clock
// and the time zone pinned by each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "core/format.h"
#include "store_test_support.h"
#include "support/config_door.h"

using namespace storetest;

namespace {

// Feeds samples and backup records into a store under a clock the tests set, then checks the filed
// records and the figures derived from them. A sample passes through ingest() into the record of
// its UTC+8 date and current data owner, while put() files a record directly through the backup
// import. Per-date figures sum the owners of a date, and "today" follows the fixture's clock, so
// moving now changes answers without touching a record. The last test recounts the kept statistics
// from the records after each step.
class StoreRecording : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    useFakeSecureLibrary();
    store = open();
    run(store->save());
  }

  // A stored record of cm for a date key, owner "" unless given.
  void put(const std::string& date, double cm, const std::string& owner = "") {
    store->importBackupRecords({DayRecord{.date = date, .cm = cm, .ownerId = owner}});
  }
  std::vector<std::string> keysOf(const std::vector<OdrixStore::DayRef>& list) {
    // The list's own order is kept, so callers can check the order as well as the dates.
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r->date);
    return out;
  }

  std::unique_ptr<OdrixStore> store;
};

// A sample is recorded when at least one amount is usable: positive movement, counts, clicks, key
// presses, screens or dwell time, or a wheel amount of either sign. A video distance alone is not
// enough, and NaN or infinity counts as nothing.
TEST_F(StoreRecording, SamplesWithNothingToRecordAreDropped) {
  struct Case {
    const char* what;
    double cm, counts;
    IngestExtras extras;
    bool recorded;
  };
  const std::vector<Case> cases = {
      {"all zero, a key with 0", 0, 0, {.keys = {{"A", 0}}}, false},
      {"negative movement", -1, -5, {}, false},
      {"only a video distance", 0, 0, {.videoCm = 3.0}, false},
      {"negative taps", 0, 0, {.screens = -1, .shorts = -2, .taps = -3}, false},
      {"only a negative wheel", 0, 0, {.wheel = -1.5}, true},
      {"only a click", 0, 0, {.clicks = 1}, true},
      {"only a key", 0, 0, {.keys = {{"A", 0}, {"B", 2}}}, true},
      {"only counts", 0, 3, {}, true},
      {"only a screen", 0, 0, {.screens = 1}, true},
      {"only dwell time", 0, 0, {.videoDwellS = 0.5}, true},
      {"not a number", NAN, INFINITY, {.videoDwellS = INFINITY, .wheel = NAN}, false},
  };
  for (const Case& c : cases) {
    // Running the set-up again gives an empty store, so each case sees just its own sample.
    SetUp();
    store->ingest(c.cm, c.counts, c.extras);
    EXPECT_EQ(store->dayBuckets().size(), c.recorded ? 1u : 0u) << c.what;
    // A dropped sample must also leave its month unmarked, or a save would write a file for
    // nothing.
    EXPECT_EQ(store->dirtyMonths().size(), c.recorded ? 1u : 0u) << c.what;
  }
  // Beside a real amount, an amount that is not a number leaves the totals as they were.
  store->ingest(NAN, 5.0, {.clicks = 1, .wheel = INFINITY});
  // The last table case filed nothing, so totals start at zero. The first sample adds 5 counts,
  // this one adds 2 cm, and neither bad partner value spoils the sums.
  store->ingest(2.0, NAN);
  EXPECT_EQ(store->today()->cm, 2.0);
  EXPECT_EQ(store->today()->counts, 5.0);
  EXPECT_EQ(store->today()->wheel, 0.0);
  EXPECT_EQ(store->today()->byHour[12], 2.0);
}

TEST_F(StoreRecording, ASampleAddsToTheLiveRecordOfItsDateAndHour) {
  // today() hands out the live record, so the later samples show up through this pointer without
  // another lookup.
  auto today = store->today();
  EXPECT_TRUE(store->dirtyMonths().empty());  // reading today marks nothing
  EXPECT_EQ(today->profileId, "p_default");
  store->ingest(2.5, 100,
                {.clicks = 3, .keys = {{"A", 2}, {"B", 0}}, .screens = -4, .wheel = -1.5});
  store->ingest(1.0, 40, {.keys = {{"C", 1}, {"A", 1}}, .taps = 2});
  EXPECT_EQ(store->today(), today);  // the same live object
  EXPECT_EQ(today->cm, 3.5);
  EXPECT_EQ(today->counts, 140);
  EXPECT_EQ(today->clicks, 3);
  EXPECT_EQ(today->wheel, -1.5);
  // The -4 is ignored instead of subtracted, unlike the wheel, whose negative amounts are kept.
  EXPECT_EQ(today->screens, 0);
  EXPECT_EQ(today->taps, 2);
  // A is 2 + 1 = 3, and B has no entry because a key with a count of 0 is skipped.
  EXPECT_EQ(today->keys, (KeyCounts{{"A", 3}, {"C", 1}}));
  EXPECT_EQ(today->byHour[12], 3.5);
  EXPECT_EQ(store->dirtyMonths(), std::vector<std::string>{"2024-05"});

  // A new data owner gets a record of its own beside the old one.
  fixtureConfig(*store).dataOwnerId = "acc1";
  fixtureConfig(*store).activeProfileId = "p2";
  // Records are told apart by date and owner, so this sample starts a second record stamped with
  // the profile active now. The per-date view below adds both: 3.5 + 1.0 = 4.5.
  store->ingest(1.0, 1);
  const auto records = store->recordsOf("2024-05-10");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1]->ownerId, "acc1");
  EXPECT_EQ(records[1]->profileId, "p2");
  EXPECT_EQ(store->days().find("2024-05-10")->get()->cm, 4.5);
}

// The date key comes from UTC+8 and the hour slot from the local zone, so the two can disagree. At
// 16:00 UTC on 1 May it is midnight at UTC+8: the key is 2024-05-02 but the slot is 16. One key
// can therefore hold hours from two local dates, as the last two New York rows show.
TEST_F(StoreRecording, DateKeysAreUtcPlus8AndHourSlotsLocalAcrossMidnight) {
  struct Case {
    const char* zone;
    int y;
    unsigned mo, d;
    int h, mi;
    const char* key;
    int slot;
  };
  const std::vector<Case> cases = {
      {"Asia/Shanghai", 2024, 5, 1, 23, 30, "2024-05-01", 23},
      {"Asia/Shanghai", 2024, 5, 2, 0, 10, "2024-05-02", 0},
      {"UTC", 2024, 5, 1, 15, 59, "2024-05-01", 15},
      {"UTC", 2024, 5, 1, 16, 0, "2024-05-02", 16},
      {"UTC", 2024, 5, 1, 20, 0, "2024-05-02", 20},
      {"UTC", 2024, 5, 1, 23, 59, "2024-05-02", 23},
      {"UTC", 2024, 5, 2, 0, 1, "2024-05-02", 0},
      {"America/New_York", 2024, 5, 1, 11, 30, "2024-05-01", 11},  // 23:30 at UTC+8
      {"America/New_York", 2024, 5, 1, 12, 30, "2024-05-02", 12},  // 00:30 at UTC+8
      {"America/New_York", 2024, 5, 1, 23, 59, "2024-05-02", 23},
      {"America/New_York", 2024, 5, 2, 0, 1, "2024-05-02", 0},
  };
  for (const Case& c : cases) {
    SetUp();
    ScopedTz tz(c.zone);
    // The zone must be set before this line, because localTime reads the wall-clock values in the
    // zone then in force.
    const auto at = localTime(c.y, c.mo, c.d, c.h, c.mi);
    store->ingest(1.0, 1.0, {.at = at});
    const auto records = store->recordsOf(c.key);
    // This stops the test before the lookups below index an empty list.
    ASSERT_EQ(records.size(), 1u) << c.zone << " " << c.h << ":" << c.mi;
    EXPECT_EQ(records[0]->byHour[size_t(c.slot)], 1.0) << c.zone << " " << c.h << ":" << c.mi;
    EXPECT_EQ(store->dirtyMonths(), std::vector<std::string>{std::string(c.key, 7)});
  }
}

TEST_F(StoreRecording, PerDateViewSumsOwnersAndKeepsSingleRecordsLive) {
  put("2024-05-01", 10.0);
  put("2024-05-01", 5.0, "acc1");
  put("2024-04-30", 2.0, "acc1");
  const auto view = store->days();
  EXPECT_EQ(view.keys(), (std::vector<std::string>{"2024-05-01", "2024-04-30"}));
  // With two owners on the date the view gives a summed record with an empty owner, and the filed
  // records stay separate. With one owner it gives the filed record itself, which the pointer
  // comparison below checks.
  const auto merged = *view.find("2024-05-01");
  EXPECT_EQ(merged->cm, 15.0);
  EXPECT_EQ(merged->ownerId, "");
  EXPECT_EQ(store->recordsOf("2024-05-01").size(), 2u);
  EXPECT_EQ(*view.find("2024-04-30"), store->recordsOf("2024-04-30")[0]);
  EXPECT_TRUE(store->recordsOf("2023-01-01").empty());
  EXPECT_EQ(store->totalCm(), 17.0);
  // This counts dates holding an unowned record, so 2024-05-01 counts and the account's 2024-04-30
  // does not.
  EXPECT_EQ(store->anonymousDayCount(), 1);
}

TEST_F(StoreRecording, BestDayRecordToBeatAndBeatFraction) {
  EXPECT_EQ(store->bestDay(), nullptr);
  store->ingest(6.0, 1.0);  // today, 2024-05-10
  EXPECT_EQ(store->bestDay()->date, "2024-05-10");
  // The record to beat leaves today out, unlike bestDay(), so with today alone there is none.
  EXPECT_EQ(store->recordToBeat(), nullptr);
  put("2024-05-03", 7.0);
  put("2024-05-02", 7.0);
  // A day without distance is not active, so it does not help reach the three other active days
  // that the fraction needs.
  put("2024-05-04", 0.0);
  EXPECT_EQ(store->recordToBeat()->date, "2024-05-02");  // equal distances: the earlier
  EXPECT_EQ(store->todayBeatFraction(), std::nullopt);   // two other active days
  put("2024-05-05", 1.0);
  put("2024-05-06", 5.0);
  // Today's 6 is above 1 and 5 but below the two days of 7, so it beats 2 of 4.
  EXPECT_EQ(store->todayBeatFraction(), 2.0 / 4.0);
  put("2024-05-06", 9.0);
  put("2024-05-03", 1.0, "x");  // 2024-05-03 now sums to 8
  EXPECT_EQ(store->recordToBeat()->date, "2024-05-06");
  // The other days are now 7, 8, 1 and 9, and today's 6 beats just the 1.
  EXPECT_EQ(store->todayBeatFraction(), 1.0 / 4.0);
}

TEST_F(StoreRecording, StreakCountsBackFromTodayOrYesterday) {
  EXPECT_EQ(store->streak(), 0);
  store->ingest(4.0, 1.0);  // today alone
  EXPECT_EQ(store->streak(), 1);
  // 999 removes every record, including today's, so the streak starts afresh.
  store->pruneOlderThan(999);
  put("2024-05-09", 5.0);
  put("2024-05-08", 3.0);
  EXPECT_EQ(store->streak(), 2);  // today has no distance yet
  store->today();                 // an empty record of today changes nothing
  EXPECT_EQ(store->streak(), 2);
  put("2024-05-06", 3.0);
  // 2024-05-07 is missing, so the count stops at 2024-05-08 and this older day does not join.
  EXPECT_EQ(store->streak(), 2);
  store->ingest(4.0, 1.0);
  EXPECT_EQ(store->streak(), 3);

  // In another zone the date keys still step one UTC+8 day at a time.
  ScopedTz tz("America/New_York");
  now = localTime(2024, 5, 10, 13);  // 01:00 on 2024-05-11 at UTC+8
  // Today is now 2024-05-11 and still empty, so counting starts at 2024-05-10 and finds the same
  // three days. The next sample makes it four.
  EXPECT_EQ(store->streak(), 3);
  store->ingest(1.0, 1.0);
  EXPECT_EQ(store->streak(), 4);
}

TEST_F(StoreRecording, LastDaysEndAtTodaysKeyOldestFirst) {
  EXPECT_TRUE(store->lastDays(0).empty());
  EXPECT_TRUE(store->lastDays(-3).empty());
  put("2024-05-09", 5.0);
  put("2024-05-09", 1.0, "acc");
  const auto three = store->lastDays(3);
  EXPECT_EQ(keysOf(three), (std::vector<std::string>{"2024-05-08", "2024-05-09", "2024-05-10"}));
  EXPECT_EQ(three[1]->cm, 6.0);
  EXPECT_EQ(three[0]->cm, 0.0);
  EXPECT_FALSE(store->dayBuckets().contains("2024-05-08"));  // empty entries are not filed
  // Across a month and year boundary.
  now = utcTime(2024, 1, 1, 4);
  EXPECT_EQ(keysOf(store->lastDays(2)), (std::vector<std::string>{"2023-12-31", "2024-01-01"}));

  // Outside UTC+8 the list still ends with today's key (local evening, next day at UTC+8).
  ScopedTz tz("America/New_York");
  now = localTime(2024, 5, 10, 20);
  EXPECT_EQ(keysOf(store->lastDays(2)), (std::vector<std::string>{"2024-05-10", "2024-05-11"}));
  // This guard sits inside the New York one. They are undone in reverse order at the end of the
  // test, so the zone from before both comes back.
  ScopedTz utc("UTC");
  now = utcTime(2024, 5, 10, 23, 59);
  EXPECT_EQ(keysOf(store->lastDays(1)), std::vector<std::string>{"2024-05-11"});
}

TEST_F(StoreRecording, DaysSinceFirstRecordRunsToTodayAtMost400) {
  EXPECT_TRUE(store->daysSinceFirstRecord().empty());
  // A first date after today (the clock was set back) gives no days; today's gives one.
  put("2024-05-12", 1.0);
  EXPECT_TRUE(store->daysSinceFirstRecord().empty());
  put("2024-05-10", 1.0);
  // The record on 2024-05-12 is still filed, but the list stops at today.
  EXPECT_EQ(keysOf(store->daysSinceFirstRecord()), std::vector<std::string>{"2024-05-10"});
  put("2024-04-30", 1.0);
  auto list = store->daysSinceFirstRecord();
  // Both ends count: one day in April and ten in May make 11.
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(list.front()->date, "2024-04-30");
  EXPECT_EQ(list.back()->date, "2024-05-10");
  put("2022-12-27", 1.0);  // 500 days back
  list = store->daysSinceFirstRecord();
  // The full span would be 501 days. The cap drops the oldest ones, so the list still ends today.
  ASSERT_EQ(list.size(), 400u);
  EXPECT_EQ(list.back()->date, "2024-05-10");
  ScopedTz tz("America/New_York");
  now = localTime(2024, 5, 10, 20);  // 2024-05-11 at UTC+8
  // This removes the 2022 record, so the list starts at 2024-04-30 again and, with today now
  // 2024-05-11, has 12 days.
  store->pruneOlderThan(300);
  list = store->daysSinceFirstRecord();
  EXPECT_EQ(list.size(), 12u);
  EXPECT_EQ(list.back()->date, "2024-05-11");
}

TEST_F(StoreRecording, HourSumsAndProfileGetters) {
  std::vector<OdrixStore::DayRef> records;
  for (int i = 0; i < 2; ++i) {
    auto r = std::make_shared<DayRecord>();
    r->byHour[0] = 1.5;
    r->byHour[23] = double(i);
    records.push_back(r);
  }
  const auto sums = OdrixStore::aggregateByHour(records);
  // Each slot is summed across the records: 1.5 + 1.5 = 3 for hour 0, and 0 + 1 = 1 for hour 23.
  EXPECT_EQ(sums[0], 3.0);
  EXPECT_EQ(sums[23], 1.0);
  EXPECT_EQ(sums[5], 0.0);

  store->profiles.push_back(
      Profile{.id = "phone", .cpiX = 1200, .cpiY = 900, .kind = "phone", .screenLengthCm = 14.5});
  fixtureConfig(*store).activeProfileId = "phone";
  EXPECT_EQ(store->sensitivityX(), 1200);
  EXPECT_EQ(store->sensitivityY(), 900);
  EXPECT_EQ(store->phoneScreenLengthCm(), 14.5);
  fixtureConfig(*store).activeProfileId = "p_default";
  EXPECT_EQ(store->phoneScreenLengthCm(), std::nullopt);
  // An id that matches no profile gives a null profile, and both sensitivities fall back to 800.
  fixtureConfig(*store).activeProfileId = "nobody";
  EXPECT_EQ(store->activeProfile(), nullptr);
  EXPECT_EQ(store->sensitivityX(), 800.0);
  EXPECT_EQ(store->sensitivityY(), 800.0);
}

// The statistics are kept between calls; after every kind of change they must equal what
// a fresh count over the filed records gives.
// Every answer the store keeps between calls, against the same answer worked out afresh
// from the records, after each kind of change: the kept statistics move on by themselves
// when the day turns and are made afresh for anything else.
TEST_F(StoreRecording, KeptStatisticsFollowEveryChange) {
  const auto check = [&](const std::string& step) {
    // The step name is attached to each failure below, which would otherwise not tell which change
    // broke the figures.
    SCOPED_TRACE(step);
    const std::string today = dateKey(now);
    // The map is sorted by date. That makes the first entry the earliest date and, with the strict
    // comparisons below, lets the earlier of two equal days win.
    std::map<std::string, double> cms;
    for (const auto& [date, owners] : store->dayBuckets()) {
      for (const auto& r : owners) cms[date] += r->cm;
    }
    double total = 0, max = 0;
    int active = 0;
    std::vector<double> pastActive;
    std::optional<std::pair<double, std::string>> beat, best;
    for (const auto& [date, cm] : cms) {
      total += cm;
      if (!(cm > 0)) continue;
      ++active;
      max = std::max(max, cm);
      if (!best || cm > best->first) best = {cm, date};
      // Every date other than today counts here, including one ahead of a clock that was set back.
      if (date == today) continue;
      pastActive.push_back(cm);
      if (!beat || cm > beat->first) beat = {cm, date};
    }
    int streak = 0;
    auto day = *dayOfDateKey(today);
    // A today without distance does not break the streak; counting then starts at yesterday. The
    // lookup may add a zero entry, which comes after the totals are summed and is removed below.
    if (!(cms[today] > 0)) day -= days{1};
    // contains() is asked first so that the lookup adds no entry for a missing day.
    while (cms.contains(dateKeyOfDay(day)) && cms[dateKeyOfDay(day)] > 0) {
      ++streak;
      day -= days{1};
    }
    std::optional<double> fraction;
    if (pastActive.size() >= 3) {
      const auto below = std::count_if(pastActive.begin(), pastActive.end(),
                                       [&](double cm) { return cm < cms[today]; });
      fraction = double(below) / double(pastActive.size());
    }
    cms.erase(today);  // made by the lookup above when today has no records
    // Today returns to the map just when the store has an entry for it, even one of zero distance,
    // so the map holds the same dates as the view checked below.
    if (store->dayBuckets().find(today)) cms[today] = store->dayCm(today);

    // Kept and fresh totals may add the same numbers in a different order, so a tiny rounding
    // difference is allowed.
    EXPECT_NEAR(store->totalCm(), total, 1e-9);
    EXPECT_EQ(store->streak(), streak);
    const auto toBeat = store->recordToBeat();
    EXPECT_EQ(toBeat ? std::optional(toBeat->date) : std::nullopt,
              beat ? std::optional(beat->second) : std::nullopt);
    const auto bestDay = store->bestDay();
    EXPECT_EQ(bestDay ? std::optional(bestDay->date) : std::nullopt,
              best ? std::optional(best->second) : std::nullopt);
    EXPECT_EQ(store->todayBeatFraction(), fraction);
    EXPECT_EQ(store->activeDayCount(), active);
    EXPECT_EQ(store->maxDayCm(), max);
    EXPECT_EQ(store->dayCount(), store->dayBuckets().size());
    const auto since = store->daysSinceFirstRecord();
    if (!cms.empty() && cms.begin()->first <= today) {
      ASSERT_FALSE(since.empty());
      const auto first = *dayOfDateKey(cms.begin()->first);
      const auto span = (*dayOfDateKey(today) - first).count();
      // A span of 399 makes 400 days and still starts at the first date. From a span of 400 the
      // cap applies and the list starts 399 days before today.
      EXPECT_EQ(since.front()->date,
                span < 400 ? cms.begin()->first : dateKeyOfDay(*dayOfDateKey(today) - days{399}));
    }
    const auto& view = store->days();
    ASSERT_EQ(view.size(), store->dayBuckets().size());
    for (const auto& [date, record] : view) {
      EXPECT_NEAR(record->cm, cms[date], 1e-9) << date;
      EXPECT_EQ(store->dayCm(date), record->cm) << date;
    }
    EXPECT_EQ(view.keys(), store->dayBuckets().keys());
  };
  put("2024-05-08", 5.0);
  put("2024-05-09", 3.0);
  put("2024-05-09", 1.0, "acc");
  check("filed");
  store->ingest(2.0, 1.0);
  check("today recorded");
  store->ingest(9.0, 1.0, {.at = now - hours{24}});
  check("a sample for yesterday");
  // The write happens through the live record after recordFor() has returned, with no later call
  // to announce it, and the kept answers must still follow. It also cuts the streak at 2024-05-08.
  store->recordFor(now - hours{48})->cm = 0;
  check("a past record changed in place");
  // This becomes the best day and the record to beat, but the streak stays as it was because the
  // zero day lies between.
  put("2024-05-07", 20.0);
  check("an import before the streak");
  fixtureConfig(*store).dataOwnerId = "acc";
  store->ingest(1.0, 1.0);
  check("today under a second owner");
  store->claimAnonymousDays("acc");
  check("a claim");
  // No record changes here; today's distance simply becomes part of the past, and the new today is
  // empty.
  now += hours{24};
  check("the day turned");
  store->ingest(30.0, 1.0);
  check("the new day recorded");
  // Day after day with a sample each: the kept statistics move on by one day each time,
  // today's distance joining the past (a record beaten, a day without distance).
  for (int d = 0; d < 6; ++d) {
    now += hours{24};
    check("day " + std::to_string(d) + " turned");
    // The click gets a record filed even on days 0 and 2, which have no distance. Day 3 brings 30
    // and ties with 2024-05-11, where the earlier date must win, and days 4 and 5 each set a new
    // record.
    store->ingest(d == 2 ? 0.0 : 10.0 * d, 1.0, {.clicks = 1});
    check("day " + std::to_string(d) + " recorded");
  }
  // Today is now 2024-05-20 and the day before has no record, so the streak falls to 0 until the
  // next sample.
  now += hours{24 * 3};
  check("three days later");
  store->ingest(4.0, 1.0);
  check("after a gap");
  // The record of 2024-05-20 now lies ahead of today. It still counts in the totals but cannot
  // belong to the streak.
  now -= hours{24};
  check("the clock set back a day");
  store->ingest(1.0, 1.0);
  check("a sample on the day set back to");
  put(dateKey(now + hours{48}), 50.0);
  check("a restored date ahead of the clock");
  // The restored 2024-05-21 becomes today, so its 50 leaves the past days and the streak covers
  // three dates.
  now += hours{48};
  check("the day turned onto it");
  store->importBackupRecords({DayRecord{.date = "2024-05-09", .cm = 500.0, .ownerId = "acc"}});
  check("a restore of a bigger day");
  fixtureConfig(*store).dataOwnerId = "";
  store->ingest(3.0, 1.0);
  check("signed out");
  fixtureConfig(*store).dataOwnerId = "acc";
  // Today again holds two records, 53 unowned and 3 for "acc", which every per-date figure must
  // add to 56.
  store->ingest(3.0, 1.0);
  check("signed in again");
  // Two days stay, 2024-05-20 and 2024-05-21. The best day of 500 is removed, so the maximum has
  // to drop as well.
  store->pruneOlderThan(2);
  check("old days removed");
}

}  // namespace
