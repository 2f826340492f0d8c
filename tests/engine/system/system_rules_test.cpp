#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autostart_entry.h"
#include "stored_blob.h"

using odrix::decodeBase64;
using odrix::decodeStoredBlob;

namespace {
std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(Base64, DecodesStandardTextAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    std::string decoded;
  } cases[] = {
      {"", true, ""},
      {"QQ==", true, "A"},
      {"QQ", true, "A"},  // padding may be left out
      {"QUI=", true, "AB"},
      {"QUJD", true, "ABC"},
      {"QUJD\r\nREVG", true, "ABCDEF"},  // wrapped lines
      {" QU JD\t", true, "ABC"},
      {"+/+/", true, "\xfb\xff\xbf"},
      {"Q", false, ""},         // six bits
      {"QQ=", false, ""},       // half a padding
      {"QUJD=", false, ""},     // padding after a whole group
      {"QQ==QQ==", false, ""},  // text after padding
      {"Q===", false, ""},
      {"QU-D", false, ""},  // URL alphabet is not ours
      {"QUJ\x80", false, ""},
  };
  for (const auto& c : cases) {
    const auto out = decodeBase64(c.text);
    ASSERT_EQ(out.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*out, bytes(c.decoded)) << c.text;
    }
  }
}

TEST(StoredBlob, RefusesNullShortUndecodableAndEmptyText) {
  EXPECT_FALSE(decodeStoredBlob(nullptr));
  EXPECT_FALSE(decodeStoredBlob(""));
  EXPECT_FALSE(decodeStoredBlob("QUJDREVGR0hJSktM" + 1));  // 15 characters
  EXPECT_FALSE(decodeStoredBlob("QUJDREVGR0hJ"));          // valid but 12 characters
  EXPECT_FALSE(decodeStoredBlob("                    "));  // decodes to nothing
  EXPECT_FALSE(decodeStoredBlob("QUJDREVGR0hJSktM!"));
  const auto blob = decodeStoredBlob("QUJDREVGR0hJSktM");
  ASSERT_TRUE(blob);
  EXPECT_EQ(*blob, bytes("ABCDEFGHIJKL"));
}

TEST(AutostartCommand, RunValueQuotesThePath) {
  EXPECT_EQ(odrix::runValueCommand(u"C:\\Program Files\\Nimbrel\\nimbrel.exe"),
            u"\"C:\\Program Files\\Nimbrel\\nimbrel.exe\" --start-minimized");
}

TEST(AutostartCommand, DesktopExecFollowsTheEntryQuotingRules) {
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/opt/nimbrel/nimbrel", R"("/opt/nimbrel/nimbrel" --start-minimized)"},
      {"/home/u/My Apps/nimbrel", R"("/home/u/My Apps/nimbrel" --start-minimized)"},
      {"/a\"b", R"("/a\\"b" --start-minimized)"},
      {"/a$b`c", R"("/a\\$b\\`c" --start-minimized)"},
      {"/a\\b", R"("/a\\\\b" --start-minimized)"},  // four backslashes for one
      {"/100%/x", R"("/100%%/x" --start-minimized)"},
      {"/a\nb\tc", R"("/a\nb\tc" --start-minimized)"},
      {"/数据/诺", R"("/数据/诺" --start-minimized)"},
  };
  for (const auto& c : cases) EXPECT_EQ(odrix::desktopExecValue(c.path), c.exec) << c.path;
}

TEST(AutostartCommand, DesktopEntryIsAnApplicationNamedNimbrel) {
  const std::string entry = odrix::autostartDesktopEntry("/opt/n");
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(entry.find("\nName=Nimbrel\n"), std::string::npos);
  EXPECT_NE(entry.find("\nExec=\"/opt/n\" --start-minimized\n"), std::string::npos);
}
