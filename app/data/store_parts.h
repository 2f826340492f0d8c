// What the store's files share: the save chain's step, the statistics kept over every date
// but today, and two small file and record helpers.
#pragma once

#include <QString>
#include <coroutine>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/store.h"

// One queued save step; later steps wait for it to finish, whatever its outcome.
class OdrixStore::SaveStep {
 public:
  bool done = false;

  void finish() {
    done = true;
    auto waiting = std::move(_waiting);
    for (auto h : waiting) h.resume();
  }

  struct Awaiter {
    SaveStep* step;
    bool await_ready() const noexcept { return step->done; }
    void await_suspend(std::coroutine_handle<> h) { step->_waiting.push_back(h); }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() { return Awaiter{this}; }

 private:
  std::vector<std::coroutine_handle<>> _waiting;
};

// What the statistics need of every date but one: kept until another date changes or
// the day turns, so a tick that only adds to today costs a few lookups.
struct OdrixStore::PastStats {
  std::string todayKey;
  double totalCm = 0.0;                 // sum over the other dates, in filing order
  std::vector<double> activeCms;        // the other dates' distances above 0, ascending
  std::optional<std::string> bestDate;  // the best of the other dates
  double bestCm = 0.0;
  int streakBefore = 0;                  // active days in a row ending the day before today
  std::optional<std::string> firstDate;  // the smallest other date key
};

namespace store_parts {

// Removes path when it is there; false when it stays.
bool removeFile(const QString& path);
// The record of `owner` among a date's records; none when it has none.
OdrixStore::DayRef findOwner(const OdrixStore::OwnerRecords& records, std::string_view owner);

}  // namespace store_parts
