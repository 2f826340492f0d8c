#include "data/month_file.h"

#include <charconv>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "core/format.h"
#include "data/json_cursor.h"
#include "data/json_util.h"

namespace {

// A plain decimal of at most 15 digits and 22 fraction digits is exact as an integer over a
// power of ten, and one division rounds it correctly: the same double as a full conversion.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool shortDecimal(std::string_view token, double& out) {
  size_t i = 0;
  const bool negative = token[0] == '-';
  if (negative) ++i;
  uint64_t mantissa = 0;
  int digits = 0, fraction = -1;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    if (c == '.') {
      fraction = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;  // an exponent
    mantissa = mantissa * 10 + uint64_t(c - '0');
    if (++digits > 15) return false;
    if (fraction >= 0) ++fraction;
  }
  if (fraction > 22) return false;
  double v = double(mantissa);
  if (fraction > 0) v /= kPow10[fraction];
  out = negative ? -v : v;
  return true;
}

bool toDouble(std::string_view token, double& out) {
  if (shortDecimal(token, out)) return true;
  const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
  return ec == std::errc{} && ptr == token.data() + token.size();
}

// An integer token (an optional minus and digits) as int64; false when out of range.
// Up to 18 digits cannot overflow and are summed directly.
bool toInt64(std::string_view token, int64_t& out) {
  const bool negative = token[0] == '-';
  const std::string_view digits = token.substr(negative ? 1 : 0);
  if (digits.size() > 18) {
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
    return ec == std::errc{} && ptr == token.data() + token.size();
  }
  int64_t v = 0;
  for (const char c : digits) v = v * 10 + (c - '0');
  out = negative ? -v : v;
  return true;
}

// A number as the general reader gives it to a counter: integers as they are, fractions
// clamped into range.
bool readCount(JsonCursor& r, int64_t& out) {
  uint64_t mantissa = 0;
  int fraction = 0;
  bool negative = false;
  if (r.plainNumber(mantissa, fraction, negative)) {
    if (fraction == 0) {
      out = negative ? -int64_t(mantissa) : int64_t(mantissa);
    } else {
      const double v = double(mantissa) / kPow10[fraction];
      out = jsonio::clampToInt64(negative ? -v : v);
    }
    return true;
  }
  std::string_view token;
  bool integral = false;
  if (!r.number(token, integral)) return false;
  if (integral) return toInt64(token, out);
  double d = 0;
  if (!toDouble(token, d)) return false;
  out = jsonio::clampToInt64(d);
  return true;
}

bool readAmount(JsonCursor& r, double& out) {
  uint64_t mantissa = 0;
  int fraction = 0;
  bool negative = false;
  if (r.plainNumber(mantissa, fraction, negative)) {
    if (fraction == 0) {
      // As an integer first: "-0" is 0, not -0.0.
      out = double(negative ? -int64_t(mantissa) : int64_t(mantissa));
    } else {
      const double v = double(mantissa) / kPow10[fraction];
      out = negative ? -v : v;
    }
    return true;
  }
  std::string_view token;
  bool integral = false;
  if (!r.number(token, integral)) return false;
  if (integral) {
    int64_t i = 0;
    if (!toInt64(token, i)) return false;
    out = double(i);
    return true;
  }
  return toDouble(token, out);
}

// What reading records reuses from one record to the next.
struct Scratch {
  std::string name;                    // a member name's decoding, when it has escapes
  std::vector<KeyCounts::Entry> keys;  // labels viewed in the text, or in decoded
  std::deque<std::string> decoded;     // the labels that had escapes (a deque: views stay)
};

// Whether label is among the first n keys read; a 64-bit filter of the labels' hashes
// spares the comparisons for labels never seen.
bool repeated(const Scratch& s, size_t n, std::string_view label, uint64_t& filter) {
  uint32_t h = 2166136261u;  // FNV-1a: labels are a few characters
  for (const char c : label) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  const uint64_t bit = uint64_t(1) << (h & 63);
  const bool maybe = filter & bit;
  filter |= bit;
  if (!maybe) return false;
  for (size_t i = 0; i < n; ++i) {
    if (s.keys[i].first == label) return true;
  }
  return false;
}

// Where a record member's value goes: a distance, a count, a text, or (bit 11 and 12) the
// hours and the keys. bit is the member's place in the record's "seen" set; -1 for a
// member the record does not hold.
struct Slot {
  double* amount = nullptr;
  int64_t* count = nullptr;
  std::string* text = nullptr;
  int bit = -1;
};

constexpr int kHoursBit = 11, kKeysBit = 12;

Slot slotOf(std::string_view n, DayRecord& rec) {
  // By length first: one comparison per member instead of a run of them.
  switch (n.size()) {
    case 2:
      if (n == "cm") return {.amount = &rec.cm, .bit = 1};
      break;
    case 4:
      if (n == "taps") return {.count = &rec.taps, .bit = 7};
      if (n == "keys") return {.bit = kKeysBit};
      break;
    case 5:
      if (n == "wheel") return {.amount = &rec.wheel, .bit = 2};
      break;
    case 6:
      if (n == "counts") return {.amount = &rec.counts, .bit = 0};
      if (n == "clicks") return {.count = &rec.clicks, .bit = 5};
      if (n == "shorts") return {.count = &rec.shorts, .bit = 8};
      break;
    case 7:
      if (n == "screens") return {.count = &rec.screens, .bit = 6};
      if (n == "by_hour") return {.bit = kHoursBit};
      break;
    case 8:
      if (n == "video_cm") return {.amount = &rec.videoCm, .bit = 3};
      if (n == "owner_id") return {.text = &rec.ownerId, .bit = 10};
      break;
    case 10:
      if (n == "profile_id") return {.text = &rec.profileId, .bit = 9};
      break;
    case 13:
      if (n == "video_dwell_s") return {.amount = &rec.videoDwellS, .bit = 4};
      break;
    default:
      break;
  }
  return {};
}

// The "by_hour" array; slots past the last hour are passed over.
bool readHours(JsonCursor& r, DayRecord& rec) {
  if (!r.eat('[')) return false;
  if (r.eat(']')) return true;
  size_t i = 0;
  do {
    if (i >= DayRecord::kHours) {
      if (!r.skip()) return false;  // past the last hour: never looked at
    } else if (r.startsNull()) {
      if (!r.null()) return false;
    } else if (!r.startsNumber() || !readAmount(r, rec.byHour[i])) {
      return false;
    }
    ++i;
  } while (r.eat(','));
  return r.eat(']');
}

// The "keys" object: counts per label, no label twice.
bool readKeys(JsonCursor& r, DayRecord& rec, Scratch& scratch) {
  if (!r.eat('{')) return false;
  if (r.eat('}')) return true;
  size_t n = 0;
  uint64_t filter = 0;
  scratch.decoded.clear();
  do {
    if (scratch.keys.size() == n) scratch.keys.emplace_back();
    auto& [label, count] = scratch.keys[n];
    if (!r.string(label, scratch.name) || !r.eat(':')) return false;
    if (label.data() == scratch.name.data()) label = scratch.decoded.emplace_back(label);
    if (!r.startsNumber() || !readCount(r, count) || repeated(scratch, n, label, filter)) {
      return false;
    }
    ++n;
  } while (r.eat(','));
  if (!r.eat('}')) return false;
  rec.keys.appendNew(scratch.keys.data(), n);
  return true;
}

// One member's value into its slot; null reads as absent.
bool readSlot(JsonCursor& r, const Slot& slot, DayRecord& rec, Scratch& scratch) {
  if (r.startsNull()) return r.null();
  if (slot.amount) return r.startsNumber() && readAmount(r, *slot.amount);
  if (slot.count) return r.startsNumber() && readCount(r, *slot.count);
  if (slot.text) return r.string(*slot.text);
  if (slot.bit == kHoursBit) return readHours(r, rec);
  return readKeys(r, rec, scratch);
}

// The members of one record's object, after its "{".
bool readRecord(JsonCursor& r, DayRecord& rec, Scratch& scratch) {
  std::string_view name;
  if (r.eat('}')) return true;
  uint32_t seen = 0;
  do {
    if (!r.string(name, scratch.name) || !r.eat(':')) return false;
    const Slot slot = slotOf(name, rec);
    if (slot.bit < 0) {
      if (!r.skip()) return false;
      continue;
    }
    if (seen & (1u << slot.bit)) return false;  // a repeated member
    seen |= 1u << slot.bit;
    if (!readSlot(r, slot, rec, scratch)) return false;
  } while (r.eat(','));
  return r.eat('}');
}

}  // namespace

bool readMonthDays(std::string_view text, std::vector<DayRecord>& out) {
  out.clear();
  JsonCursor r(text);
  Scratch scratch;
  std::string_view name;
  if (!r.eat('{')) return false;
  if (r.eat('}')) return r.atEnd();
  bool daysSeen = false;
  do {
    if (!r.string(name, scratch.name) || !r.eat(':')) return false;
    if (name != "days") {
      if (!r.skip()) return false;
      continue;
    }
    if (daysSeen) return false;
    daysSeen = true;
    if (r.startsNull()) {
      if (!r.null()) return false;
      continue;
    }
    if (!r.eat('{')) return false;
    if (r.eat('}')) continue;
    do {
      if (!r.string(name, scratch.name) || !r.eat(':') || !r.eat('{')) return false;
      auto [owner, date] = splitRecordMemberName(name);
      if (!isDateKey(date)) return false;
      DayRecord& rec = out.emplace_back(DayRecord{.date = std::move(date)});
      if (!readRecord(r, rec, scratch)) return false;
      rec.ownerId = std::move(owner);
    } while (r.eat(','));
    if (!r.eat('}')) return false;
  } while (r.eat(','));
  return r.eat('}') && r.atEnd();
}
