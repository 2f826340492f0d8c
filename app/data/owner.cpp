/*
 * Settles which account the local days belong to and works out which dates still have to be sent
 * to it. Ownership comes first: uploadableDays returns nothing unless dataBelongsTo holds, then
 * filters dates by their owner and by what was already sent. The sent dates travel as text, which
 * the merge, forget and migrate functions turn into a sorted set and write back through datesText.
 * No state is kept between calls, so the caller stores each returned text or owner itself.
 */
#include "data/owner.h"

#include <algorithm>

#include "data/json.h"
#include "data/json_util.h"

namespace {

// A compact JSON array of the dates, in set (ascending) order.
std::string datesText(const std::set<std::string>& dates) {
  jsonio::Json list = jsonio::Json::array();
  for (const std::string& d : dates) list.push_back(d);
  // The replace handler substitutes invalid UTF-8 in a date, where the default handler would
  // throw.
  return list.dump(-1, ' ', false, jsonio::Json::error_handler_t::replace);
}

// Length in characters (UTF-16 units), not in UTF-8 bytes.
size_t textLength(const std::string& utf8) {
  size_t n = 0;
  for (const unsigned char c : utf8) {
    // Continuation bytes (10xxxxxx) add nothing; a lead byte of 0xF0 or more starts a character
    // that needs a surrogate pair, so it counts 2. "é" is two bytes but counts 1.
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

bool _dayBelongsTo(const std::map<std::string, std::string>& ownerByDate, const std::string& date,
                   const std::string& accountId) {
  // A date missing from the map is open to any account, while one mapped to "" matches no
  // non-empty account.
  const auto it = ownerByDate.find(date);
  return it == ownerByDate.end() || it->second == accountId;
}

}  // namespace

bool dataBelongsTo(const std::string& dataOwner, const std::string& accountId) {
  return !dataOwner.empty() && !accountId.empty() && dataOwner == accountId;
}

bool hasForeignData(const std::string& dataOwner, const std::string& accountId) {
  return !dataOwner.empty() && dataOwner != accountId;
}

std::optional<std::string> resolveDataOwner(std::optional<bool> claim,
                                            const std::string& currentOwner, int64_t localDays,
                                            const std::string& accountId, bool accountChanged) {
  // The order of these tests matters: a changed account takes over even when an owner is set,
  // whereas otherwise an existing owner stays. With no owner, zero local days need no claim, but
  // existing days need an explicit yes; both "no" and "not asked" leave them unowned.
  if (accountId.empty()) return std::nullopt;
  if (accountChanged) return accountId;
  if (!currentOwner.empty()) return std::nullopt;
  if (localDays == 0) return accountId;
  if (claim == true) return accountId;
  return std::nullopt;
}

std::set<std::string> parseUploadedDates(const std::string& text) {
  std::set<std::string> out;
  if (text.empty()) return out;
  const std::optional<jsonio::Json> parsed = jsonio::tryParseJson(text);
  if (!parsed || !parsed->is_array()) return out;
  for (const auto& v : *parsed) {
    // Only type and length are tested, so any ten-character text passes; other elements are
    // dropped without rejecting the list.
    if (v.is_string() && textLength(v.get_ref<const std::string&>()) == 10)
      out.insert(v.get<std::string>());
  }
  return out;
}

std::string mergeUploadedDates(const std::string& text, std::span<const std::string> dates) {
  std::set<std::string> all = parseUploadedDates(text);
  all.insert(dates.begin(), dates.end());
  if (all.empty()) return "";
  return datesText(all);
}

std::string forgetUploadedDates(std::span<const std::string> dates, const std::string& text) {
  // Returning early keeps "" as "", so the watermark stays in force; going on would yield "[]", a
  // kept list.
  if (dates.empty()) return text;
  std::set<std::string> kept = parseUploadedDates(text);
  for (const std::string& d : dates) kept.erase(d);
  return datesText(kept);
}

std::string migrateUploadedDates(std::span<const std::string> localDates,
                                 const std::string& watermark) {
  if (watermark.empty()) return "[]";
  std::set<std::string> sent;
  for (const std::string& d : localDates) {
    // Comparing as text matches date order only for zero-padded, year-first keys, such as
    // 2024-03-09 before 2024-03-10.
    if (d <= watermark) sent.insert(d);
  }
  sent.insert(watermark);
  return datesText(sent);
}

std::vector<std::string> uploadableDays(const std::string& accountId, const std::string& dataOwner,
                                        const std::map<std::string, std::string>& ownerByDate,
                                        std::span<const std::string> localDates,
                                        const std::string& watermark, const std::string& today,
                                        const std::string& uploadedText) {
  if (!dataBelongsTo(dataOwner, accountId)) return {};
  std::vector<std::string> candidates;
  std::set<std::string> seen;
  for (const std::string& d : localDates) {
    if (seen.insert(d).second) candidates.push_back(d);
  }
  // Today is a candidate even without a local record, and the seen set stops it from being listed
  // twice.
  if (_dayBelongsTo(ownerByDate, today, accountId) && seen.insert(today).second) {
    candidates.push_back(today);
  }
  // Decided by the text, not by the parsed set: "[]" or unreadable text gives an empty set, yet
  // still turns the watermark off, so every owned candidate passes.
  const bool keptList = !uploadedText.empty();
  const std::set<std::string> uploaded = parseUploadedDates(uploadedText);
  std::vector<std::string> out;
  for (const std::string& d : candidates) {
    if (!_dayBelongsTo(ownerByDate, d, accountId)) continue;
    // Today skips the sent check, so it is offered again on each call.
    if (d != today) {
      if (keptList ? uploaded.count(d) > 0 : (!watermark.empty() && d <= watermark)) continue;
    }
    out.push_back(d);
  }
  std::sort(out.begin(), out.end());
  constexpr size_t kBatch = 400;
  // Ascending order puts the oldest dates in front: of 450, the first 50 are dropped.
  if (out.size() > kBatch) out.erase(out.begin(), out.end() - kBatch);
  return out;
}

// The pointers refer into recordsByDate, so they last only as long as its vectors are neither
// changed nor destroyed.
std::map<std::string, const DayRecord*> recordsOwnedBy(
    const std::map<std::string, std::vector<DayRecord>>& recordsByDate, const std::string& owner) {
  std::map<std::string, const DayRecord*> out;
  if (owner.empty()) return out;
  for (const auto& [date, records] : recordsByDate) {
    if (const DayRecord* r = recordOwnedBy(records, owner)) {
      out.emplace(date, r);
    }
  }
  return out;
}

const DayRecord* recordOwnedBy(const std::vector<DayRecord>& records, const std::string& owner) {
  if (owner.empty()) return nullptr;
  for (const DayRecord& r : records) {
    if (r.ownerId == owner) return &r;
  }
  return nullptr;
}

DayRecord* recordOwnedBy(std::vector<DayRecord>& records, const std::string& owner) {
  if (owner.empty()) return nullptr;
  for (DayRecord& r : records) {
    if (r.ownerId == owner) return &r;
  }
  return nullptr;
}

ReconcileReport reconcileDays(std::span<const std::string> cloudDates,
                              std::span<const std::string> localDates) {
  // The set algorithms below need sorted input, and the sets also remove repeats. Local {01, 02}
  // against cloud {02, 03} gives localOnly 01, cloudOnly 03 and both 02.
  const std::set<std::string> cloud(cloudDates.begin(), cloudDates.end());
  const std::set<std::string> local(localDates.begin(), localDates.end());
  ReconcileReport report;
  std::set_difference(local.begin(), local.end(), cloud.begin(), cloud.end(),
                      std::back_inserter(report.localOnly));
  std::set_difference(cloud.begin(), cloud.end(), local.begin(), local.end(),
                      std::back_inserter(report.cloudOnly));
  std::set_intersection(local.begin(), local.end(), cloud.begin(), cloud.end(),
                        std::back_inserter(report.both));
  return report;
}
