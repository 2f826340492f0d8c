/*
 * Checks the UTF-8 and UTF-16 conversions, the copy into a caller's buffer and the length cut.
 * Decoding replaces bad input with U+FFFD, while encoding refuses it, which writeText reports as
 * 0.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "text.h"

using odrix::utf16ToUtf8;
using odrix::utf8ToUtf16;
using odrix::writeText;

TEST(Utf8ToUtf16, DecodesAndReplacesMalformedSequences) {
  // The count of U+FFFD matters: the truncated E8 B7 and the encoded surrogate give one each, C0
  // AF gives two.
  struct Case {
    const char* in;
    std::u16string out;
  } cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xE8\xB7\x9D\xE7\xA6\xBB", u"距离"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a\xFFz", u"a\uFFFDz"},
      {"\xE8\xB7", u"\uFFFD"},        // truncated at the end
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong form
      {"\xED\xA0\x80", u"\uFFFD"},    // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToUtf16(c.in), c.out) << c.in;
  EXPECT_EQ(utf8ToUtf16(static_cast<const char*>(nullptr)), u"");
}

TEST(Utf16ToUtf8, RejectsUnpairedSurrogates) {
  EXPECT_EQ(utf16ToUtf8(u"距离\U0001F600").value(), "\xE8\xB7\x9D\xE7\xA6\xBB\xF0\x9F\x98\x80");
  EXPECT_FALSE(utf16ToUtf8(std::u16string(1, char16_t(0xD800))).has_value());
  EXPECT_FALSE(utf16ToUtf8(std::u16string(1, char16_t(0xDC00))).has_value());
}

TEST(WriteText, FollowsTheSizeQueryProtocol) {
  EXPECT_EQ(writeText(u"鼠标", nullptr, 0), 6);
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(writeText(u"鼠标", buf, 6), 6);  // cap == length: nothing, not even a NUL
  EXPECT_EQ(buf[0], 'x');
  // Six bytes of text need a cap of 7, as the returned length leaves out the NUL.
  EXPECT_EQ(writeText(u"鼠标", buf, 7), 6);
  EXPECT_STREQ(buf, "鼠标");

  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(writeText(u"", buf, 1), 0);
  EXPECT_EQ(buf[0], '\0');
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(writeText(u"", buf, 0), 0);
  EXPECT_EQ(buf[0], 'x');
  // The untouched buffer tells this failure from an empty text, which also returns 0 but writes a
  // NUL.
  EXPECT_EQ(writeText(std::u16string(1, char16_t(0xD800)), buf, 16), 0);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(writeText(u"abc", buf, -5), 3);
  EXPECT_EQ(buf[0], 'x');
}

TEST(CutUtf16, NeverSplitsASurrogatePair) {
  EXPECT_EQ(odrix::cutUtf16(u"abc", 5), u"abc");
  // Unit 3 is the first half of the pair, so the cut falls back to 2.
  EXPECT_EQ(odrix::cutUtf16(u"ab\U0001F600", 3), u"ab");
  EXPECT_EQ(odrix::cutUtf16(u"ab\U0001F600", 4), u"ab\U0001F600");
}
