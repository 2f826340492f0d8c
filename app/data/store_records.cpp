/*
 * Adds movement to the day records and answers questions about them. A date's bucket in
 * _dayBuckets holds one record per owner, and readers mostly see them merged through _viewOf. Two
 * caches spare repeated work: _past sums up every date but today, to which the getters add today's
 * live figures, and _view with _mergedViews holds the merged days. Whoever changes a record has to
 * call _changed or _changedAll, or the caches go stale. Const getters fill these caches too, so
 * they must not run on two threads at once.
 */
#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/date_time.h"
#include "core/format.h"
#include "data/month_file.h"
#include "data/owner.h"
#include "data/saturating.h"
#include "data/store.h"
#include "data/store_parts.h"

using namespace std::chrono;
using store_parts::findOwner;

namespace {

// The clamp keeps the result usable as an index into byHour. This is the local hour, while date
// keys follow UTC+8 days.
int localHourOf(system_clock::time_point t) {
  const std::tm tm = localCalendar(t);
  return std::clamp(tm.tm_hour, 0, 23);
}

}  // namespace

// ---- recording ----

void OdrixStore::ingest(double cm, double counts, const IngestExtras& extras) {
  // A NaN or infinite amount would stay in the record for good (and be written as null,
  // which reads back as 0, losing the day): it counts as nothing.
  const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  cm = finite(cm);
  counts = finite(counts);
  IngestExtras x = extras;
  x.wheel = finite(x.wheel);
  x.videoCm = finite(x.videoCm);
  x.videoDwellS = finite(x.videoDwellS);
  bool anyKey = false;
  for (const auto& [label, n] : x.keys) {
    if (n > 0) anyKey = true;
  }
  // An empty tick returns before recordFor, so it neither creates a record for the date nor marks
  // its month. The wheel is compared with 0 because it may turn either way.
  if (!(counts > 0) && !(cm > 0) && x.wheel == 0 && x.clicks == 0 && x.screens < 1 && x.taps < 1 &&
      x.shorts < 1 && !(x.videoDwellS > 0) && !anyKey) {
    return;
  }
  // One moment decides both the date and the hour, so a tick at midnight can't be split between
  // two days.
  const TimePoint at = x.at ? *x.at : now();
  DayRef record = recordFor(at);
  record->counts += counts;
  record->cm += cm;
  record->wheel += x.wheel;
  record->clicks = saturatingAdd(record->clicks, x.clicks);
  record->videoCm += x.videoCm;
  record->videoDwellS += x.videoDwellS;
  if (x.screens > 0) record->screens = saturatingAdd(record->screens, x.screens);
  if (x.taps > 0) record->taps = saturatingAdd(record->taps, x.taps);
  if (x.shorts > 0) record->shorts = saturatingAdd(record->shorts, x.shorts);
  for (const auto& [label, n] : x.keys) {
    if (n > 0) record->keys.add(label, n);
  }
  record->byHour[size_t(localHourOf(at))] += cm;
  // The first profile that recorded on the date stays; a later switch of profile doesn't relabel
  // the day.
  if (record->profileId.empty()) record->profileId = config.activeProfileId;
  _markMonth(_monthOfDateKey(record->date));
}

// Finds or creates the current owner's record for the date of that time. Change it through the
// handle before the caches are read again: a merged view is a copy and won't follow. With an empty
// dataOwnerId the new record is unowned, the kind claimAnonymousDays takes.
OdrixStore::DayRef OdrixStore::recordFor(TimePoint time) {
  const std::string key = dateKey(time);
  _changed(key);  // the caller may change the record through the handle
  // The bucket may be created only after _changed has run: _movePastTo gives up when the new today
  // already has one, and the statistics would be made afresh.
  OwnerRecords& owners = _dayBuckets[key];
  if (DayRef r = findOwner(owners, config.dataOwnerId)) return r;
  auto r = std::make_shared<DayRecord>(
      DayRecord{.date = key, .profileId = config.activeProfileId, .ownerId = config.dataOwnerId});
  owners.push_back(r);
  return r;
}

// ---- statistics ----

const OdrixStore::OwnerRecords* OdrixStore::_bucket(std::string_view date) const {
  return _dayBuckets.find(date);
}

// Walks back from the day before dateKey and stops at the first date without records or distance.
// With the 10th to the 12th active, the 13th gives 3. A key that is no date gives 0.
int OdrixStore::_activeDaysBefore(const std::string& dateKey) const {
  int n = 0;
  if (const auto day = dayOfDateKey(dateKey)) {
    for (sys_days d = *day - std::chrono::days{1};; d -= std::chrono::days{1}) {
      const OwnerRecords* owners = _bucket(dateKeyOfDay(d));
      if (!owners || !(dateCm(*owners) > 0)) break;
      ++n;
    }
  }
  return n;
}

// Files the old today among the past dates instead of going through them all: a past total of 100
// cm and 20 cm on the old today make 120. Needs _past to be set, and leaves it untouched when it
// returns false.
bool OdrixStore::_movePastTo(const std::string& todayKey) const {
  PastStats& p = *_past;
  // The new today leaves the past: when it holds records already (a clock set back, a
  // restored date ahead of the clock) its part is not known apart; made afresh.
  if (_bucket(todayKey)) return false;
  const std::string before = p.todayKey;
  const OwnerRecords* joining = _bucket(before);
  const double cm = joining ? dateCm(*joining) : 0.0;
  if (joining) {
    p.totalCm += cm;
    if (!p.firstDate || before < *p.firstDate) p.firstDate = before;
    if (cm > 0) {
      // Keeps the list ascending, which the search in todayBeatFraction and the last element in
      // maxDayCm rely on.
      p.activeCms.insert(std::upper_bound(p.activeCms.begin(), p.activeCms.end(), cm), cm);
      // On a tie the earlier date wins, as in _pastStats and bestDay, so the answer is the same
      // whether the statistics moved on or were made afresh.
      if (!p.bestDate || cm > p.bestCm || (cm == p.bestCm && before < *p.bestDate)) {
        p.bestDate = before;
        p.bestCm = cm;
      }
    }
  }
  const auto from = dayOfDateKey(before), to = dayOfDateKey(todayKey);
  // Only a step to the very next day can extend the count: 4 becomes 5 if the old today was
  // active, otherwise 0. After any other jump the days are walked again.
  if (from && to && *to == *from + std::chrono::days{1}) {
    p.streakBefore = cm > 0 ? p.streakBefore + 1 : 0;
  } else {
    p.streakBefore = _activeDaysBefore(todayKey);
  }
  p.todayKey = todayKey;
  return true;
}

// Tries the cheapest way first: the kept statistics, then moving them on, then a pass over all
// dates. The reference lasts only until _past is replaced or reset, so don't hold it across a
// change.
const OdrixStore::PastStats& OdrixStore::_pastStats(const std::string& todayKey) const {
  if (_past && _past->todayKey == todayKey) return *_past;
  if (_past && _movePastTo(todayKey)) return *_past;
  auto p = std::make_unique<PastStats>();
  p->todayKey = todayKey;
  p->activeCms.reserve(_dayBuckets.size());
  for (const auto& [date, owners] : _dayBuckets) {
    if (date == todayKey) continue;
    const double cm = dateCm(owners);
    p->totalCm += cm;
    if (!p->firstDate || date < *p->firstDate) p->firstDate = date;
    if (!(cm > 0)) continue;
    p->activeCms.push_back(cm);
    if (!p->bestDate || cm > p->bestCm || (cm == p->bestCm && date < *p->bestDate)) {
      p->bestDate = date;
      p->bestCm = cm;
    }
  }
  std::sort(p->activeCms.begin(), p->activeCms.end());
  p->streakBefore = _activeDaysBefore(todayKey);
  _past = std::move(p);
  return *_past;
}

void OdrixStore::_changed(std::string_view date) {
  // A change to another date than the statistics' today makes them afresh, unless the
  // day has turned and the date is the new today: then they move on by one day.
  if (_past && _past->todayKey != date &&
      !(date == dateKey(now()) && _movePastTo(std::string(date)))) {
    _past.reset();
  }
  if (!_mergedViews.empty()) {
    if (const auto it = _mergedViews.find(std::string(date)); it != _mergedViews.end()) {
      _mergedViews.erase(it);
    }
  }
  // Repeated ticks on one date note it once. Only the last entry is compared, so alternating dates
  // can be listed twice; days() then just puts the same view again.
  if (!_view || (!_viewStale.empty() && _viewStale.back() == date)) return;
  // Many dates changed since the view was last asked for: making it afresh is cheaper.
  if (_viewStale.size() >= 64) {
    _view.reset();
    _viewStale.clear();
    return;
  }
  _viewStale.emplace_back(date);
}

// Needed whenever a date is removed: patching in days() only puts dates and would leave the
// removed one in the view, and bestDay looks up the kept best date without checking that it is
// still there.
void OdrixStore::_changedAll() {
  _past.reset();
  _mergedViews.clear();
  _view.reset();
  _viewStale.clear();
}

// With one owner this is the stored record itself, so writing to it would change the store; with
// several it is a merged copy kept until _changed drops it. Treat both as read-only.
OdrixStore::DayRef OdrixStore::_viewOf(const std::string& date, const OwnerRecords& records) const {
  if (records.size() == 1) return records.front();
  if (const auto it = _mergedViews.find(date); it != _mergedViews.end()) return it->second;
  std::vector<const DayRecord*> parts;
  parts.reserve(records.size());
  for (const auto& r : records) parts.push_back(r.get());
  auto merged = std::make_shared<DayRecord>(DayRecord::merged(date, parts));
  _mergedViews.emplace(date, merged);
  return merged;
}

const OrderedMap<OdrixStore::DayRef>& OdrixStore::days() const {
  if (!_view) {
    _viewStale.clear();
    _view.emplace();
    _view->reserve(_dayBuckets.size());
    for (const auto& [date, owners] : _dayBuckets) _view->put(date, _viewOf(date, owners));
    return *_view;
  }
  // New dates are appended to both maps, so patching keeps the filing order.
  for (const std::string& date : _viewStale) {
    if (const OwnerRecords* owners = _bucket(date)) _view->put(date, _viewOf(date, *owners));
  }
  _viewStale.clear();
  return *_view;
}

double OdrixStore::dateCm(const OwnerRecords& records) {
  if (records.size() == 1) return records.front()->cm;
  double sum = 0.0;  // the order the merged record adds them in
  for (const auto& r : records) sum += r->cm;
  return sum;
}

OdrixStore::DayRef OdrixStore::todayView() {
  const DayRef own = today();
  // The date comes from the record, not from a second look at the clock, so both steps mean the
  // same day.
  const OwnerRecords* owners = _bucket(own->date);
  return owners ? _viewOf(own->date, *owners) : own;
}

OdrixStore::DayRef OdrixStore::dayView(std::string_view date) const {
  const OwnerRecords* owners = _bucket(date);
  return owners ? _viewOf(std::string(date), *owners) : nullptr;
}

std::vector<OdrixStore::DayRef> OdrixStore::recordsOf(std::string_view date) const {
  if (const OwnerRecords* owners = _bucket(date)) return *owners;
  return {};
}

double OdrixStore::totalCm() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  const OwnerRecords* todays = _bucket(todayKey);
  return todays ? past.totalCm + dateCm(*todays) : past.totalCm;
}

OdrixStore::DayRef OdrixStore::bestDay() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  const OwnerRecords* todays = _bucket(todayKey);
  const double todayCm = todays ? dateCm(*todays) : 0.0;
  if (todayCm > 0 && (!past.bestDate || todayCm > past.bestCm ||
                      (todayCm == past.bestCm && todayKey < *past.bestDate))) {
    // todays can't be null here, as todayCm is above 0 only when the bucket exists.
    return _viewOf(todayKey, *todays);
  }
  return past.bestDate ? _viewOf(*past.bestDate, *_bucket(*past.bestDate)) : nullptr;
}

OdrixStore::DayRef OdrixStore::recordToBeat() const {
  const PastStats& past = _pastStats(dateKey(now()));
  return past.bestDate ? _viewOf(*past.bestDate, *_bucket(*past.bestDate)) : nullptr;
}

// The share of other active dates that today has passed; none with fewer than three of them. For
// 10, 20, 30 and 40 cm and 30 today it is 2 of 4, so 0.5: an equal day isn't passed.
std::optional<double> OdrixStore::todayBeatFraction() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  const OwnerRecords* todays = _bucket(todayKey);
  const double todayCm = todays ? dateCm(*todays) : 0.0;
  const size_t n = past.activeCms.size();
  if (n < 3) return std::nullopt;
  const auto below = std::lower_bound(past.activeCms.begin(), past.activeCms.end(), todayCm) -
                     past.activeCms.begin();
  return double(below) / double(n);
}

// A today without distance yet doesn't break the streak: 5 stays 5, and turns 6 with the first
// movement.
int OdrixStore::streak() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  const OwnerRecords* todays = _bucket(todayKey);
  return past.streakBefore + (todays && dateCm(*todays) > 0 ? 1 : 0);
}

std::vector<OdrixStore::DayRef> OdrixStore::lastDays(int n) const {
  if (n <= 0) return {};
  // Ends at today's key in every zone, one UTC+8 calendar day per step.
  const sys_days today = keyDayOf(now());
  return dayRange(today - std::chrono::days{n - 1}, today);
}

// Both ends are included, with one entry per day. Days without records get a blank one that is not
// in the store, so the result has no gaps and no null handles.
std::vector<OdrixStore::DayRef> OdrixStore::dayRange(sys_days first, sys_days last) const {
  std::vector<DayRef> out;
  if (last < first) return out;
  out.reserve(size_t((last - first).count()) + 1);
  for (sys_days day = first; day <= last; day += std::chrono::days{1}) {
    std::string key = dateKeyOfDay(day);
    if (const OwnerRecords* owners = _bucket(key)) {
      out.push_back(_viewOf(key, *owners));
    } else {
      out.push_back(std::make_shared<DayRecord>(DayRecord{.date = std::move(key)}));
    }
  }
  return out;
}

double OdrixStore::dayCm(std::string_view date) const {
  const OwnerRecords* owners = _bucket(date);
  return owners ? dateCm(*owners) : 0.0;
}

int OdrixStore::activeDayCount() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  return int(past.activeCms.size()) + (dayCm(todayKey) > 0 ? 1 : 0);
}

double OdrixStore::maxDayCm() const {
  const std::string todayKey = dateKey(now());
  const PastStats& past = _pastStats(todayKey);
  const double todayCm = dayCm(todayKey);
  const double pastMax = past.activeCms.empty() ? 0.0 : past.activeCms.back();
  return todayCm > pastMax ? todayCm : pastMax;
}

std::vector<OdrixStore::DayRef> OdrixStore::daysSinceFirstRecord() const {
  const std::string todayKey = dateKey(now());
  std::optional<std::string> first = _pastStats(todayKey).firstDate;
  if (_bucket(todayKey) && (!first || todayKey < *first)) first = todayKey;
  if (!first) return {};
  const auto firstDay = dayOfDateKey(*first);
  if (!firstDay) return lastDays(1);
  // Whole days from the first date to today's; a first date after today (a clock set
  // back) leaves no days to show.
  const int d = int((keyDayOf(now()) - *firstDay).count());
  // A first date 3 days ago gives 4 days, today included; from 400 days on, only the latest 400
  // are shown.
  return lastDays(d < 400 ? d + 1 : 400);
}

std::array<double, DayRecord::kHours> OdrixStore::aggregateByHour(std::span<const DayRef> records) {
  std::array<double, DayRecord::kHours> sums{};
  for (const DayRef& r : records) {
    for (size_t i = 0; i < DayRecord::kHours; ++i) sums[i] += r->byHour[i];
  }
  return sums;
}

int OdrixStore::anonymousDayCount() const {
  int n = 0;
  for (const auto& [date, owners] : _dayBuckets) {
    if (findOwner(owners, "")) ++n;
  }
  return n;
}

// Null when no profile has the active id; the sensitivity getters then fall back to 800.
const Profile* OdrixStore::activeProfile() const {
  for (const Profile& p : profiles) {
    if (p.id == config.activeProfileId) return &p;
  }
  return nullptr;
}

double OdrixStore::sensitivityX() const {
  const Profile* p = activeProfile();
  return p ? p->cpiX : 800.0;
}

double OdrixStore::sensitivityY() const {
  const Profile* p = activeProfile();
  return p ? p->cpiY : 800.0;
}

std::optional<double> OdrixStore::phoneScreenLengthCm() const {
  const Profile* p = activeProfile();
  if (!p || !p->isPhoneProfile()) return std::nullopt;
  return p->screenLengthCm;
}
