// Who local day records belong to, which of them may be uploaded to the signed-in account,
// and the bookkeeping of uploaded dates. Pure functions: they change nothing and never throw.
//
// The uploaded-dates text (AppConfig::uploadedDatesJson) is "" when no list is kept (the
// watermark AppConfig::reportedUpTo then says which days were sent: every date up to and
// including it), otherwise a compact JSON array of date keys sorted ascending; "[]" is a
// kept list with nothing in it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "data/models.h"

// True when both ids are non-empty and equal.
bool dataBelongsTo(const std::string& dataOwner, const std::string& accountId);
// True when the data owner is set and is not the account (also with nobody signed in).
bool hasForeignData(const std::string& dataOwner, const std::string& accountId);

// The data owner to adopt after a sign-in, or none to keep the current one. `claim` is the
// user's answer to the claim question, none when it was not asked; `accountChanged` means a
// different account than the one stored before (not a first sign-in).
std::optional<std::string> resolveDataOwner(std::optional<bool> claim,
                                            const std::string& currentOwner, int64_t localDays,
                                            const std::string& accountId, bool accountChanged);

// The date keys of an uploaded-dates text: its elements that are texts of exactly 10
// characters; empty for "", for text that is not JSON and for JSON that is not an array.
std::set<std::string> parseUploadedDates(const std::string& text);
// The union with the dates just uploaded; "" when that is empty.
std::string mergeUploadedDates(const std::string& text, std::span<const std::string> dates);
// The list without the given dates ("[]" when nothing remains); unchanged for no dates.
std::string forgetUploadedDates(std::span<const std::string> dates, const std::string& text);
// The watermark turned into a kept list: every local date not after it, and the watermark
// itself; "[]" for no watermark.
std::string migrateUploadedDates(std::span<const std::string> localDates,
                                 const std::string& watermark);

// The dates to upload to the account, ascending, at most the newest 400: none unless the
// data belongs to the account; otherwise the local dates and today, without dates another
// owner (or nobody) holds and, today excepted, dates already uploaded.
std::vector<std::string> uploadableDays(const std::string& accountId, const std::string& dataOwner,
                                        const std::map<std::string, std::string>& ownerByDate,
                                        std::span<const std::string> localDates,
                                        const std::string& watermark, const std::string& today,
                                        const std::string& uploadedText);

// Date key → that owner's record of the date (the first one), for dates that have one;
// empty for owner "".
std::map<std::string, const DayRecord*> recordsOwnedBy(
    const std::map<std::string, std::vector<DayRecord>>& recordsByDate, const std::string& owner);
// The first record of that owner, or nullptr; nullptr for owner "".
const DayRecord* recordOwnedBy(const std::vector<DayRecord>& records, const std::string& owner);
DayRecord* recordOwnedBy(std::vector<DayRecord>& records, const std::string& owner);

// Local and cloud dates compared; each list sorted ascending, without repeats.
struct ReconcileReport {
  std::vector<std::string> localOnly{};
  std::vector<std::string> cloudOnly{};
  std::vector<std::string> both{};

  bool isConsistent() const { return localOnly.empty() && cloudOnly.empty(); }
};

ReconcileReport reconcileDays(std::span<const std::string> cloudDates,
                              std::span<const std::string> localDates);
