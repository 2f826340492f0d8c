// The platform layer on this system: durable writes and replaces, the library loader's
// path policy, opening folders and the dark-mode question.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "core/platform.h"
#ifdef _WIN32
#include <windows.h>
#endif

#include "core/errors.h"
#include "support/temp_dir.h"

namespace {

// A file that cannot be opened gives the same empty result as an empty one, so callers compare
// with text that is not empty.
QByteArray contentOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Platform, WriteAndReplaceLeavesTheNewContentAndNoTemporaryFile) {
  TempDir tmp;
  const QString target = tmp.file("a/b/config.json");  // parents made on the way
  // The first call creates the file and its parents, the second has to replace a file that exists.
  platform::writeAndReplace(target, "one");
  platform::writeAndReplace(target, "two");
  EXPECT_EQ(contentOf(target), "two");
  EXPECT_FALSE(QFileInfo::exists(target + ".tmp"));
}

TEST(Platform, WriteAndReplaceNeverWritesThroughALeftoverLink) {
  namespace fs = std::filesystem;
  // The lambdas capture nothing, so they convert to the plain function pointer in the table.
  struct Kind {
    const char* name;
    void (*make)(const fs::path& to, const fs::path& link, std::error_code& ec);
  } kinds[] = {
      {"hard link", [](const fs::path& to, const fs::path& link,
                       std::error_code& ec) { fs::create_hard_link(to, link, ec); }},
      {"symbolic link", [](const fs::path& to, const fs::path& link,
                           std::error_code& ec) { fs::create_symlink(to, link, ec); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // A fresh folder for each kind, so the link of one round cannot stand in the way of the next.
    TempDir tmp;
    const QString outside = tmp.write("outside.txt", "keep");
    const QString target = tmp.file("config.json");
    std::error_code ec;
    // The link sits at the temporary name. If it were opened and written as it is, the new content
    // would land in outside.txt, since both kinds of link lead to that file.
    kind.make(platform::toFsPath(outside), platform::toFsPath(target + ".tmp"), ec);
    // Windows lets only privileged users make symbolic links.
    if (ec) continue;
    platform::writeAndReplace(target, "new");
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(contentOf(outside), "keep");
  }
}

TEST(Platform, WriteAndReplaceFailsWithATextNamingTheFile) {
  TempDir tmp;
  // A plain file in place of the parent makes creating the folder fail for any user, root
  // included, which removing permissions would not do.
  tmp.write("blocker", "a file where a folder should be");
  try {
    platform::writeAndReplace(tmp.file("blocker/config.json"), "x");
    FAIL() << "no error";
  } catch (const UserError& e) {
    EXPECT_TRUE(e.message().startsWith("无法创建文件夹 ")) << e.what();
  }
}

TEST(Platform, NewFilesAreTheOwnersAloneUnlessAskedOtherwise) {
#ifdef _WIN32
  GTEST_SKIP() << "no file modes: the user's own folders are the user's alone already";
#endif
  TempDir tmp;
  platform::writeNewFile(tmp.file("secret"), "s");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(tmp.file("secret")).constData(), &st), 0);
  // The mask removes the file type bits; what remains must be read and write for the owner and
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Platform, MoveWithoutReplaceKeepsWhatIsThere) {
  TempDir tmp;
  const QString from = tmp.write("from", "new");
  const QString to = tmp.write("to", "old");
  // A refused move returns false and leaves both files alone; the second move below depends on the
  // source still being there.
  EXPECT_FALSE(platform::moveFile(from, to, false));
  EXPECT_EQ(contentOf(to), "old");
  EXPECT_TRUE(platform::moveFile(from, to, true));
  EXPECT_EQ(contentOf(to), "new");
  EXPECT_FALSE(QFileInfo::exists(from));
}

// Also far outside the years the system's own conversions cover (on Windows 1970–3000).
TEST(Platform, LocalCalendarFieldsAndInstantsRoundTripInAnyYear) {
  // The list takes in year 0, both sides of 1970 and of 3000, and a year that needs a 64-bit
  // time_t.
  for (int year : {0, 1, 1600, 1899, 1969, 1970, 2026, 3000, 3001, 9999, 250000}) {
    SCOPED_TRACE(year);
    std::tm fields{};
    // tm_year counts from 1900, so year 0 is stored as -1900; tm_mon counts from 0, so 2 is March.
    fields.tm_year = year - 1900;
    fields.tm_mon = 2;
    fields.tm_mday = 1;  // the day after a 29 February in leap years
    fields.tm_hour = 12;
    fields.tm_min = 34;
    // A negative value leaves it to the conversion to find out whether daylight saving applies.
    fields.tm_isdst = -1;
    const std::optional<std::time_t> t = platform::localInstant(fields);
    ASSERT_TRUE(t.has_value());
    const std::tm back = platform::localCalendar(*t);
    EXPECT_EQ(back.tm_year, year - 1900);
    EXPECT_EQ(back.tm_mon, 2);
    EXPECT_EQ(back.tm_mday, 1);
    EXPECT_EQ(back.tm_hour, 12);
    EXPECT_EQ(back.tm_min, 34);
    // A day later is 24 hours later, whatever the year.
    fields.tm_mday = 2;
    // This needs a zone whose offset does not change between 1 and 2 March.
    EXPECT_EQ(*platform::localInstant(fields) - *t, 86400);
  }
}

TEST(Platform, LibrariesLoadOnlyByAbsolutePath) {
  QString why;
  // A bare file name would make the system search its own library folders, so it is refused with a
  // reason in why.
  EXPECT_EQ(platform::loadLibrary(platform::engineLibraryFileName(), &why), nullptr);
  EXPECT_FALSE(why.isEmpty());
  TempDir tmp;
  // An absolute path passes the rule but must still yield null when there is no file.
  EXPECT_EQ(platform::loadLibrary(tmp.file("missing.so"), &why), nullptr);
}

TEST(Platform, OpenFolderRefusesWhatIsNotAFolder) {
  TempDir tmp;
  // The first path exists but is a file, the second does not exist, so a mere test for existence
  // would not do.
  EXPECT_FALSE(platform::openFolder(tmp.write("file.txt", "x")));
  EXPECT_FALSE(platform::openFolder(tmp.file("missing")));
}

#ifdef _WIN32
// The personalisation key's AppsUseLightTheme, put back as it was afterwards.
TEST(Platform, TheRegistrysLightThemeValueAnswersTheDarkModeQuestion) {
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  const wchar_t* name = L"AppsUseLightTheme";
  // RegSetKeyValueW creates the key if it is missing, so this also works on an account that never
  // had the value.
  const auto set = [&](DWORD v) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &v, sizeof v) == ERROR_SUCCESS;
  };
  // The destructor puts the value back even when a failed ASSERT leaves the test early.
  struct Restore {
    std::function<void()> run;
    ~Restore() { run(); }
  };
  DWORD saved = 0;
  // The size goes in as the buffer's capacity and comes out as the number of bytes read.
  DWORD size = sizeof saved;
  const bool had = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &saved,
                                &size) == ERROR_SUCCESS;
  // Set up before the first change. It holds saved and had by reference, which works because they
  // are declared earlier and so outlive it. The casts to void give both branches one type.
  const Restore restore{
      [&] { had ? void(set(saved)) : void(RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name)); }};

  // The value asks about the light theme, so 0 means dark and the answer is the inverse; without
  // the value there is no answer at all.
  ASSERT_TRUE(set(0));
  EXPECT_EQ(platform::systemPrefersDark(), std::optional<bool>(true));
  ASSERT_TRUE(set(1));
  EXPECT_EQ(platform::systemPrefersDark(), std::optional<bool>(false));
  RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
  EXPECT_EQ(platform::systemPrefersDark(), std::nullopt);
}
#else
TEST(Platform, NoSessionBusMeansNoDarkModeAnswer) {
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  // The address names a socket that does not exist, so no connection can be made. The result must
  // be empty, not false: unknown is different from light.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  EXPECT_EQ(platform::systemPrefersDark(), std::nullopt);
  qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
#endif

TEST(Platform, ExecutableFolderIsWhereThisProgramIs) {
#ifdef _WIN32
  // The name has to match the test program's file name; renaming the program means changing it
  // here as well.
  const QString self = QStringLiteral("platform_test.exe");
#else
  const QString self = QStringLiteral("platform_test");
#endif
  const QString folder = platform::executableFolder();
  ASSERT_FALSE(folder.isEmpty());
  // Finding the program in the folder rules out a working directory returned by mistake.
  EXPECT_TRUE(QFileInfo(folder + "/" + self).isFile());
}

}  // namespace
