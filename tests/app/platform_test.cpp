// The platform layer on this system: durable writes and replaces, the library loader's
// path policy, opening folders and the dark-mode question.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <sys/stat.h>

#include "data/errors.h"
#include "platform.h"
#include "support/temp_dir.h"

namespace {

// Exercises the platform functions against the real file system, with each test that needs files
// working in its own TempDir. Results are read back through contentOf or Qt's file queries rather
// than taken from the function's answer alone. contentOf gives an empty array for a file that
// cannot be opened, so a missing file fails the comparison with the expected text.
QByteArray contentOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Platform, WriteAndReplaceLeavesTheNewContentAndNoTemporaryFile) {
  TempDir tmp;
  const QString target = tmp.file("a/b/config.json");  // parents made on the way
  platform::writeAndReplace(target, "one");
  platform::writeAndReplace(target, "two");
  EXPECT_EQ(contentOf(target), "two");
  EXPECT_FALSE(QFileInfo::exists(target + ".tmp"));
}

TEST(Platform, WriteAndReplaceNeverWritesThroughALeftoverLink) {
  TempDir tmp;
  const QString outside = tmp.write("outside.txt", "keep");
  const QString target = tmp.file("config.json");
  // The link sits at the very name the temporary file would take. Opening that name for writing
  // would follow the link and overwrite outside.txt.
  ASSERT_TRUE(QFile::link(outside, target + ".tmp"));
  platform::writeAndReplace(target, "new");
  EXPECT_EQ(contentOf(target), "new");
  EXPECT_EQ(contentOf(outside), "keep");
}

TEST(Platform, WriteAndReplaceFailsWithATextNamingTheFile) {
  TempDir tmp;
  tmp.write("blocker", "a file where a folder should be");
  try {
    // "blocker" is a plain file, so the parent folder cannot be made and the error comes before
    // any write.
    platform::writeAndReplace(tmp.file("blocker/config.json"), "x");
    FAIL() << "no error";
  } catch (const UserError& e) {
    EXPECT_TRUE(e.message().startsWith("无法创建文件夹 ")) << e.what();
  }
}

TEST(Platform, NewFilesAreTheOwnersAloneUnlessAskedOtherwise) {
  TempDir tmp;
  platform::writeNewFile(tmp.file("secret"), "s");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(tmp.file("secret")).constData(), &st), 0);
  // The mask drops the file type bits and keeps the permissions: 0600 is read and write for the
  // owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Platform, MoveWithoutReplaceKeepsWhatIsThere) {
  TempDir tmp;
  const QString from = tmp.write("from", "new");
  const QString to = tmp.write("to", "old");
  EXPECT_FALSE(platform::moveFile(from, to, false));
  EXPECT_EQ(contentOf(to), "old");
  EXPECT_TRUE(platform::moveFile(from, to, true));
  EXPECT_EQ(contentOf(to), "new");
  EXPECT_FALSE(QFileInfo::exists(from));
}

TEST(Platform, LibrariesLoadOnlyByAbsolutePath) {
  QString why;
  // A bare file name would leave the choice of folder to the system loader's search, so it is
  // refused with a reason.
  EXPECT_EQ(platform::loadLibrary(platform::engineLibraryFileName(), &why), nullptr);
  EXPECT_FALSE(why.isEmpty());
  TempDir tmp;
  EXPECT_EQ(platform::loadLibrary(tmp.file("missing.so"), &why), nullptr);
}

TEST(Platform, OpenFolderRefusesWhatIsNotAFolder) {
  TempDir tmp;
  EXPECT_FALSE(platform::openFolder(tmp.write("file.txt", "x")));
  EXPECT_FALSE(platform::openFolder(tmp.file("missing")));
}

TEST(Platform, NoSessionBusMeansNoDarkModeAnswer) {
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  EXPECT_EQ(platform::systemPrefersDark(), std::nullopt);
  qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

TEST(Platform, ExecutableFolderIsWhereThisProgramIs) {
  const QString folder = platform::executableFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(QFileInfo(folder + "/platform_test").isFile());
}

}  // namespace
