// Opening the data folder, the file formats, the save chain and its failures.
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "core/format.h"
#include "data/json.h"
#include "data/json_util.h"
#include "store_test_support.h"
#include "support/config_door.h"

using namespace storetest;
using Json = jsonio::Json;

namespace {

// Gives each test a folder it fills with raw text and the fake secure library in its normal mode.
// Most tests write files by hand, open a store over them, then check both what the store holds and
// what lies in the folder after a save. Opening again from the same folder shows that a value
// truly reached the disk.
class StoreFiles : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // Environment variables belong to the whole process, so a mode or call log left by another
    // test would change how tokens are protected here.
    qunsetenv("FAKE_SECURE_MODE");
    qunsetenv("FAKE_SECURE_CALLS");
    useFakeSecureLibrary();
    // 04:00 UTC falls on 1 May both in UTC and at UTC+8, so motion ingested without a time of its
    // own goes to month 2024-05.
    now = utcTime(2024, 5, 1, 4);  // 12:00 at UTC+8
  }
  // Runs after a failed ASSERT too, so a mode set in the middle of a test does not reach the next
  // one.
  void TearDown() override { qunsetenv("FAKE_SECURE_MODE"); }

  // Reads _dir at each call: a test that assigns _dir moves every later path with it.
  QString path(const char* name) const { return _dir + "/" + name; }
  void put(const char* name, const std::string& text) const { writeText(path(name), text); }
  Json readJson(const char* name) const { return Json::parse(readAll(path(name))); }
  bool exists(const char* name) const { return QFileInfo::exists(path(name)); }
};

// Inserts daysBody as it stands, neither escaped nor checked, so a test can pass members the
// reader must refuse. A member is named owner, bar, date: "|2024-05-01" is a day without an owner,
// "acc1|2024-05-01" is one of acc1's.
std::string monthFile(const std::string& month, const std::string& daysBody) {
  return R"({"schema": 1, "month": ")" + month + R"(", "days": {)" + daysBody + "}}";
}

// Neither file exists, so the store invents a default profile, makes it the active one and marks
// both files to be written. The token is not marked, which is why no credential file appears.
TEST_F(StoreFiles, EmptyFolderGivesDefaultsAndTheFirstSaveWritesConfigThenProfiles) {
  std::vector<QString> order;
  // This test passes a writer of its own because the order of the writes matters here, and the
  // fixture's writer reports only a set of names. The lambda holds order by reference, so order is
  // declared before the store and outlives it.
  auto store = run(OdrixStore::open(_dir, {.writer = [&](const QString& p, const std::string& t) {
                                      order.push_back(QFileInfo(p).fileName());
                                      OdrixStore::atomicWriteFile(p, t);
                                    }}));
  EXPECT_FALSE(exists("daily"));  // opening only reads
  EXPECT_EQ(store->config, [] {
    AppConfig c;
    c.activeProfileId = "p_default";
    return c;
  }());
  ASSERT_EQ(store->profiles.size(), 1u);
  EXPECT_EQ(store->profiles[0].id, "p_default");
  EXPECT_TRUE(store->configDirty());
  EXPECT_TRUE(store->profilesDirty());
  EXPECT_FALSE(store->tokenDirty());

  run(store->save());
  EXPECT_EQ(order, (std::vector<QString>{"config.json", "profiles.json"}));
  EXPECT_FALSE(store->configDirty());
  EXPECT_FALSE(store->profilesDirty());
  EXPECT_FALSE(exists("credential.enc"));
  // The save makes the folder for the months even when there is no month to write.
  EXPECT_TRUE(QFileInfo(path("daily")).isDir());
  EXPECT_TRUE(QDir(path("daily")).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(exists("config.json.tmp"));

  const std::string profilesText = readAll(path("profiles.json"));
  // The first 38 characters fix the two-space indent and the order of the members: schema, then
  // active_id, cut after "p_def".
  EXPECT_EQ(profilesText.substr(0, 38), "{\n  \"schema\": 1,\n  \"active_id\": \"p_def");
  EXPECT_NE(profilesText.back(), '\n');
  const Json profiles = Json::parse(profilesText);
  EXPECT_EQ(profiles["profiles"][0]["name"], "默认（未测量）");
  EXPECT_EQ(readJson("config.json").begin().key(), "schema");

  // A save with nothing dirty writes nothing.
  order.clear();
  run(store->save());
  EXPECT_TRUE(order.empty());
}

// Each member stands or falls alone: a bad name or value drops that record and leaves its
// neighbours. A name without a bar is a day without an owner, and the date must exist in the
// calendar, so 2024-02-30 goes. Names that try to climb out of the folder fail the same date
// check.
TEST_F(StoreFiles, MonthMemberNamesAreSplitAndCheckedOneMemberAtATime) {
  put("daily/2024-05.json", monthFile("2024-05", R"(
        "|2024-05-01": {"cm": 1.0},
        "acc1|2024-05-01": {"cm": 2.0},
        "2024-05-02": {"cm": 3.0},
        "|2024-05-03": 7,
        "acc1|2024-05-04": {"cm": "not a number"},
        "acc1|2024-05-05": {"cm": 5.0, "by_hour": [1, 2, 3]},
        "|../../../evil": {"cm": 9.0},
        "x|..\\2024-05-06": {"cm": 9.0},
        "|2024-13-01": {"cm": 9.0},
        "|2024-02-30": {"cm": 9.0},
        "|2024-05": {"cm": 9.0},
        "": {"cm": 9.0},
        "acc2|2024-05-31": {"cm": 6.0, "owner_id": "someone-else"})"));
  auto store = open();
  std::vector<std::string> got;
  for (const auto& [date, owners] : store->dayBuckets()) {
    for (const auto& r : owners)
      got.push_back(r->ownerId + "|" + date + "=" + std::to_string(int(r->cm)));
  }
  // The owner comes from the member's name: the last record says owner_id "someone-else" inside
  // but is filed under acc2. Days come in date order, and within a day the unowned record comes
  // before acc1's.
  EXPECT_EQ(got, (std::vector<std::string>{"|2024-05-01=1", "acc1|2024-05-01=2", "|2024-05-02=3",
                                           "acc1|2024-05-05=5", "acc2|2024-05-31=6"}));
  // A by_hour list shorter than the day is taken, and its third figure lands at index 2.
  EXPECT_EQ(store->recordsOf("2024-05-05")[0]->byHour[2], 3.0);

  // Saving the month writes only daily/2024-05.json, with the checked records in order.
  store->pruneOlderThan(999);  // marks 2024-05
  // Two of the three are taken, since the last date is no date. Owners "b" and "" may share a day
  // because a record is identified by owner and date together.
  EXPECT_EQ(store->importBackupRecords({DayRecord{.date = "2024-05-01", .cm = 4.0, .ownerId = "b"},
                                        DayRecord{.date = "2024-05-01", .cm = 1.0, .ownerId = ""},
                                        DayRecord{.date = "../../x/2024", .cm = 1.0}}),
            2);
  run(store->save());
  const Json month = readJson("daily/2024-05.json");
  std::vector<std::string> names;
  for (const auto& [name, v] : month["days"].items()) names.push_back(name);
  // The five records read at first are gone after the pruning, and the unowned record is written
  // first although it was imported second.
  EXPECT_EQ(names, (std::vector<std::string>{"|2024-05-01", "b|2024-05-01"}));
  // Beside the month only the copy of the file as it was (it held an unreadable record).
  EXPECT_EQ(QDir(path("daily")).entryList(QDir::Files),
            (QStringList{"2024-05.json", "2024-05.json.broken"}));
  // Nothing was made beside the data folder, so no date out of a file or a backup was used as a
  // path.
  EXPECT_EQ(QDir(_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"data"});
}

// Each file is damaged in a different way and only January can be used. A month whose JSON is cut
// short gives nothing at all, even when a complete record stands before the cut, as in February.
// Names ending in .json.tmp or .JSON are not month files, and neither is a folder with a fitting
// name.
TEST_F(StoreFiles, BrokenFilesNeverStopTheOpeningAndKeepWhatCanBeRead) {
  put("config.json", R"({"schema": 1, "goal_cm": "far"})");
  put("profiles.json", "{\"profiles\": [ {\"id\": \"p1\", ");  // truncated
  put("daily/2024-01.json", monthFile("2024-01", R"("|2024-01-01": {"cm": 1.0})"));
  put("daily/2024-02.json", "{\"schema\": 1, \"days\": {\"|2024-02-01\": {\"cm\": 2.0},");
  put("daily/2024-03.json", "{\"days\": {\"|2024-03-01\": {\"profile_id\": \"\xff\xfe\"}}}");
  put("daily/2024-04.json", R"({"days": [1, 2]})");
  put("daily/2024-05.json", "[]");
  put("daily/2024-06.json", "");
  put("daily/2024-07.json.tmp", monthFile("2024-07", R"("|2024-07-01": {"cm": 7.0})"));
  put("daily/2024-08.JSON", monthFile("2024-08", R"("|2024-08-01": {"cm": 8.0})"));
  put("daily/notes.txt", "hello");
  QDir().mkpath(path("daily/2024-09.json"));  // a folder, not a month file
  auto store = open();
  EXPECT_EQ(store->config.goalCm, 100000.0);
  EXPECT_TRUE(store->configDirty());
  ASSERT_EQ(store->profiles.size(), 1u);
  EXPECT_EQ(store->profiles[0].id, "p_default");
  EXPECT_EQ(store->dayBuckets().keys(), std::vector<std::string>{"2024-01-01"});
  run(store->save());
  // The broken month files stay as they were: their months are not dirty.
  EXPECT_EQ(readAll(path("daily/2024-02.json")).substr(0, 11), "{\"schema\": ");
}

// A save would otherwise destroy the only copy of data that might still be repaired by hand, so
// the unread bytes are kept under a .broken name and compared here exactly.
TEST_F(StoreFiles, UnreadableFilesAreCopiedAsideBeforeASaveReplacesThem) {
  const std::string brokenConfig = R"({"schema": 1, "goal_cm": "far"})";
  const std::string truncatedMonth = "{\"days\": {\"|2024-05-01\": {\"cm\": 2.0},";
  const std::string badMember =
      monthFile("2024-04", R"("|2024-04-01": {"cm": 1.0}, "|2024-04-02": {"cm": "x"})");
  put("config.json", brokenConfig);
  put("daily/2024-05.json", truncatedMonth);
  put("daily/2024-04.json", badMember);
  put("daily/2024-03.json", monthFile("2024-03", R"("|2024-03-01": {"cm": 3.0})"));
  {
    auto store = open();
    // May could not be read, so the store holds no record of it. This motion makes the month
    // dirty, and the save then replaces the truncated file.
    store->ingest(1.0, 10.0, {.at = now});  // today's month is 2024-05: rewritten below
    run(store->save());
  }
  EXPECT_EQ(readAll(path("config.json.broken")), brokenConfig);
  EXPECT_EQ(readAll(path("daily/2024-05.json.broken")), truncatedMonth);
  // April got no new motion, yet one unreadable member is enough for a copy. March was read in
  // full and gets none.
  EXPECT_EQ(readAll(path("daily/2024-04.json.broken")), badMember);
  EXPECT_FALSE(exists("daily/2024-03.json.broken"));
  // The copies are not month files, and a file still broken is not copied twice.
  {
    auto store = open();
    EXPECT_EQ(store->dayBuckets().keys(),
              (std::vector<std::string>{"2024-03-01", "2024-04-01", "2024-05-01"}));
  }
  EXPECT_FALSE(exists("daily/2024-04.json.broken-2"));
  // A new breakage of the same file keeps both versions.
  put("config.json", "{");
  // No save follows, so opening alone makes this copy. The name .broken is already taken by the
  // earlier breakage, hence the -2.
  open();
  EXPECT_EQ(readAll(path("config.json.broken-2")), "{");
}

// An unreadable configuration is refused as a whole: the form with the bad UTF-8 byte also holds a
// good goal_cm of 5, yet the goal is the default 100000.
TEST_F(StoreFiles, ConfigFallsBackForEveryUnreadableForm) {
  for (const std::string& text : {std::string("not json"), std::string("[1]"), std::string("\"x\""),
                                  std::string("{\"goal_cm\": 5, \"theme_mode\": \"\xc3\x28\"}"),
                                  std::string("{\"goal_cm\":"), std::string()}) {
    put("config.json", text);
    auto store = open();
    EXPECT_EQ(store->config.goalCm, 100000.0) << text;
    EXPECT_TRUE(store->configDirty()) << text;
  }
  // Here the configuration is readable and only the profile it names is missing. The goal of 5000
  // stays, the active profile falls back to the first in the list, and that correction marks the
  // configuration alone.
  put("config.json", R"({"schema": 1, "goal_cm": 5000.0, "active_profile_id": "gone"})");
  // The entry 7 is not a profile and is passed over; p1 and p2 remain.
  put("profiles.json", R"({"profiles": [7, {"id": "p1", "name": "A"}, {"id": "p2"}]})");
  auto store = open();
  EXPECT_EQ(store->config.goalCm, 5000.0);
  ASSERT_EQ(store->profiles.size(), 2u);
  EXPECT_EQ(store->config.activeProfileId, "p1");  // the named profile is gone
  EXPECT_TRUE(store->configDirty());
  EXPECT_FALSE(store->profilesDirty());
}

// The later file wins even though the day belongs to the month of the earlier one. The two records
// are not added together, which would give 3.0.
TEST_F(StoreFiles, DuplicateRecordsAcrossMonthFilesKeepTheOneReadLater) {
  put("daily/2024-05.json", monthFile("2024-05", R"("acc|2024-05-01": {"cm": 1.0})"));
  put("daily/2024-06.json", monthFile("2024-06", R"("acc|2024-05-01": {"cm": 2.0})"));
  auto store = open();
  ASSERT_EQ(store->recordsOf("2024-05-01").size(), 1u);
  EXPECT_EQ(store->recordsOf("2024-05-01")[0]->cm, 2.0);
}

// The program opens its store on a thread of its own, where the months are read in place
// rather than on a worker: the same records and statistics either way.
TEST_F(StoreFiles, OpeningOffTheUserInterfaceThreadReadsTheSameDays) {
  // The April file also holds a day of May, so the days have to be put in order across files
  // before a streak can be counted.
  put("daily/2024-04.json", monthFile("2024-04", R"("|2024-04-30": {"cm": 4.0}, )"
                                                 R"("|2024-05-09": {"cm": 2.5, "clicks": 3})"));
  // Read the general way: a member that is not a record is passed over.
  put("daily/2024-05.json", monthFile("2024-05", R"("acc|2024-05-10": {"cm": 1.5}, )"
                                                 R"("|2024-05-08": {"cm": 7.0}, "x": 5)"));
  // Puts each record and two derived statistics into one string, so a single comparison covers
  // both the loading and what is computed from it.
  const auto summary = [](OdrixStore& store) {
    std::string out;
    for (const auto& [date, owners] : store.dayBuckets()) {
      for (const auto& r : owners) {
        out += date + " " + r->ownerId + " " + std::to_string(r->cm) + ";";
      }
    }
    const auto best = store.recordToBeat();
    return out + " streak " + std::to_string(store.streak()) + " best " +
           (best ? best->date : std::string("none"));
  };
  const std::string onUi = summary(*open());
  std::string offUi;
  // Joined at once, so the fixture's members and offUi are never used by two threads at the same
  // time.
  std::thread([&] { offUi = summary(*open()); }).join();
  EXPECT_EQ(offUi, onUi);
  // Two empty summaries would be equal as well, so this checks that a known day is there. The two
  // spaces surround an empty owner, and std::to_string prints 2.5 with six decimals.
  EXPECT_NE(onUi.find("2024-05-09  2.500000;"), std::string::npos) << onUi;
}

// The name is not compared with the month inside. On Unix ".json" is a hidden file, so the listing
// has to include those too.
TEST_F(StoreFiles, EveryFileWhoseNameEndsInJsonIsReadAsAMonthFile) {
  put("daily/.json", monthFile("2024-05", R"("|2024-05-01": {"cm": 1.0})"));
  put("daily/copy of may.json", monthFile("2024-05", R"("|2024-05-02": {"cm": 2.0})"));
  auto store = open();
  EXPECT_EQ(store->totalCm(), 3.0);
}

// With an account named as the data owner, its own and the unowned record of a day become one, and
// an unowned day standing alone just changes its owner. The day of acc2 is left as it was.
TEST_F(StoreFiles, OpeningHandsUnownedDaysToTheDataOwnerAndRewritesTheirMonths) {
  put("config.json", R"({"schema": 1, "data_owner_id": "acc1"})");
  put("daily/2024-05.json",
      monthFile("2024-05", R"("|2024-05-01": {"cm": 10.0, "clicks": 2, "keys": {"A": 1}},
                              "acc1|2024-05-01": {"cm": 5.0, "profile_id": "pa", "keys": {"A": 2}},
                              "|2024-05-02": {"cm": 3.0},
                              "acc2|2024-05-03": {"cm": 1.0})"));
  auto store = open();
  const auto first = store->recordsOf("2024-05-01");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]->ownerId, "acc1");
  // The figures add up: 10 + 5 cm, 2 + 0 clicks, and 1 + 2 presses of A. The unowned record names
  // no profile, so "pa" is kept.
  EXPECT_EQ(first[0]->cm, 15.0);
  EXPECT_EQ(first[0]->clicks, 2);
  EXPECT_EQ(first[0]->keys.get("A"), 3);
  EXPECT_EQ(first[0]->profileId, "pa");
  EXPECT_EQ(store->recordsOf("2024-05-02")[0]->ownerId, "acc1");
  EXPECT_EQ(store->anonymousDayCount(), 0);
  // No save was called, yet nothing is dirty: the opening has already rewritten the month, as the
  // file read next shows.
  EXPECT_TRUE(store->dirtyMonths().empty());
  const Json month = readJson("daily/2024-05.json");
  std::vector<std::string> names;
  for (const auto& [name, v] : month["days"].items()) names.push_back(name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"acc1|2024-05-01", "acc1|2024-05-02", "acc2|2024-05-03"}));
}

TEST_F(StoreFiles, MakingTheFoldersFailsWithATextWhenTheyCannotBeMade) {
  put("blocker", "a file");
  // A plain file stands where the parent folder would be, so no folder can be made below it. The
  // right side is computed first, so path still refers to the old _dir here.
  _dir = path("blocker") + "/data";
  auto store = open();  // reading a folder that is not there gives the defaults
  for (const bool bySave : {false, true}) {
    try {
      if (bySave) {
        run(store->save());
      } else {
        store->makeFolders();
      }
      // FAIL ends the test by returning, not by throwing a StoreError, so the handler below cannot
      // take it for the expected error.
      FAIL() << "made";
    } catch (const StoreError& e) {
      EXPECT_NE(e.message().indexOf(QStringLiteral("无法创建文件夹")), -1);
    }
  }
  EXPECT_TRUE(store->configDirty());  // kept for the next try
}

// ---- the token ----

TEST_F(StoreFiles, TokenRoundTripsThroughCredentialFileAndIsDeletedWhenCleared) {
  {
    auto store = open();
    // Assigning to the field directly marks nothing, so markTokenDirty has to follow or the save
    // would leave the credential file alone.
    fixtureConfig(*store).cloudToken = "secret-令牌";
    store->markTokenDirty();
    run(store->save());
  }
  const std::string stored = readAll(path("credential.enc"));
  EXPECT_EQ(stored.find("secret"), std::string::npos);
  EXPECT_EQ(readAll(path("config.json")).find("secret"), std::string::npos);
  put("credential.enc", "  " + stored + "\r\n");  // white space around it is trimmed
  auto store = open();
  EXPECT_EQ(store->config.cloudToken, "secret-令牌");
  // An empty token that is marked dirty makes the save delete the file instead of storing an empty
  // secret.
  fixtureConfig(*store).cloudToken.clear();
  store->markTokenDirty();
  run(store->save());
  EXPECT_FALSE(exists("credential.enc"));
}

// Three outcomes of reading the credential: a blob that is not recognised and a library that is
// not there both give no token and the file is deleted, while an error during unprotecting gives
// no token but keeps the file byte for byte.
TEST_F(StoreFiles, CredentialThatGivesNothingIsDeletedAndOneThatErrsIsKept) {
  put("config.json", R"({"schema": 1, "cloud_enabled": true})");
  const std::string sealed = *run(SecureStore::protect("tok-abc"));

  put("credential.enc", "AAAAAAAAAAAAAAAAAAAAAAAA");  // not a blob of ours
  EXPECT_EQ(open()->config.cloudToken, "");
  EXPECT_FALSE(exists("credential.enc"));

  put("credential.enc", sealed);
  qputenv("FAKE_SECURE_MODE", QByteArray("bad-utf8"));  // unprotecting raises
  EXPECT_EQ(open()->config.cloudToken, "");
  EXPECT_EQ(readAll(path("credential.enc")), sealed);

  QTemporaryDir noLibrary;
  // The folder is set for the process and not for one store, so it stays in force until it is set
  // again.
  SecureStore::setLibraryFolder(noLibrary.path());
  EXPECT_EQ(open()->config.cloudToken, "");
  EXPECT_FALSE(exists("credential.enc"));
}

// The move happens during opening: the credential file exists before any save. The configuration
// is marked dirty so that the next save rewrites config.json without the token.
TEST_F(StoreFiles, TokenFromAnOlderConfigMovesIntoTheCredentialFile) {
  put("config.json", R"({"schema": 1, "cloud_token": "legacy-token", "goal_cm": 7.0})");
  put("profiles.json", R"({"profiles": [{"id": "p_default"}]})");
  auto store = open();
  EXPECT_EQ(store->config.cloudToken, "legacy-token");
  EXPECT_TRUE(store->configDirty());
  ASSERT_TRUE(exists("credential.enc"));
  run(store->save());
  EXPECT_EQ(readAll(path("config.json")).find("legacy-token"), std::string::npos);
  EXPECT_EQ(open()->config.cloudToken, "legacy-token");
}

TEST_F(StoreFiles, ATokenInTheClearInConfigIsDroppedAlsoWhenTheCredentialFileExists) {
  const std::string sealed = *run(SecureStore::protect("file-token"));
  for (const std::string& credential : {sealed, std::string("not ours at all")}) {
    put("config.json", R"({"schema": 1, "cloud_token": "clear-token", "goal_cm": 7.0})");
    put("profiles.json", R"({"profiles": [{"id": "p_default"}]})");
    put("credential.enc", credential);
    auto store = open();
    // The credential file decides even when it is useless: with a sealed token its value wins, and
    // with an unreadable one the token is empty. The clear text is a fallback only when there is
    // no such file.
    EXPECT_EQ(store->config.cloudToken, credential == sealed ? "file-token" : "");
    EXPECT_TRUE(store->configDirty());
    run(store->save());
    EXPECT_EQ(readAll(path("config.json")).find("clear-token"), std::string::npos);
    EXPECT_EQ(store->config.goalCm, 7.0);
  }
}

// A stored token must never outlive the change that replaced it. If the new one cannot be
// protected or written, the old file goes, and the next start finds no token instead of the
// previous account's.
TEST_F(StoreFiles, AChangedTokenThatCannotBeProtectedRemovesTheOldCredential) {
  {
    auto store = open();
    fixtureConfig(*store).cloudToken = "account-A-token";
    store->markTokenDirty();
    run(store->save());
  }
  ASSERT_TRUE(exists("credential.enc"));
  auto store = open();
  qputenv("FAKE_SECURE_MODE", QByteArray("refuse-protect"));
  fixtureConfig(*store).cloudToken = "account-B-token";
  store->markTokenDirty();
  // A refusal to protect does not make the save fail; it shows only in the missing file and in the
  // token staying dirty.
  run(store->save());
  EXPECT_FALSE(exists("credential.enc"));
  EXPECT_TRUE(store->tokenDirty());  // tried again at the next save
  qunsetenv("FAKE_SECURE_MODE");
  EXPECT_EQ(open()->config.cloudToken, "");  // never signed in as A

  // A failing write of the new token removes the old file as well.
  run(store->save());
  // The same store still held account B's token as dirty, so this save stored it once protecting
  // worked again.
  ASSERT_TRUE(exists("credential.enc"));
  fixtureConfig(*store).cloudToken = "account-C-token";
  store->markTokenDirty();
  writer.failOn("credential.enc");
  EXPECT_NE(errorOf(store->save()), "");
  EXPECT_FALSE(exists("credential.enc"));
}

// ---- failing writes ----

TEST_F(StoreFiles, AFailingTokenWriteDoesNotStopTheOtherFiles) {
  auto store = open();
  fixtureConfig(*store).cloudToken = "tok-xyz";
  store->markTokenDirty();
  store->ingest(12.0, 100.0);
  writer.failOn("credential.enc");
  const std::string error = errorOf(store->save());
  EXPECT_NE(error.find("credential.enc"), std::string::npos);
  // All the other dirty files were written in the save that failed, and each lost its mark. Only
  // the token is left for the retry, which writes credential.enc and nothing else.
  EXPECT_EQ(writer.takeWritten(),
            (std::set<QString>{"config.json", "profiles.json", "2024-05.json"}));
  EXPECT_TRUE(store->tokenDirty());
  EXPECT_FALSE(store->configDirty());
  EXPECT_TRUE(store->dirtyMonths().empty());

  writer.heal();
  EXPECT_EQ(errorOf(store->save()), "");
  EXPECT_EQ(writer.takeWritten(), std::set<QString>{"credential.enc"});
  EXPECT_FALSE(store->tokenDirty());
  EXPECT_EQ(open()->config.cloudToken, "tok-xyz");
}

TEST_F(StoreFiles, AFailingMonthStaysDirtyAndTheOthersAreWritten) {
  auto store = open();
  run(store->save());
  // Taking the names also clears them, so the checks below see only the writes that come after
  // this point.
  writer.takeWritten();
  for (auto d : {utcTime(2024, 5, 1, 4), utcTime(2024, 2, 1, 4), utcTime(2024, 3, 1, 4)}) {
    store->ingest(1.0, 1.0, {.at = d});
  }
  store->markConfigDirty();
  writer.failOn("2024-03.json");
  writer.failOn("config.json");
  // Two files fail but one error is reported, that of config.json, which is written before the
  // months. The failure of 2024-03 shows only in its month staying dirty.
  EXPECT_NE(errorOf(store->save()).find("config.json"), std::string::npos);  // the first error
  EXPECT_EQ(writer.takeWritten(), (std::set<QString>{"2024-02.json", "2024-05.json"}));
  EXPECT_EQ(store->dirtyMonths(), std::vector<std::string>{"2024-03"});
  EXPECT_TRUE(store->configDirty());

  writer.heal();
  run(store->save());
  EXPECT_EQ(writer.takeWritten(), (std::set<QString>{"config.json", "2024-03.json"}));
  EXPECT_TRUE(store->dirtyMonths().empty());
  auto reopened = open();
  EXPECT_EQ(reopened->dayBuckets().size(), 3u);
}

TEST_F(StoreFiles, ARealWriteFailureIsReportedAndTheNextSaveRetries) {
  auto store = open();
  // A folder occupies the name of the temporary file, so the write fails in the file system itself
  // and not through the test's writer. The profiles are still saved.
  QDir().mkpath(path("config.json.tmp"));  // the temporary file cannot be made
  EXPECT_NE(errorOf(store->save()), "");
  EXPECT_TRUE(store->configDirty());
  EXPECT_FALSE(store->profilesDirty());
  EXPECT_FALSE(exists("config.json"));
  QDir(path("config.json.tmp")).removeRecursively();
  EXPECT_EQ(errorOf(store->save()), "");
  EXPECT_TRUE(exists("config.json"));
  EXPECT_FALSE(store->configDirty());
}

// The writer makes missing parent folders itself. When that fails, the message names the folder
// and not the month file that was to go into it.
TEST_F(StoreFiles, AFolderThatCannotBeMadeForAWriteIsNamedInTheError) {
  put("blocker", "a file");
  try {
    OdrixStore::atomicWriteFile(path("blocker") + "/daily/2024-05.json", "{}");
    FAIL() << "written";
  } catch (const StoreError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法创建文件夹 ") + path("blocker") +
                                       QStringLiteral("/daily：")))
        << e.what();
  }
}

// A month loses its dirty mark when its save begins to write, so motion arriving during the write
// marks it anew instead of being forgotten when the write ends. Saves run one after another, and
// the queued one picks up the later changes: 1.0 + 2.0 gives the 3.0 read back.
TEST_F(StoreFiles, ChangesMadeWhileASaveIsWritingGoToTheNextSave) {
  auto store = open();
  store->ingest(1.0, 1.0);
  auto first = run_task_detail::catching(store->save());  // runs up to its first write, then waits
  store->ingest(2.0, 2.0);  // during the write: the month is dirty again
  store->markConfigDirty();
  auto second = run_task_detail::catching(store->save());  // queued behind the first
  auto third = run_task_detail::catching(store->save());
  EXPECT_EQ(store->dirtyMonths(), std::vector<std::string>{"2024-05"});
  for (auto* t : {&first, &second, &third}) {
    // A task can only be moved, hence the loop over pointers. An error in a save is caught and
    // kept in the result instead of thrown here.
    auto out = QCoro::waitFor(std::move(*t));
    EXPECT_FALSE(out.error);
  }
  EXPECT_TRUE(store->dirtyMonths().empty());
  EXPECT_FALSE(store->configDirty());
  EXPECT_EQ(open()->recordsOf("2024-05-01")[0]->cm, 3.0);
}

// A month that lost its last record is written as an empty one and not deleted, otherwise the old
// records would come back at the next opening.
TEST_F(StoreFiles, AMonthWithoutRecordsIsWrittenWithEmptyDays) {
  auto store = open();
  store->ingest(1.0, 1.0);
  run(store->save());
  store->pruneOlderThan(999);
  run(store->save());
  const std::string text = readAll(path("daily/2024-05.json"));
  EXPECT_EQ(text, "{\n  \"schema\": 1,\n  \"month\": \"2024-05\",\n  \"days\": {}\n}");
  EXPECT_TRUE(open()->dayBuckets().empty());
}

TEST_F(StoreFiles, MonthFileFormat) {
  auto store = open();
  // Motion is filed under the data owner set at that moment. The ingest order here is b, a, none,
  // the reverse of the order expected in the file.
  fixtureConfig(*store).dataOwnerId = "b";
  store->ingest(1.5, 10.0, {.at = utcTime(2024, 5, 2, 4), .keys = {{"A", 2}}});
  fixtureConfig(*store).dataOwnerId = "a";
  store->ingest(2.0, 20.0, {.at = utcTime(2024, 5, 2, 4)});
  fixtureConfig(*store).dataOwnerId = "";
  store->ingest(3.0, 30.0, {.at = utcTime(2024, 5, 1, 4)});
  run(store->save());
  const std::string text = readAll(path("daily/2024-05.json"));
  const Json month = Json::parse(text);
  std::vector<std::string> names;
  for (const auto& [name, v] : month["days"].items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"|2024-05-01", "a|2024-05-02", "b|2024-05-02"}));
  EXPECT_EQ(month["days"]["b|2024-05-02"]["owner_id"], "b");
  EXPECT_EQ(month["days"]["b|2024-05-02"]["keys"]["A"], 2);
  EXPECT_EQ(text.substr(0, 44), "{\n  \"schema\": 1,\n  \"month\": \"2024-05\",\n  \"da");
  // A whole number in a fractional field keeps its ".0", so it reads back as the same kind of
  // number.
  EXPECT_NE(text.find("\"cm\": 3.0,"), std::string::npos);
}

// Three years of varied records: the store's month reader files exactly the records the
// general reader (a parsed tree read by DayRecord::fromJson) finds in each file, and a
// load followed by a save writes every month file byte for byte as it was.
TEST_F(StoreFiles, ReaderAgreesWithTheGeneralOneAndALoadThenASaveKeepsTheBytes) {
  // A fixed seed gives the same records on each run with the same library, so a failure can be
  // repeated.
  std::mt19937_64 random(20240501);
  const auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  const auto chance = [&](double p) { return uniform(0, 1) < p; };
  // Labels with a quote, a backslash, a tab, a bar and characters of two to four bytes exercise
  // the escaping on both the write and the read side.
  const char* const labels[] = {"A", "空格", "\"", "\\", "Tab\t", "é", "a|b", "F12", "😀"};
  // The last owner contains a bar itself, so a member name must be split where the date begins and
  // not at the first bar.
  const char* const owners[] = {"", "acc-1", "we|ird"};
  std::vector<DayRecord> records;
  // 1095 days from 2022-01-01 end on 2024-12-30, because 2024 is a leap year. They touch 36
  // months, which is the number of files expected below.
  for (int d = 0; d < 3 * 365; ++d) {
    const std::string date = dateKeyOfDay(sys_days{year{2022} / 1 / 1} + days{d});
    for (const char* owner : owners) {
      if (!chance(0.6)) continue;
      DayRecord r{.date = date,
                  .counts = std::floor(uniform(0, 1e7)),
                  .cm = uniform(0, 2e5),
                  .wheel = uniform(-500, 500),
                  .clicks = int64_t(uniform(0, 1e4)),
                  .profileId = chance(0.5) ? "p_default" : "p_测",
                  .ownerId = owner};
      if (chance(0.2)) r.screens = int64_t(uniform(1, 50));
      if (chance(0.2)) r.taps = int64_t(uniform(1, 1e3));
      if (chance(0.1)) r.shorts = int64_t(uniform(1, 9));
      if (chance(0.1)) r.videoCm = uniform(0, 100);
      if (chance(0.1)) r.videoDwellS = uniform(0, 3600);
      // Replaces the clicks drawn above with the upper limit, which has to be accepted.
      if (chance(0.05)) r.clicks = int64_t(DayRecord::kMaxEvents);  // the largest taken
      for (double& h : r.byHour) h = chance(0.5) ? uniform(0, 9000) : 0.0;
      for (const char* label : labels) {
        if (chance(0.5)) r.keys.add(label, int64_t(uniform(1, 1e6)));
      }
      records.push_back(std::move(r));
    }
  }
  {
    auto store = open();
    // Each owner and date pair occurs once, so a count below the number of records would mean one
    // was refused.
    ASSERT_EQ(store->importBackupRecords(records), int(records.size()));
    run(store->save());
  }
  using Key = std::pair<std::string, std::string>;  // owner, date
  std::map<Key, DayRecord> general;
  std::map<QString, std::string> bytes;
  const QDir daily(path("daily"));
  for (const QString& name : daily.entryList({"*.json"}, QDir::Files)) {
    bytes[name] = readAll(daily.filePath(name));
    const Json file = Json::parse(bytes[name]);
    for (const auto& [member, value] : file["days"].items()) {
      auto [owner, date] = splitRecordMemberName(member);
      DayRecord r = DayRecord::fromJson(date, value);
      // The general reader is given only the date and the value, so the owner from the member's
      // name is set by hand.
      r.ownerId = owner;
      general.emplace(Key{owner, date}, std::move(r));
    }
  }
  ASSERT_EQ(bytes.size(), 36u);
  ASSERT_EQ(general.size(), records.size());

  auto store = open();
  std::map<Key, DayRecord> ours;
  for (const auto& [date, list] : store->dayBuckets()) {
    for (const auto& r : list) ours.emplace(Key{r->ownerId, date}, *r);
  }
  // Equal sizes, together with every general record being found below, mean that neither reader
  // has a record the other lacks.
  ASSERT_EQ(ours.size(), general.size());
  for (const auto& [key, record] : general) {
    const auto it = ours.find(key);
    ASSERT_NE(it, ours.end()) << key.first << "|" << key.second;
    EXPECT_EQ(it->second, record) << key.first << "|" << key.second;
  }
  EXPECT_TRUE(store->dirtyMonths().empty());

  // Every month written again from what was read.
  const QString copy = _tmp.filePath("copy");
  // Nothing is dirty, so a plain save would write no month. Moving to a new folder writes them
  // all, and equal bytes then require that every number is read and printed without loss and that
  // the order of members is kept.
  run(store->relocate(copy));
  const QDir copied(copy + "/daily");
  EXPECT_EQ(copied.entryList({"*.json"}, QDir::Files).size(), int(bytes.size()));
  for (const auto& [name, text] : bytes)
    EXPECT_EQ(readAll(copied.filePath(name)), text) << name.toStdString();
}

}  // namespace
