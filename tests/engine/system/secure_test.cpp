// Token protection through the exports: the raw blob out, base64 text back in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "odrix_engine.h"
#include "secure_test_env.h"

namespace {

std::string toBase64(const std::vector<uint8_t>& data) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t v = data[i] << 16;
    if (i + 1 < data.size()) v |= data[i + 1] << 8;
    if (i + 2 < data.size()) v |= data[i + 2];
    out += abc[(v >> 18) & 63];
    out += abc[(v >> 12) & 63];
    out += i + 1 < data.size() ? abc[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? abc[v & 63] : '=';
  }
  return out;
}

std::vector<uint8_t> protect(const char* text) {
  const int32_t len = odrix_secure_protect(text, nullptr, 0);
  if (len <= 0) return {};
  std::vector<uint8_t> blob(static_cast<size_t>(len) + 8);  // lengths may differ per call
  const int32_t got = odrix_secure_protect(text, blob.data(), static_cast<int32_t>(blob.size()));
  if (got <= 0) return {};
  blob.resize(static_cast<size_t>(got));
  return blob;
}

std::string unprotect(const std::string& base64, int32_t* result = nullptr) {
  const int32_t len = odrix_secure_unprotect(base64.c_str(), nullptr, 0);
  if (result) *result = len;
  if (len < 0) return {};
  std::string out(static_cast<size_t>(len), '\0');
  EXPECT_EQ(odrix_secure_unprotect(base64.c_str(), reinterpret_cast<uint8_t*>(out.data()), len),
            len);
  return out;
}

class SecureTest : public ::testing::Test {
 protected:
  SecureTestEnv _env;
};

}  // namespace

TEST_F(SecureTest, RoundTripsTokens) {
  for (const char* text :
       {"x", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMifQ.c2lnbmF0dXJl", "令牌 ✓ \U0001F511"}) {
    const auto blob = protect(text);
    ASSERT_GT(blob.size(), 16u) << text;
    EXPECT_EQ(unprotect(toBase64(blob)), text);
  }
}

TEST_F(SecureTest, TamperedShortAndMalformedInputFail) {
  const auto blob = protect("secret-token-value");
  ASSERT_FALSE(blob.empty());
  std::string text = toBase64(blob);
  ASSERT_EQ(unprotect(text), "secret-token-value");

  // One character changed in the sealed part (Wine leaves the blob's header unchecked).
  auto tamper = [&](size_t at) {
    std::string t = text;
    t[at] = t[at] == 'A' ? 'B' : 'A';
    return t;
  };
  std::string cut = text.substr(0, text.size() - 8);
  for (const std::string& bad :
       {tamper(text.size() * 3 / 4), tamper(text.size() - 12), cut, std::string("QUJDREVGR0hJ"),
        std::string(15, 'A'), std::string("!!!!!!!!!!!!!!!!!!!!"), std::string(20, ' ')}) {
    int32_t result = 0;
    unprotect(bad, &result);
    EXPECT_EQ(result, -1) << bad;
  }
  EXPECT_EQ(odrix_secure_unprotect(nullptr, nullptr, 0), -1);
  EXPECT_EQ(odrix_secure_protect(nullptr, nullptr, 0), -1);
  EXPECT_EQ(odrix_secure_protect("", nullptr, 0), -1);
}

TEST_F(SecureTest, WritesNothingIntoTooSmallBuffers) {
  const auto blob = protect("abc");
  ASSERT_FALSE(blob.empty());
  std::vector<uint8_t> small(blob.size(), 0xEE);
  const int32_t len =
      odrix_secure_protect("abc", small.data(), static_cast<int32_t>(blob.size()) - 30);
  EXPECT_GT(len, 0);
  EXPECT_EQ(small, std::vector<uint8_t>(blob.size(), 0xEE));

  const std::string text = toBase64(blob);
  uint8_t out[3] = {0xEE, 0xEE, 0xEE};
  EXPECT_EQ(odrix_secure_unprotect(text.c_str(), out, 2), 3);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(odrix_secure_unprotect(text.c_str(), out, 3), 3);
  EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
}

#ifndef _WIN32
#include <sys/stat.h>

#include <fstream>

// The key lives in the user's config home, private to the user; without it, or with
// another key, nothing unprotects.
TEST_F(SecureTest, KeyFileIsPrivateAndRequired) {
  const auto blob = protect("token");
  ASSERT_FALSE(blob.empty());
  const std::string key = _env.home() + "/nimbrel/token.key";
  struct stat st {};
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(stat((_env.home() + "/nimbrel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string text = toBase64(blob);
  std::ofstream(key, std::ios::binary | std::ios::trunc) << std::string(32, 'k');
  int32_t result = 0;
  unprotect(text, &result);
  EXPECT_EQ(result, -1) << "another key";

  ASSERT_EQ(unlink(key.c_str()), 0);
  unprotect(text, &result);
  EXPECT_EQ(result, -1) << "no key";
  EXPECT_NE(stat(key.c_str(), &st), 0) << "unprotecting never makes a key";
}
#endif
