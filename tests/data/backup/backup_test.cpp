// Backups: the text, the exports and their names, listing, reading (and what it refuses),
// adopting the old installation's identifiers, the round trip through a second store and
// the private folder for sharing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/json.h"
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "data/backup.h"
#include "data/json_util.h"
#include "store/store_test_support.h"
#include "support/config_door.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

using namespace storetest;
using Json = jsonio::Json;

namespace {

#ifndef _WIN32
// lstat looks at a link itself and not at its target. The mask keeps the set-id and sticky bits,
// so a comparison with 0600 also proves that they are clear. A missing path gives 0.
mode_t modeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// It returns void because ASSERT macros need that. A failure ends this helper but not the calling
// test. The target need not exist.
void symlinkTo(const QString& target, const QString& link) {
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
            0);
}
#endif

// Hidden and System entries are asked for because QDir leaves out dot files and dangling links
// otherwise, and a leftover of that sort would go unnoticed. Sorting by name makes the result
// comparable with a fixed list.
QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Returns the keys in the order the object holds them. The tests rely on that being the order of
// the text, which is not alphabetical: "app" is followed by "schema".
std::vector<std::string> keysOf(const Json& obj) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : obj.items()) keys.push_back(k);
  return keys;
}

// Each call overwrites the same file, so the result must be taken before the next one; the content
// returned does not depend on the file any more.
std::optional<BackupContent> readText(const TempDir& tmp, const QByteArray& text) {
  return run(readBackup(tmp.write("read/backup_x.json", text)));
}

// Gives each test a store in its own temporary folder, with a clock and a file writer under the
// test's control. Moving now changes the time for stores that are already open, and the writer can
// be told to fail on a named file. Tests add days through put and change the configuration through
// fixtureConfig.
class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    useFakeSecureLibrary();
    dataDir = tmp.file("data");
    store = open(dataDir);
    run(store->save());
  }
  // The clock captures this and reads now at each call, so a store opened here must not outlive
  // the fixture.
  std::unique_ptr<OdrixStore> open(const QString& dir) {
    return run(OdrixStore::open(dir, {.clock = [this] { return now; }, .writer = writer.writer()}));
  }
  // Records enter through the same import a restore uses, which lets a test set the owner and date
  // freely.
  void put(DayRecord r) { store->importBackupRecords({std::move(r)}); }

  TempDir tmp;
  QString dataDir;
  FailingWriter writer;
  system_clock::time_point now = localTime(2024, 5, 1, 9, 30) + seconds{5};
  // Declared last and so destroyed first, while the clock value and the writer it refers to still
  // exist.
  std::unique_ptr<OdrixStore> store;
};

TEST_F(BackupTest, TextHoldsConfigProfilesAndEveryRecordByOwnerAndDate) {
  // Filed out of date order; on 2024-05-01 u1 was filed before the unowned record.
  put({.date = "2024-05-02", .cm = 3.0});
  put({.date = "2024-05-01", .cm = 1.5, .profileId = "p1", .ownerId = "u1"});
  put({.date = "2024-05-01", .cm = 2.0});
  put({.date = "2024-04-30", .cm = 4.0, .ownerId = "u2"});
  // Both are set directly in the configuration; the token must not turn up in the text, whereas
  // the device id belongs to it.
  fixtureConfig(*store).cloudToken = "secret-token";
  fixtureConfig(*store).deviceId = "dev-1";

  // The added microseconds show that the export time is written with six decimals when it has
  // them; the last check of this test has none and expects .000.
  const std::string text = _snapshotContent(*store, now + microseconds{123456});
  const Json root = Json::parse(text);
  EXPECT_EQ(keysOf(root), (std::vector<std::string>{"app", "schema", "exported_at", "config",
                                                    "profiles", "days"}));
  EXPECT_EQ(root["app"], "nimbrel");
  EXPECT_EQ(root["schema"], 1);
  EXPECT_EQ(root["exported_at"], "2024-05-01T09:30:05.123456");
  EXPECT_EQ(root["config"], store->config.toJson());
  ASSERT_EQ(root["profiles"].size(), store->profiles.size());
  EXPECT_EQ(root["profiles"][0], store->profiles[0].toJson());
  // Keys are owner, bar, date, and an unowned record starts with the bar. Order is by date first;
  // within 2024-05-01 it is the order of filing, so u1 precedes the unowned record although it
  // would sort after it.
  EXPECT_EQ(keysOf(root["days"]), (std::vector<std::string>{"u2|2024-04-30", "u1|2024-05-01",
                                                            "|2024-05-01", "|2024-05-02"}));
  // Index 0 is the u1 record because it was filed first on that day.
  EXPECT_EQ(root["days"]["u1|2024-05-01"], store->recordsOf("2024-05-01")[0]->toJson());
  // Parsing the text and writing it again must give the same bytes, which fixes the layout as well
  // as the content.
  EXPECT_EQ(text, jsonio::dumpJson(root));  // two spaces, no final newline
  EXPECT_EQ(text.find("secret-token"), std::string::npos);
  EXPECT_EQ(Json::parse(_snapshotContent(*store, now))["exported_at"], "2024-05-01T09:30:05.000");
}

#ifndef _WIN32  // symbolic links, owners and modes
TEST_F(BackupTest, ExportsInOneMinuteTakeTheNextFreeNameAndNeverReplaceOrFollowLinks) {
  const QString folder = tmp.file("out/deeper");  // missing parents are created
  const QString victim = tmp.write("victim.txt", "keep me");
  // The clock stands still between calls, so each export wants the same name and has to find a
  // free one.
  const auto exportOne = [&] { return QFileInfo(run(exportBackupTo(*store, folder))).fileName(); };

  EXPECT_EQ(exportOne(), "backup_2024-05-01_0930.json");
  EXPECT_EQ(exportOne(), "backup_2024-05-01_0930-2.json");
  EXPECT_EQ(exportOne(), "backup_2024-05-01_0930-3.json");
  // A leftover temporary file of a failed export, and links at a name and at a temporary
  // name, pointing at a file outside.
  tmp.write("out/deeper/backup_2024-05-01_0930-4.json.tmp", "half");
  symlinkTo(victim, folder + "/backup_2024-05-01_0930-5.json");
  symlinkTo(victim, folder + "/backup_2024-05-01_0930-6.json.tmp");
  // The stale regular file at the temporary name does not block number 4. Number 5 is taken, even
  // though by a link, and is passed over. For number 6 only the temporary name is a link, which
  // must be replaced and not written through.
  EXPECT_EQ(exportOne(), "backup_2024-05-01_0930-4.json");
  EXPECT_EQ(exportOne(), "backup_2024-05-01_0930-6.json");
  EXPECT_EQ(tmp.read("victim.txt"), "keep me");
  EXPECT_TRUE(QFileInfo(folder + "/backup_2024-05-01_0930-5.json").isSymLink());

  now += minutes{1};
  EXPECT_EQ(exportOne(), "backup_2024-05-01_0931.json");
  const QString last = folder + "/backup_2024-05-01_0931.json";
  // The snapshot can be compared byte for byte because the export read the same clock value.
  EXPECT_EQ(readAll(last), _snapshotContent(*store, now));
  EXPECT_EQ(modeOf(last), 0600u);
  for (const QString& name : entriesOf(folder))
    EXPECT_FALSE(name.endsWith(".tmp")) << name.toStdString();
  // The first backup still has the text of a minute ago, so none of the later exports touched it.
  EXPECT_EQ(readAll(folder + "/backup_2024-05-01_0930.json"),
            _snapshotContent(*store, now - minutes{1}));
}
#endif

TEST_F(BackupTest, ExportSavesFirstAndAFailedSaveFailsItWritingNothing) {
  // The record is not saved here, so the export has to do it: afterwards no month is pending and
  // the day is in the monthly file.
  put({.date = "2024-05-01", .cm = 7.0});
  const QString file = run(exportBackup(*store));
  EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(dataDir).absoluteFilePath());
  EXPECT_TRUE(store->dirtyMonths().empty());
  EXPECT_NE(readAll(dataDir + "/daily/2024-05.json").find("\"|2024-05-01\""), std::string::npos);

  writer.failOn("config.json");
  // Without a pending change the save would have no reason to write config.json, and the planned
  // failure would not occur.
  store->markConfigDirty();
  const QString folder = tmp.file("out");
  EXPECT_NE(runTask(exportBackupTo(*store, folder)).what(), "");
  // Not even the folder exists, which shows that saving comes before any step of the export
  // itself.
  EXPECT_FALSE(QFileInfo::exists(folder));
  const QString chosen = tmp.file("chosen.json");
  EXPECT_NE(runTask(exportBackupToPath(*store, chosen)).what(), "");
  EXPECT_FALSE(QFileInfo::exists(chosen));
  // The one backup listed is that of the first, successful export.
  EXPECT_EQ(run(listBackups(dataDir)), std::vector<QString>{file});
}

#ifndef _WIN32  // symbolic links, owners and modes
TEST_F(BackupTest, ExportToAPathReplacesWhatIsThereWithoutFollowingALink) {
  const QString path = tmp.write("chosen/sub/nimbrel_backup_2024-05-01_0930.json", "old");
  // Unlike the export into a folder, the path is taken as given: an existing file is replaced and
  // no number is added.
  EXPECT_EQ(run(exportBackupToPath(*store, path)), path);
  EXPECT_EQ(readAll(path), _snapshotContent(*store, now));
  EXPECT_EQ(modeOf(path), 0600u);

  const QString victim = tmp.write("victim.txt", "keep me");
  const QString link = tmp.file("chosen/link.json");
  symlinkTo(victim, link);
  // Links wait at both the final and the temporary name, so neither the write nor the replacement
  // may follow one.
  symlinkTo(victim, link + ".tmp");
  run(exportBackupToPath(*store, link));
  // The link itself has been replaced by a plain file, and its former target keeps its text.
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_EQ(readAll(link), _snapshotContent(*store, now));
  EXPECT_EQ(tmp.read("victim.txt"), "keep me");

  const QString fresh = tmp.file("new/deep/x.json");  // no extension is added either
  run(exportBackupToPath(*store, fresh));
  EXPECT_TRUE(QFileInfo(fresh).isFile());
  // The temporary link is gone as well; what is left is the new file and the folder from the first
  // step.
  EXPECT_EQ(entriesOf(tmp.file("chosen")), (QStringList{"link.json", "sub"}));
}
#endif

#ifndef _WIN32  // symbolic links, owners and modes
TEST_F(BackupTest, ListTakesOnlyPlainBackupFilesNewestNameFirst) {
  // A missing folder is an empty list and not an error.
  EXPECT_TRUE(run(listBackups(tmp.file("missing"))).empty());

  const QString odd = tmp.mkdir("odd");
  tmp.write("odd/backup_a.json", "{}");
  tmp.write("odd/Backup_b.json", "{}");
  tmp.write("odd/backup_c.json.tmp", "{}");
  tmp.mkdir("odd/backup_d.json");
  symlinkTo(odd + "/backup_a.json", odd + "/backup_e.json");
  tmp.write("odd/sub/backup_f.json", "{}");
  // What remains out: a name with a capital B, a temporary file, a folder, a link and a file in a
  // subfolder, even though some of these names match the pattern.
  EXPECT_EQ(run(listBackups(odd)), std::vector<QString>{odd + "/backup_a.json"});

  const QString dir = tmp.mkdir("dated");
  for (const char* name : {"backup_2024-05-01_0930-2.json", "backup_2024-05-02_0000.json",
                           "backup_2024-05-01_0930.json", "backup_2023-12-31_2359.json"}) {
    tmp.write(QStringLiteral("dated/") + name, "{}");
  }
  // This is plain descending order of the names. Within one minute the file without a number comes
  // first, because '.' sorts after '-', although number 2 was written later.
  EXPECT_EQ(run(listBackups(dir)),
            (std::vector<QString>{
                dir + "/backup_2024-05-02_0000.json", dir + "/backup_2024-05-01_0930.json",
                dir + "/backup_2024-05-01_0930-2.json", dir + "/backup_2023-12-31_2359.json"}));
}
#endif

// A key without a bar is a day without an owner. An owner_id inside the record takes precedence
// over the one in the key, so "u1|2024-05-03" ends up with u2. Entries whose date is not real, or
// whose value is not an object, are left out while the rest is still read; schema 2 is accepted
// too.
TEST_F(BackupTest, ReadSplitsKeysIntoOwnerAndDateAndSkipsWhatNamesNoDay) {
  const auto content = readText(tmp, R"({
    "app": "nimbrel", "schema": 2,
    "config": {"device_id": "dev-old", "data_owner_id": "u1", "reported_up_to": "2024-04-30",
               "goal_cm": 5.0},
    "days": {
      "u1|2024-05-01": {"cm": 1.0},
      "|2024-05-01": {"cm": 2.0},
      "2024-05-02": {"cm": 3.0},
      "u1|2024-05-03": {"cm": 4.0, "owner_id": "u2"},
      "notes": {"cm": 5.0},
      "2024-5-1": {"cm": 6.0},
      "u1|bad": {"cm": 7.0},
      "u1|2024-05-04": [1, 2],
      "|2024-05-06": "text",
      "2024-02-30": {"cm": 8.0},
      "a|b|2024-05-05": {"cm": 9.0}
    }
  })");
  ASSERT_TRUE(content);
  EXPECT_EQ(content->origin, (BackupOrigin{"dev-old", "u1", "2024-04-30"}));
  std::vector<std::tuple<std::string, std::string, double>> got;
  for (const DayRecord& r : content->records) got.emplace_back(r.ownerId, r.date, r.cm);
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, std::string, double>>{
                     {"u1", "2024-05-01", 1.0},
                     {"", "2024-05-01", 2.0},
                     {"", "2024-05-02", 3.0},
                     {"u2", "2024-05-03", 4.0},
                     // An owner id may hold a bar; the date follows the last one.
                     {"a|b", "2024-05-05", 9.0}}));

  // A null in place of the days counts as no days, and without a configuration the origin is
  // empty.
  const auto bare = readText(tmp, R"({"app": "nimbrel", "days": null})");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->records.empty());
  EXPECT_EQ(bare->origin, BackupOrigin{});
}

// A known field of the wrong type refuses the whole backup, not just the record that holds it;
// compare the previous test, where a record that is no object at all is merely skipped. The
// application name must match exactly, including case, and bytes that are not valid UTF-8 are
// refused.
TEST_F(BackupTest, ReadYieldsNoneForAnythingButAWellTypedBackupOfThisApplication) {
  const std::vector<QByteArray> cases = {
      "",
      "not json",
      R"({"app": "nimbrel", )",
      "[1, 2]",
      R"("nimbrel")",
      R"({"schema": 1, "days": {}})",
      R"({"app": "other", "days": {}})",
      R"({"app": "Nimbrel"})",
      R"({"app": 1})",
      R"({"app": "nimbrel", "days": []})",
      R"({"app": "nimbrel", "config": [1]})",
      R"({"app": "nimbrel", "config": {"device_id": 5}})",
      R"({"app": "nimbrel", "config": {"data_owner_id": {}}})",
      R"({"app": "nimbrel", "config": {"reported_up_to": true}})",
      R"({"app": "nimbrel", "days": {"|2024-05-01": {"cm": "12"}}})",
      R"({"app": "nimbrel", "days": {"|2024-05-01": {"by_hour": "x"}}})",
      R"({"app": "nimbrel", "days": {"|2024-05-01": {"by_hour": [1, "2"]}}})",
      R"({"app": "nimbrel", "days": {"|2024-05-01": {"keys": [1]}}})",
      R"({"app": "nimbrel", "days": {"|2024-05-01": {"profile_id": 3}}})",
      R"({"app": "nimbrel", "days": {"u1|2024-05-01": {"owner_id": 3}}})",
      "{\"app\": \"nimbrel\", \"config\": {\"device_id\": \"\xff\xfe\"}}",
  };
  for (const QByteArray& text : cases) EXPECT_FALSE(readText(tmp, text)) << text.toStdString();
  // A missing file and a folder give the same empty result as bad text, so a caller has one case
  // to handle.
  EXPECT_FALSE(run(readBackup(tmp.file("missing.json"))));
  EXPECT_FALSE(run(readBackup(tmp.mkdir("a_folder.json"))));
  // The name of the application is the one field that must be there.
  EXPECT_TRUE(readText(tmp, R"({"app": "nimbrel"})"));
}

TEST_F(BackupTest, RestoreOriginAdoptsOnlyWhatCannotMixTwoAccounts) {
  const BackupOrigin all{"dev-old", "u1", "2024-04-30"};
  struct Case {
    const char* name;
    std::function<void(AppConfig&)> before;
    BackupOrigin origin;
    std::vector<std::string> adopted;
  };
  // The rules behind the table: signed in, nothing is taken. The device id is taken only if
  // nothing was reported or uploaded from here, but an id already present does not prevent it. The
  // owner and the reported date are taken only where this installation has none, and an empty
  // value in the origin is not taken.
  const std::vector<Case> cases = {
      {"signed in here", [](AppConfig& c) { c.cloudId = "acc"; }, all, {}},
      {"fresh", [](AppConfig&) {}, all, {"device_id", "data_owner_id", "reported_up_to"}},
      {"reported before",
       [](AppConfig& c) { c.reportedUpTo = "2024-01-01"; },
       all,
       {"data_owner_id"}},
      {"uploaded before",
       [](AppConfig& c) { c.uploadedDatesJson = R"(["2024-01-01"])"; },
       all,
       {"data_owner_id", "reported_up_to"}},
      {"owner set",
       [](AppConfig& c) { c.dataOwnerId = "mine"; },
       all,
       {"device_id", "reported_up_to"}},
      {"empty origin", [](AppConfig&) {}, {}, {}},
      {"device id only", [](AppConfig&) {}, {"dev-old", "", ""}, {"device_id"}},
  };
  for (const Case& c : cases) {
    // A new configuration for each case, so that what one case adopted cannot influence the next.
    fixtureConfig(*store) = AppConfig{};
    fixtureConfig(*store).deviceId = "dev-new";
    c.before(fixtureConfig(*store));
    // Saving clears the pending mark, which the last check of the loop depends on.
    run(store->save());
    const AppConfig before = store->config;
    EXPECT_EQ(restoreOrigin(*store, c.origin), c.adopted) << c.name;
    AppConfig expected = before;
    // The expected configuration is the earlier one plus the adopted fields, and the whole is
    // compared, so a change to any other compared field would show up.
    for (const std::string& key : c.adopted) {
      if (key == "device_id") expected.deviceId = c.origin.deviceId;
      if (key == "data_owner_id") expected.dataOwnerId = c.origin.dataOwnerId;
      if (key == "reported_up_to") expected.reportedUpTo = c.origin.reportedUpTo;
    }
    EXPECT_EQ(store->config, expected) << c.name;
    // Adopting does not mark the configuration as changed. Whoever calls restoreOrigin has to do
    // so before saving, as the round trip test does.
    EXPECT_FALSE(store->configDirty()) << c.name;
  }
}

TEST_F(BackupTest, RecordsRoundTripThroughABackupIntoAnotherStore) {
  // Nearly each field gets its own value, so a mix-up between two of them would show. The two
  // hours add up to the distance: 1000.25 + 234.25 = 1234.5.
  DayRecord full{.date = "2024-05-01",
                 .counts = 12345.0,
                 .cm = 1234.5,
                 .wheel = -3.0,
                 .clicks = 42,
                 .screens = 2,
                 .taps = 3,
                 .shorts = 4,
                 .videoCm = 1.25,
                 .videoDwellS = 2.5,
                 .profileId = "p_default"};
  full.byHour[9] = 1000.25;
  full.byHour[23] = 234.25;
  full.keys.add("A", 5);
  full.keys.add("空格", 2);
  put(full);
  put({.date = "2024-05-01", .cm = 10.0, .ownerId = "u1"});
  put({.date = "2023-12-31", .cm = 0.5, .ownerId = "u2"});
  // A measured profile gives the backup a profile with samples as well; the restore below takes
  // the origin and the day records.
  store->addProfile(Profile{.id = "p2",
                            .name = "测量的",
                            .cpiX = 1600.0,
                            .cpiY = 1590.5,
                            .source = ProfileSource::measured,
                            .samples = {{"X", 10.0, 6299.2, 1600.0}}});
  fixtureConfig(*store).deviceId = "dev-old";
  const QString file = run(exportBackup(*store));

  // A fresh installation elsewhere restores it.
  now += hours{24 * 30};
  // Opened through the fixture, so it shares the clock and the writer but has its own folder.
  auto other = open(tmp.file("other"));
  // The unowned day here is larger than the 1234.5 in the backup and wins, so the import below
  // takes two of the three records.
  other->importBackupRecords({DayRecord{.date = "2024-05-01", .cm = 2000.0}});  // larger: kept
  const auto content = run(readBackup(file));
  ASSERT_TRUE(content);
  // Only the device id was set in the source, so it is the single field to adopt.
  EXPECT_EQ(restoreOrigin(*other, content->origin), std::vector<std::string>{"device_id"});
  EXPECT_EQ(other->importBackupRecords(content->records), 2);
  other->markConfigDirty();
  run(other->save());

  // Reading the folder again shows what reached the disk, not what the other store holds in
  // memory.
  const auto reopened = open(tmp.file("other"));
  EXPECT_EQ(reopened->config.deviceId, "dev-old");
  // Stores may hold the records of a day in a different order, so they are compared by owner. The
  // records are copied out of the references.
  const auto byOwner = [](const std::vector<OdrixStore::DayRef>& records) {
    std::map<std::string, DayRecord> out;
    for (const auto& r : records) out[r->ownerId] = *r;
    return out;
  };
  EXPECT_EQ(byOwner(reopened->recordsOf("2023-12-31")), byOwner(store->recordsOf("2023-12-31")));
  const auto mayFirst = byOwner(reopened->recordsOf("2024-05-01"));
  ASSERT_EQ(mayFirst.size(), 2u);
  EXPECT_EQ(mayFirst.at("").cm, 2000.0);
  // In the source store index 1 is the u1 record, filed after the unowned one.
  EXPECT_EQ(mayFirst.at("u1"), *store->recordsOf("2024-05-01")[1]);

  // Into a store that already holds everything: nothing is taken; into an empty one,
  // every record comes back exactly.
  EXPECT_EQ(reopened->importBackupRecords(content->records), 0);
  auto empty = open(tmp.file("empty"));
  // With nothing there to compete, the unowned day is taken as well, which makes three.
  EXPECT_EQ(empty->importBackupRecords(content->records), 3);
  for (const char* date : {"2023-12-31", "2024-05-01"}) {
    EXPECT_EQ(byOwner(empty->recordsOf(date)), byOwner(store->recordsOf(date))) << date;
  }
}

#ifndef _WIN32  // symbolic links, owners and modes
TEST(BackupShareFolder, IsAFolderOfThisUserAloneAndRefusesLinksAndStrangers) {
  ensureApp();
  TempDir tmp;
  // The folder name carries the effective user id, so users who share a temporary folder do not
  // meet in one place.
  const QString own = QStringLiteral("nimbrel-%1").arg(::geteuid());
  const QString root = tmp.mkdir("tmp");
  const QString folder = shareBackupFolder(root);
  EXPECT_EQ(folder, root + "/" + own + "/share");
  EXPECT_EQ(modeOf(root + "/" + own), 0700u);
  EXPECT_EQ(modeOf(folder), 0700u);
  ::chmod(QFile::encodeName(root + "/" + own).constData(), 0777);
  // The folder was just opened to everyone; asking for it again must bring back mode 0700 and
  // return the same path.
  EXPECT_EQ(shareBackupFolder(root), folder);  // tightened again
  EXPECT_EQ(modeOf(root + "/" + own), 0700u);

  // A backup written into the share folder keeps its own mode 0600 and does not rely on the folder
  // alone.
  auto store = run(OdrixStore::open(tmp.file("data")));
  const QString file = run(exportBackupTo(*store, folder));
  EXPECT_EQ(QFileInfo(file).absolutePath(), folder);
  EXPECT_EQ(modeOf(file), 0600u);

  // Only a StoreError counts as a refusal; any other exception leaves the helper and fails the
  // test.
  const auto refused = [&](const QString& r) {
    try {
      shareBackupFolder(r);
    } catch (const StoreError&) {
      return true;
    }
    return false;
  };
  // The per-user folder is a link to somewhere else, or a file.
  const QString elsewhere = tmp.mkdir("elsewhere");
  symlinkTo(elsewhere, tmp.mkdir("linked") + "/" + own);
  EXPECT_TRUE(refused(tmp.file("linked")));
  // Refusing is not enough: nothing may have been created through the link before the refusal.
  EXPECT_TRUE(entriesOf(elsewhere).isEmpty());
  tmp.write("filed/" + own, "x");
  EXPECT_TRUE(refused(tmp.file("filed")));
  // "share" inside it is a link.
  tmp.mkdir("inner/" + own);
  // Here the per-user folder is a real one and the link sits one level deeper, so both levels have
  // to be checked.
  symlinkTo(elsewhere, tmp.file("inner/" + own + "/share"));
  EXPECT_TRUE(refused(tmp.file("inner")));
  EXPECT_TRUE(entriesOf(elsewhere).isEmpty());
  // Another user's folder (only root can make one here).
  if (::geteuid() == 0) {
    // The name is right and it is a real folder, but its owner is someone else. It must be refused
    // before a share folder is made in it.
    const QString theirs = tmp.mkdir("theirs/" + own);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    EXPECT_TRUE(refused(tmp.file("theirs")));
    EXPECT_FALSE(QFileInfo::exists(theirs + "/share"));
  }
}
#endif

}  // namespace
