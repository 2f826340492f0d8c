#include "data/month_file.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "core/format.h"
#include "data/json_util.h"

namespace {

// The bytes a string's text takes as they are: printable ASCII but the quote and the
// backslash.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[size_t(c)] = c != '"' && c != '\\';
  return plain;
}();

// A cursor over JSON text that checks what it passes as strictly as the general parser.
class Reader {
 public:
  explicit Reader(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

  void space() {
    while (_p < _end) {
      const char c = *_p;
      if (c == ' ' && _end - _p >= 8) {
        spaceRun();
        continue;
      }
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++_p;
    }
  }
  bool eat(char c) {
    space();
    if (_p < _end && *_p == c) {
      ++_p;
      return true;
    }
    return false;
  }
  bool atEnd() {
    space();
    return _p == _end;
  }
  bool null() { return word("null"); }

  // A string into out, escapes decoded; false for anything the general parser rejects.
  bool string(std::string& out) {
    out.clear();
    if (!eat('"')) return false;
    return rest(out);
  }
  // The same as a view: into the text when the string is plain (as nearly all are), else
  // onto its decoding in buffer.
  bool string(std::string_view& out, std::string& buffer) {
    if (!eat('"')) return false;
    const char* const start = _p;
    plainRun();
    if (_p < _end && *_p == '"') {
      out = std::string_view(start, size_t(_p - start));
      ++_p;
      return true;
    }
    buffer.assign(start, size_t(_p - start));
    if (!rest(buffer)) return false;
    out = buffer;
    return true;
  }

  // The plain forms the files write (an optional minus, at most 15 digits, a fraction but
  // no exponent) read in one pass: the same values as number() and a conversion give.
  // False, with nothing passed, for any other form.
  bool plainNumber(uint64_t& mantissa, int& fraction, bool& negative) {
    space();
    const char* p = _p;
    negative = p < _end && *p == '-';
    if (negative) ++p;
    if (p == _end) return false;
    uint64_t m = 0;
    int digits = 0;
    if (*p == '0') {
      ++p;
      digits = 1;
    } else {
      for (; p < _end && *p >= '0' && *p <= '9'; ++p, ++digits) m = m * 10 + uint64_t(*p - '0');
      if (digits == 0) return false;
    }
    int f = 0;
    if (p < _end && *p == '.') {
      ++p;
      for (; p < _end && *p >= '0' && *p <= '9'; ++p, ++f) m = m * 10 + uint64_t(*p - '0');
      if (f == 0) return false;
      digits += f;
    }
    if (digits > 15 || (p < _end && (*p == 'e' || *p == 'E'))) return false;
    _p = p;
    mantissa = m;
    fraction = f;
    return true;
  }

  // A number; integral when it has neither fraction nor exponent.
  bool number(std::string_view& token, bool& integral) {
    space();
    const char* start = _p;
    if (_p < _end && *_p == '-') ++_p;
    if (_p == _end) return false;
    if (*_p == '0') {
      ++_p;
    } else if (*_p >= '1' && *_p <= '9') {
      digits();
    } else {
      return false;
    }
    integral = true;
    if (_p < _end && *_p == '.') {
      ++_p;
      if (!digits()) return false;
      integral = false;
    }
    if (_p < _end && (*_p == 'e' || *_p == 'E')) {
      ++_p;
      if (_p < _end && (*_p == '+' || *_p == '-')) ++_p;
      if (!digits()) return false;
      integral = false;
    }
    token = std::string_view(start, size_t(_p - start));
    return true;
  }

  bool startsNumber() {
    space();
    return _p < _end && (*_p == '-' || (*_p >= '0' && *_p <= '9'));
  }
  bool startsNull() {
    space();
    return _p < _end && *_p == 'n';
  }

  // Passes over one value of any kind.
  bool skip(int depth = 0) {
    if (depth > 64) return false;
    space();
    if (_p == _end) return false;
    switch (*_p) {
      case '"': return string(_scratch);
      case '{': {
        ++_p;
        if (eat('}')) return true;
        std::string name;
        do {
          if (!string(name) || !eat(':') || !skip(depth + 1)) return false;
        } while (eat(','));
        return eat('}');
      }
      case '[': {
        ++_p;
        if (eat(']')) return true;
        do {
          if (!skip(depth + 1)) return false;
        } while (eat(','));
        return eat(']');
      }
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: {
        std::string_view token;
        bool integral = false;
        return number(token, integral);
      }
    }
  }

 private:
  // The rest of a string after its opening quote, appended to out.
  bool rest(std::string& out) {
    while (true) {
      const char* run = _p;
      plainRun();
      out.append(run, size_t(_p - run));
      if (_p == _end) return false;
      const unsigned char c = static_cast<unsigned char>(*_p);
      if (c == '"') {
        ++_p;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!escape(out)) return false;
      } else if (!utf8(out)) {
        return false;
      }
    }
  }

  // Passes over plain string bytes, eight at a time while eight are left.
  void plainRun() {
    if constexpr (std::endian::native == std::endian::little) {
      constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
      // The lowest flagged byte of each term is exact (a borrow only reaches higher bytes).
      const auto zero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
      while (_end - _p >= 8) {
        uint64_t x = 0;
        std::memcpy(&x, _p, sizeof x);
        const uint64_t special = (x & kHigh) | ((x - kOnes * 0x20) & ~x & kHigh) |
                                 zero(x ^ (kOnes * '"')) | zero(x ^ (kOnes * '\\'));
        if (special) {
          _p += std::countr_zero(special) / 8;
          return;
        }
        _p += 8;
      }
    }
    while (_p < _end && kPlain[static_cast<unsigned char>(*_p)]) ++_p;
  }

  // Passes over a run of spaces (the files are indented), eight at a time while eight are
  // left; at least the one at _p.
  void spaceRun() {
    if constexpr (std::endian::native == std::endian::little) {
      constexpr uint64_t kSpaces = 0x2020202020202020u;
      while (_end - _p >= 8) {
        uint64_t x = 0;
        std::memcpy(&x, _p, sizeof x);
        if (const uint64_t other = x ^ kSpaces) {
          _p += std::countr_zero(other) / 8;
          return;
        }
        _p += 8;
      }
    }
    while (_p < _end && *_p == ' ') ++_p;
  }

  bool word(std::string_view w) {
    space();
    if (size_t(_end - _p) < w.size() || std::string_view(_p, w.size()) != w) return false;
    _p += w.size();
    return true;
  }
  bool digits() {
    const char* start = _p;
    while (_p < _end && *_p >= '0' && *_p <= '9') ++_p;
    return _p != start;
  }
  bool hex4(uint32_t& v) {
    if (_end - _p < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *_p++;
      v <<= 4;
      if (c >= '0' && c <= '9') v |= uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f') v |= uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= uint32_t(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  bool escape(std::string& out) {
    ++_p;  // the backslash
    if (_p == _end) return false;
    const char c = *_p++;
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    uint32_t cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      uint32_t low = 0;
      if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'u') return false;
      _p += 2;
      if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
    return true;
  }
  // One well-formed UTF-8 sequence (no overlong forms, surrogates or values past U+10FFFF).
  bool utf8(std::string& out) {
    const auto byte = [this](ptrdiff_t i) { return static_cast<unsigned char>(_p[i]); };
    const auto cont = [&](ptrdiff_t i) { return (byte(i) & 0xC0) == 0x80; };
    const unsigned char c = byte(0);
    ptrdiff_t n = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
    } else {
      return false;
    }
    if (_end - _p < n) return false;
    for (ptrdiff_t i = 1; i < n; ++i) {
      if (!cont(i)) return false;
    }
    const unsigned char c1 = byte(1);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
        (c == 0xF4 && c1 > 0x8F)) {
      return false;
    }
    out.append(_p, size_t(n));
    _p += n;
    return true;
  }

  const char* _p;
  const char* _end;
  std::string _scratch;
};

// A plain decimal of at most 15 digits and 22 fraction digits is exact as an integer over a
// power of ten, and one division rounds it correctly: the same double as a full conversion.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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
bool readCount(Reader& r, int64_t& out) {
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

bool readAmount(Reader& r, double& out) {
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
  std::string name;  // a member name's decoding, when it has escapes
  std::vector<KeyCounts::Entry> keys;  // labels viewed in the text, or in decoded
  std::deque<std::string> decoded;  // the labels that had escapes (a deque: views stay)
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
bool readHours(Reader& r, DayRecord& rec) {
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
bool readKeys(Reader& r, DayRecord& rec, Scratch& scratch) {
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
bool readSlot(Reader& r, const Slot& slot, DayRecord& rec, Scratch& scratch) {
  if (r.startsNull()) return r.null();
  if (slot.amount) return r.startsNumber() && readAmount(r, *slot.amount);
  if (slot.count) return r.startsNumber() && readCount(r, *slot.count);
  if (slot.text) return r.string(*slot.text);
  if (slot.bit == kHoursBit) return readHours(r, rec);
  return readKeys(r, rec, scratch);
}

// The members of one record's object, after its "{".
bool readRecord(Reader& r, DayRecord& rec, Scratch& scratch) {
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
  Reader r(text);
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
