// Token protection and the credential file through the real engine library, loaded by
// absolute path from its build folder, with a fresh per-user key home for each test.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "store_test_support.h"
#include "support/config_door.h"

struct SecureStoreProbe {
  static bool initWindows() { return SecureStore::_initWindows(); }
};

using namespace storetest;

namespace {

class SecureStoreEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    ASSERT_TRUE(_keys.isValid());
    ASSERT_TRUE(_data.isValid());
    qputenv("XDG_CONFIG_HOME", QByteArray(_keys.path().toUtf8().constData()));
    SecureStore::setLibraryFolder(QStringLiteral(ENGINE_DIR));
  }
  void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

  std::optional<std::string> protect(const std::string& s) { return run(SecureStore::protect(s)); }
  std::optional<std::string> unprotect(const std::string& s) {
    return run(SecureStore::unprotect(s));
  }

  QTemporaryDir _keys;
  QTemporaryDir _data;
};

TEST_F(SecureStoreEngine, RoundTripAndRefusals) {
  ASSERT_TRUE(SecureStoreProbe::initWindows());
  for (const std::string& token :
       {std::string("t"), std::string("令牌 ✓ 😀 mixed"), std::string(600, 'x')}) {
    const auto sealed = protect(token);
    ASSERT_TRUE(sealed) << token;
    if (token.size() > 8) {
      EXPECT_EQ(sealed->find(token), std::string::npos);
    }
    EXPECT_EQ(sealed->find('\n'), std::string::npos);
    EXPECT_EQ(unprotect(*sealed), token);
  }
  const std::string sealed = *protect("the-token");
  std::string edited = sealed;
  edited[edited.size() / 2] = edited[edited.size() / 2] == 'A' ? 'B' : 'A';
  for (const std::string& bad : {edited, std::string("c2hvcnQ="), std::string("short"),
                                 std::string("not base64 at all!!")}) {
    EXPECT_EQ(unprotect(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(protect(""), std::nullopt);
  EXPECT_EQ(unprotect(""), std::nullopt);

#ifndef _WIN32
  // Another user's key does not open the blob (on Windows the key is the logged-on
  // user's, which a test cannot switch).
  QTemporaryDir other;
  qputenv("XDG_CONFIG_HOME", QByteArray(other.path().toUtf8().constData()));
  EXPECT_EQ(unprotect(sealed), std::nullopt);
#endif
}

TEST_F(SecureStoreEngine, TheStoreKeepsTheTokenOnlyInCredentialEnc) {
  const QString dir = _data.filePath("data");
  {
    auto store = run(OdrixStore::open(dir));
    fixtureConfig(*store).cloudToken = "tok-登录-123";
    store->markTokenDirty();
    run(store->save());
  }
  EXPECT_EQ(readAll(dir + "/credential.enc").find("tok-"), std::string::npos);
  EXPECT_EQ(readAll(dir + "/config.json").find("tok-"), std::string::npos);
  EXPECT_EQ(run(OdrixStore::open(dir))->config.cloudToken, "tok-登录-123");

#ifndef _WIN32
  // On another user's account the file gives nothing: signed out and the file deleted.
  QTemporaryDir other;
  qputenv("XDG_CONFIG_HOME", QByteArray(other.path().toUtf8().constData()));
  EXPECT_EQ(run(OdrixStore::open(dir))->config.cloudToken, "");
  EXPECT_FALSE(QFileInfo::exists(dir + "/credential.enc"));
#endif
}

}  // namespace
