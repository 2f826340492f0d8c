// A cursor over JSON text that checks what it passes as strictly as the general parser
// (jsonio::parseJson), so that the month-file reader can walk the text instead of building
// a tree: each read gives false for anything that parser rejects.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace json_cursor_detail {

// The bytes a string's text takes as they are: printable ASCII but the quote and the
// backslash.
inline constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[size_t(c)] = c != '"' && c != '\\';
  return plain;
}();

}  // namespace json_cursor_detail

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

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
      case '"':
        return string(_scratch);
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
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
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
    while (_p < _end && json_cursor_detail::kPlain[static_cast<unsigned char>(*_p)]) ++_p;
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
      if (c >= '0' && c <= '9')
        v |= uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= uint32_t(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }
  bool escape(std::string& out) {
    ++_p;  // the backslash
    if (_p == _end) return false;
    const char c = *_p++;
    switch (c) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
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
