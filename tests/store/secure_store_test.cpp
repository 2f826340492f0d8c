/*
 * Drives SecureStore's protect and unprotect against the fake engine library, which is steered
 * through environment variables and logs its calls to a file. The fixture resets that environment
 * and the library folder for each test, since both outlast a single test. Most failures must come
 * back as no value, while plaintext that is not UTF-8 must throw. Tests that need a good blob seal
 * it first, before they switch the fake's mode or the folder.
 */
#include <gtest/gtest.h>

#include "engine/odrix_ffi.h"
#include "store_test_support.h"

// Reaches the binding step by itself: through protect, a library that did not load and one that
// refused both look like nullopt.
struct SecureStoreProbe {
  static bool initWindows() { return SecureStore::_initWindows(); }
};

using namespace storetest;

namespace {

class SecureStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    qunsetenv("FAKE_SECURE_MODE");
    ASSERT_TRUE(_calls.isValid());
    _callsFile = _calls.filePath("calls.txt");
    qputenv("FAKE_SECURE_CALLS", QByteArray(_callsFile.toUtf8().constData()));
    useFakeSecureLibrary();
  }
  void TearDown() override {
    qunsetenv("FAKE_SECURE_MODE");
    qunsetenv("FAKE_SECURE_CALLS");
  }
  // Empty until the first call, because the fake creates the log when it writes to it.
  std::string calls() const { return readAll(_callsFile); }

  QTemporaryDir _calls;
  QString _callsFile;
};

std::optional<std::string> protect(const std::string& s) { return run(SecureStore::protect(s)); }
std::optional<std::string> unprotect(const std::string& s) {
  return run(SecureStore::unprotect(s));
}

TEST_F(SecureStoreTest, RoundTripKeepsTheExactTextAndCallsTheLibraryTwicePerDirection) {
  for (const std::string& token : {std::string("t"), std::string("tok-123.abc"),
                                   std::string("令牌 ✓ 😀 mixed"), std::string(400, 'x')}) {
    const auto sealed = protect(token);
    ASSERT_TRUE(sealed) << token;
    EXPECT_EQ(sealed->find('\n'), std::string::npos);
    EXPECT_NE(*sealed, token);
    EXPECT_EQ(unprotect(*sealed), token);
  }
  // The size query and the fill are two calls of one export each.
  ::unlink(_callsFile.toUtf8().constData());
  // Starts from a deleted log, as the loop above has already written its own calls there.
  const auto sealed = protect("abc");
  ASSERT_TRUE(unprotect(*sealed));
  EXPECT_EQ(calls(), "protect\nprotect\nunprotect\nunprotect\n");
}

TEST_F(SecureStoreTest, EmptyInputAnswersNoneWithoutTouchingTheLibrary) {
  EXPECT_EQ(protect(""), std::nullopt);
  EXPECT_EQ(unprotect(""), std::nullopt);
  // The fake logs before it looks at its input, so an empty log proves that it was never reached.
  EXPECT_EQ(calls(), "");
}

TEST_F(SecureStoreTest, TextThatIsNotAProtectedFormAnswersNone) {
  const std::string sealed = *protect("the-token");
  std::string edited = sealed;
  // Swapping in A or B always changes the character and keeps it valid base64. Marker and token
  // make 21 bytes, so 28 characters; index 14 falls inside the marker, which then no longer
  // matches.
  edited[edited.size() / 2] = edited[edited.size() / 2] == 'A' ? 'B' : 'A';
  for (const std::string& bad : {std::string("c2hvcnQ="), std::string("not base64 at all!!"),
                                 edited, std::string("QUFBQUFBQUFBQUFBQUFBQQ==")}) {
    EXPECT_EQ(unprotect(bad), std::nullopt) << bad;
  }
}

TEST_F(SecureStoreTest, RefusalsAndOddAnswersGiveNone) {
  const std::string sealed = *protect("the-token");
  qputenv("FAKE_SECURE_MODE", QByteArray("refuse"));
  EXPECT_EQ(protect("the-token"), std::nullopt);
  EXPECT_EQ(unprotect(sealed), std::nullopt);
  // A second answer beyond the buffer the first one sized.
  qputenv("FAKE_SECURE_MODE", QByteArray("grow"));
  // The blob is 21 bytes, so the second call claims 22 for a buffer of 21.
  EXPECT_EQ(protect("the-token"), std::nullopt);
  EXPECT_EQ(unprotect(sealed), std::nullopt);
}

TEST_F(SecureStoreTest, BytesThatAreNotUtf8AreAnError) {
  const std::string sealed = *protect("the-token");
  qputenv("FAKE_SECURE_MODE", QByteArray("bad-utf8"));
  EXPECT_THROW(unprotect(sealed), std::runtime_error);
}

TEST_F(SecureStoreTest, MissingOrRelativeLibraryFolderAnswersNoneEveryTime) {
  QTemporaryDir empty;
  const std::string sealed = *protect("the-token");
  for (const QString& folder : {empty.path(), QStringLiteral("relative/folder"), QString()}) {
    SecureStore::setLibraryFolder(folder);
    // The second pass shows that a failed load fails the same way again.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(protect("the-token"), std::nullopt) << folder.toStdString();
      EXPECT_EQ(unprotect(sealed), std::nullopt) << folder.toStdString();
      EXPECT_FALSE(SecureStoreProbe::initWindows());
    }
  }
  // A relative path that happens to hold the library is not opened either.
  QDir::setCurrent(QStringLiteral(FAKE_SECURE_DIR));
  // The current directory now holds the library, so only the path being relative can explain the
  // refusal.
  SecureStore::setLibraryFolder(QStringLiteral("."));
  EXPECT_FALSE(SecureStoreProbe::initWindows());
  // Once the library is there the next call binds it.
  useFakeSecureLibrary();
  EXPECT_TRUE(SecureStoreProbe::initWindows());
  EXPECT_EQ(unprotect(sealed), "the-token");
}

TEST(SecureStoreName, LibraryFileNameIsThePlatformsEngineLibrary) {
#if defined(_WIN32)
  EXPECT_EQ(OdrixEngine::libraryFileName(), "odrix_engine.dll");
#else
  EXPECT_EQ(OdrixEngine::libraryFileName(), "libodrix_engine.so");
#endif
}

}  // namespace
