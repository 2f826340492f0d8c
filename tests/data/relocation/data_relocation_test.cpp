// Moving the data folder: the verified copy and the pointer file.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include "data/data_relocation.h"
#include "support/qt_app.h"
#include "support/qt_print.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace {

// Every file below a folder (relative path -> bytes), links included as "->target".
QMap<QString, QByteArray> snapshotOf(const QString& folder) {
  QMap<QString, QByteArray> out;
  // Hidden entries are listed so that .hidden takes part in comparisons. Links are not followed,
  // otherwise the "loop" link made in a test below would lead the walk back into its own parent.
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    const QString rel = QDir(folder).relativeFilePath(path);
    // The link test has to come first, because isDir() is also true for a link to a folder. Real
    // folders get a key ending in "/", so an empty folder still shows up and differs from an empty
    // file.
    if (info.isSymLink())
      out[rel] = "->" + info.symLinkTarget().toUtf8();
    else if (info.isDir())
      out[rel + "/"] = {};
    else {
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      out[rel] = f.readAll();
    }
  }
  return out;
}

// Gives the copy tests a fresh source folder with four files, one nested and one hidden, and turns
// the outcome of a copy into a string that can be compared.
class RelocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    source = root.mkdir("data");
    root.write("data/config.json", R"({"goal_cm": 100000.0})");
    root.write("data/profiles.json", "[]");
    root.write("data/daily/2024-05.json", QByteArray(1536, 'x'));
    root.write("data/.hidden", "h");
  }

  // The message of the DataMoveException, "" on success, or the text of another error
  // prefixed with "other: ".
  QString failureOf(const QString& from, const QString& to) {
    auto out = runTask(copyDataDir(from, to));
    // A failed copy resets this to an empty result, so counts from an earlier call cannot linger.
    last = out.value.value_or(DataMoveResult{});
    if (out.ok()) return {};
    // Refusals with a message meant for the user arrive as this type. The prefix on other errors
    // keeps the two kinds apart in the expectations.
    if (auto e = out.errorAs<DataMoveException>()) return e->message;
    return "other: " + QString::fromStdString(out.what());
  }

  TempDir root;
  QString source;
  DataMoveResult last;
};

TEST_F(RelocationTest, CopiesEverythingButTemporaryFilesAndLinks) {
  root.write("data/config.json.tmp", "partial");
  root.write("data/daily/2024-05.json.tmp", "partial");
  root.mkdir("data/empty/nested");
  ASSERT_TRUE(QFile::link(root.file("data/profiles.json"), root.file("data/link.json")));
  // This link points above the source; following it would make the copy descend into itself
  // without end.
  ASSERT_TRUE(QFile::link(root.path(), root.file("data/loop")));
  const auto before = snapshotOf(source);

  const QString target = root.file("new/place");  // parents created too
  ASSERT_EQ(failureOf(source, target), "");
  EXPECT_EQ(last.fileCount, 4);
  // The sizes of config.json, profiles.json, 2024-05.json and .hidden, 1560 bytes in all.
  // Temporary files and links add nothing.
  EXPECT_EQ(last.totalBytes, 21 + 2 + 1536 + 1);

  auto expected = before;
  expected.remove("config.json.tmp");
  expected.remove("daily/2024-05.json.tmp");
  expected.remove("link.json");
  expected.remove("loop");
  EXPECT_EQ(snapshotOf(target), expected);
  // Makes sure that the comparison above really covered an empty nested folder.
  EXPECT_TRUE(expected.contains("empty/nested/"));
  EXPECT_EQ(snapshotOf(source), before) << "the source is only read";
}

TEST_F(RelocationTest, ASourceWithATrailingSeparatorGivesTheSameNames) {
  ASSERT_EQ(failureOf(source + "/", root.file("a")), "");
  ASSERT_EQ(failureOf(source, root.file("b")), "");
  EXPECT_EQ(snapshotOf(root.file("a")), snapshotOf(root.file("b")));
  // Holds the count of the second copy, the one without the separator; the snapshots show that the
  // first has the same content.
  EXPECT_EQ(last.fileCount, 4);
}

TEST_F(RelocationTest, RefusesBeforeCopyingAnything) {
  const QString same = "新位置和当前位置是同一个文件夹，不需要搬";
  const QString inside = "新位置在当前数据文件夹里面，请选一个数据文件夹以外的文件夹";
  // A second name for the source: comparing path strings alone would not notice that it is the
  // same folder.
  ASSERT_TRUE(QFile::link(source, root.file("alias")));
  // The relative path "data" in the first case resolves against the working directory, so that has
  // to be the temporary root.
  QDir::setCurrent(root.path());

  root.write("file.txt", "x");
  // The emptiness check has to see hidden entries too, or these two folders would be accepted as
  // targets.
  root.write("hidden_only/.keep", "");
  root.mkdir("hidden_dir_only/.git");
  struct Case {
    const char* label;
    QString from, to, expected;
  } cases[] = {
      {"relative and absolute form", "data", source, same},
      {"with dot-dot", source, source + "/../data", same},
      {"through a link", source, root.file("alias"), same},
      {"inside the source", source, source + "/moved", inside},
      {"deep inside, through a link", source, root.file("alias") + "/a/b", inside},
      {"missing source", root.file("nope"), root.file("t1"),
       "原数据目录不存在：" + root.file("nope")},
      {"target is a file", source, root.file("file.txt"), "选中的是一个文件，请选一个文件夹"},
      {"only a hidden file", source, root.file("hidden_only"),
       "这个文件夹不是空的，请换一个空文件夹"},
      {"only a hidden folder", source, root.file("hidden_dir_only"),
       "这个文件夹不是空的，请换一个空文件夹"},
  };
  // Taken over the whole root and not just the source, so that a created target folder or a
  // leftover probe file would show as well.
  const auto before = snapshotOf(root.path());
  for (const auto& c : cases) EXPECT_EQ(failureOf(c.from, c.to), c.expected) << c.label;
  EXPECT_EQ(snapshotOf(root.path()), before) << "no refusal writes anything";
  // A sibling whose name merely starts like the source is not inside it.
  EXPECT_EQ(failureOf(source, source + "2"), "");
}

#ifndef _WIN32  // modes
TEST_F(RelocationTest, AnUnwritablePlaceFailsTheProbeAndLeavesNothing) {
  QString target;
  TempDir locked;
  if (geteuid() != 0) {
    target = locked.path();
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0555), 0);
  } else {
    // Permissions do not stop root: use an empty system folder that takes no files.
    for (const char* candidate : {"/sys/kernel/software_nodes", "/sys/kernel/iommu_groups"}) {
      // The candidate must be empty, or the copy would be refused for that reason before it tries
      // to write. Trying to create a file shows whether root is really kept out.
      if (QDir(candidate).exists() &&
          QDir(candidate).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) &&
          !QFile(QString(candidate) + "/.probe").open(QIODevice::WriteOnly)) {
        target = candidate;
        break;
      }
    }
    if (target.isEmpty()) GTEST_SKIP() << "no unwritable empty folder for root";
  }
  EXPECT_EQ(failureOf(source, target),
            "这个位置写不进去，请换一个（不要选 Program Files、系统盘根目录、只读盘）");
  EXPECT_FALSE(QFile::exists(target + "/.write_probe"));
  chmod(QFile::encodeName(locked.path()).constData(), 0755);
}
#endif

// The target passes the checks made up front, so the error has to come out of the copying itself.
TEST_F(RelocationTest, AFailureMidwaySaysWhyAndLeavesTheSourceWorking) {
  // A path that fits below the source but is too long below the (longer) target.
  QString deep = "data";
  while (source.size() + deep.size() < 3900) deep += "/" + QString(200, 'd');
  root.write(deep + "/f.json", "deep");
  const auto before = snapshotOf(source);
  // The 240 letters replace the four of "data", so each copied path grows by 236 characters. The
  // file's path has at least 3903 characters in the source and so at least 4139 here, beyond the
  // 4096-byte path limit of Linux.
  const QString target = root.file(QString(240, 't'));

  const QString message = failureOf(source, target);
  // The prefix shows that this is not a DataMoveException: the place was acceptable and the copy
  // broke off later.
  EXPECT_TRUE(message.startsWith("other: ")) << message.toStdString();
  EXPECT_TRUE(message.contains("已中止，原数据未改动")) << message.toStdString();
  EXPECT_EQ(snapshotOf(source), before);
  EXPECT_EQ(failureOf(source, root.file("fresh")), "") << "the source still copies elsewhere";
}

// The unit is chosen before rounding, so 1048575 bytes, just under 1 MB, read "1024.0 KB". MB is
// the largest unit in the table: 5368709120 / 1048576 gives "5120.0 MB". Plain bytes have no
// decimals.
TEST(DataMoveResultTest, SizeText) {
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"},          {512, "512 B"},      {1023, "1023 B"},
               {1024, "1.0 KB"},    {1536, "1.5 KB"},    {1048575, "1024.0 KB"},
               {1048576, "1.0 MB"}, {2097152, "2.0 MB"}, {5368709120, "5120.0 MB"}};
  for (const auto& c : cases) {
    DataMoveResult r;
    r.totalBytes = c.bytes;
    EXPECT_EQ(r.sizeText(), c.text) << c.bytes;
  }
}

// Passes the environment in through the context, so the pointer file lands in a temporary folder
// and the real LOCALAPPDATA is left alone.
class PointerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    ctx.environment.insert("LOCALAPPDATA", local.path());
    ctx.executableFolder = local.path();
  }
  TempDir local;
  DataLocationContext ctx;
};

TEST_F(PointerFileTest, WritesTheTrimmedPathAndReplacesTheOldOne) {
  ASSERT_TRUE(runTask(writeDataDirOverride(" D:\\data ", ctx)).ok());
  EXPECT_EQ(local.read("Nimbrel/datadir.txt"), "D:\\data");
  // The second write replaces the whole content, and the line break at the end is trimmed like the
  // spaces before.
  ASSERT_TRUE(runTask(writeDataDirOverride("/srv/数据\n", ctx)).ok());
  EXPECT_EQ(local.read("Nimbrel/datadir.txt"), "/srv/数据");
  EXPECT_FALSE(local.exists("Nimbrel/datadir.txt.tmp"));
  // The task's value is itself optional; a missing override would turn into "" here and fail the
  // comparison.
  EXPECT_EQ(runTask(readDataDirOverride(ctx)).value->value_or(""), "/srv/数据");
}

TEST_F(PointerFileTest, NoPointerFolderIsTheStateError) {
  // An empty environment has no LOCALAPPDATA. The executable folder is still set, so this also
  // shows that writing does not fall back to it.
  ctx.environment = QProcessEnvironment();
  auto out = runTask(writeDataDirOverride("/x", ctx));
  ASSERT_FALSE(out.ok());
  ASSERT_TRUE(out.errorAs<DataLocationError>());
  EXPECT_EQ(out.errorAs<DataLocationError>()->message(),
            "拿不到 LOCALAPPDATA，无法定位数据目录指针文件");
}

}  // namespace
