// Choosing the data folder from the environment, the pointer file and the executable.
#include <gtest/gtest.h>

#include <QDir>

#include "data/data_location.h"
#include "support/qt_app.h"
#include "support/qt_print.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace {

// The three folders play separate parts: exe holds the default data folder, local holds the
// pointer file, and other is a folder that a pointer can name.
class DataLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // LOCALAPPDATA leads into a temporary folder on every platform, so the pointer file of the
    // user who runs the tests is left alone.
    ensureQtApp();
    ctx.executableFolder = exe.path();
    ctx.environment.insert("LOCALAPPDATA", local.path());
  }
  // Each call reads ctx and the pointer file anew, which lets one test change either between two
  // calls.
  QString resolve() { return *runTask(resolveDataDir(ctx)).value; }
  // Takes bytes, not text, so that a case can hold a byte-order mark or invalid UTF-8.
  void writePointer(const QByteArray& content) { local.write("Nimbrel/datadir.txt", content); }
  // In the system's own form, as it is shown.
  QString defaultDir() const { return QDir::toNativeSeparators(exe.path() + "/odrix_data"); }

  TempDir exe, local, other;
  DataLocationContext ctx;
};

TEST_F(DataLocationTest, TheEnvironmentVariableWinsTrimmedAndUntested) {
  writePointer(other.path().toUtf8());
  ctx.environment.insert("NIMBREL_DATA", "  /no/such/place \t");
  EXPECT_EQ(resolve(), "/no/such/place");
  // Three spaces trim to nothing, so the pointer file written above decides.
  ctx.environment.insert("NIMBREL_DATA", "   ");
  EXPECT_EQ(resolve(), other.path()) << "blank counts as unset";
}

TEST_F(DataLocationTest, ThePointerFileCountsWhenItsFolderExists) {
  // Whatever the pointer file gets wrong, resolving doesn't fail but falls back to the default
  // folder. The byte 0xFF occurs nowhere in UTF-8, so the last content can't be decoded into a
  // path.
  struct Case {
    const char* label;
    QByteArray content;
    QString expected;
  } cases[] = {
      {"plain", other.path().toUtf8(), other.path()},
      {"line break and blanks", "  " + other.path().toUtf8() + "\r\n", other.path()},
      {"byte-order mark", "\xEF\xBB\xBF" + other.path().toUtf8(), other.path()},
      {"empty", "", defaultDir()},
      {"blank", " \n\t ", defaultDir()},
      {"missing folder", (other.path() + "/gone").toUtf8(), defaultDir()},
      {"a file, not a folder", other.write("f.txt", "x").toUtf8(), defaultDir()},
      {"not UTF-8", "\xFF\xFE/tmp", defaultDir()},
  };
  for (const auto& c : cases) {
    writePointer(c.content);
    EXPECT_EQ(resolve(), c.expected) << c.label;
  }
  // The override itself is the trimmed text, whether or not its folder exists.
  writePointer(" /gone/away \n");
  // There are two layers here: the task's value, and in it an optional that is empty when there is
  // no override.
  EXPECT_EQ(runTask(readDataDirOverride(ctx)).value->value_or("none"), "/gone/away");
}

TEST_F(DataLocationTest, WithoutAPointerFileTheDefaultBesideTheExecutable) {
  EXPECT_EQ(resolve(), defaultDir());
  EXPECT_EQ(*runTask(defaultDataDir(ctx)).value, defaultDir());
  EXPECT_FALSE(runTask(readDataDirOverride(ctx)).value->has_value());
}

#ifdef _WIN32
TEST_F(DataLocationTest, OnWindowsNothingStandsInForAMissingLocalAppData) {
  ctx.environment.remove("LOCALAPPDATA");
  ctx.environment.insert("XDG_DATA_HOME", other.path());
  // Both variables lead to a folder with a usable pointer file, so following either one would give
  // local.path() below.
  ctx.environment.insert("HOME", other.path());
  EXPECT_THROW(pointerDir(ctx), DataLocationError);
  other.write("Nimbrel/datadir.txt", local.path().toUtf8());
  EXPECT_EQ(resolve(), defaultDir());
}
#else
TEST_F(DataLocationTest, TheXdgDataHomeStandsInForAMissingLocalAppData) {
  ctx.environment.remove("LOCALAPPDATA");
  ctx.environment.insert("XDG_DATA_HOME", other.path());
  EXPECT_EQ(pointerFile(ctx), other.path() + "/Nimbrel/datadir.txt");
  other.write("Nimbrel/datadir.txt", local.path().toUtf8());
  EXPECT_EQ(resolve(), local.path());

  // A blank LOCALAPPDATA counts as missing. With XDG_DATA_HOME gone too, the folder is built from
  // HOME.
  ctx.environment.insert("LOCALAPPDATA", "   ");
  ctx.environment.remove("XDG_DATA_HOME");
  ctx.environment.insert("HOME", "/home/someone");
  EXPECT_EQ(pointerDir(ctx), "/home/someone/.local/share/Nimbrel");
  // A relative XDG_DATA_HOME is passed over, and HOME decides again.
  ctx.environment.insert("XDG_DATA_HOME", "relative/ignored");
  EXPECT_EQ(pointerDir(ctx), "/home/someone/.local/share/Nimbrel");
}
#endif

TEST_F(DataLocationTest, NoPointerFolderIsAStateErrorForWritersOnly) {
  // With no variables at all there is no place for a pointer file. Asking for its path throws,
  // while reading the override and resolving treat it as no override.
  ctx.environment = QProcessEnvironment();
  try {
    pointerFile(ctx);
    FAIL() << "no error";
  } catch (const DataLocationError& e) {
    EXPECT_EQ(e.message(), "拿不到 LOCALAPPDATA，无法定位数据目录指针文件");
  }
  EXPECT_FALSE(runTask(readDataDirOverride(ctx)).value->has_value());
  EXPECT_EQ(resolve(), defaultDir());
}

TEST_F(DataLocationTest, TheSystemContextUsesTheRealExecutableFolder) {
  const DataLocationContext sys = DataLocationContext::system();
  EXPECT_FALSE(sys.executableFolder.isEmpty());
  EXPECT_TRUE(QFileInfo(sys.executableFolder).isDir());
}

TEST(JoinPathTest, OneSeparatorInTheSystemsOwnForm) {
  const QString joined = QDir::toNativeSeparators("/a/b");
  EXPECT_EQ(joinPath("/a", "b"), joined);
  EXPECT_EQ(joinPath("/a/", "b"), joined);
  // On Windows this first part ends in a backslash, which must count as a separator just as the
  // slash does.
  EXPECT_EQ(joinPath(QDir::toNativeSeparators("/a/"), "b"), joined);
}

}  // namespace
