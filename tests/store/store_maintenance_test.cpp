// Whole-store operations: claiming unowned days, pruning, moving the folder, profiles,
// backup records, the uploaded-dates list and the cloud mirror file.
#include <gtest/gtest.h>

#include "data/json.h"
#include "store_test_support.h"
#include "support/config_door.h"

using namespace storetest;

namespace {

// Opens and saves a store in the fixture's folder, files a few day records, then runs one
// whole-store operation and checks what it returned and left behind. Records go in through put(),
// and clean() then saves them and empties the writer's list, so dirty months and written file
// names seen later come from the operation under test. Several tests open a second store on the
// same folder to prove that a change reached the disk.
class StoreMaintenance : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    useFakeSecureLibrary();
    store = open(_dir);
    run(store->save());
  }
  void put(const std::string& date, double cm, const std::string& owner = "") {
    // Since this goes through the backup import, a second put for the same date and owner changes
    // nothing unless its cm is larger, while another owner gets a separate record.
    store->importBackupRecords({DayRecord{.date = date, .cm = cm, .ownerId = owner}});
  }
  void clean() {
    run(store->save());
    writer.takeWritten();
  }

  std::unique_ptr<OdrixStore> store;
};

TEST_F(StoreMaintenance, ClaimMovesUnownedRecordsIntoTheAccount) {
  put("2024-04-01", 10.0);
  put("2024-04-01", 5.0, "acc1");
  // Index 1 is the account's record, filed after the unowned one. Marking its profile shows which
  // profile survives the merge.
  store->recordsOf("2024-04-01")[1]->profileId = "pa";
  put("2024-05-02", 3.0);
  put("2024-05-03", 1.0, "other");
  clean();
  // An empty account id claims nothing and marks no month.
  EXPECT_EQ(store->claimAnonymousDays(""), 0);
  EXPECT_TRUE(store->dirtyMonths().empty());
  EXPECT_EQ(store->claimAnonymousDays("acc1"), 2);
  const auto first = store->recordsOf("2024-04-01");
  ASSERT_EQ(first.size(), 1u);
  // The unowned 10 and the account's 5 become one record of 15. A date without a record for the
  // account just changes owner, and another account's date is left alone, so the count is 2.
  EXPECT_EQ(first[0]->cm, 15.0);
  EXPECT_EQ(first[0]->profileId, "pa");
  EXPECT_EQ(store->recordsOf("2024-05-02")[0]->ownerId, "acc1");
  EXPECT_EQ(store->recordsOf("2024-05-03")[0]->ownerId, "other");
  EXPECT_EQ(store->dirtyMonths(), (std::vector<std::string>{"2024-04", "2024-05"}));
  EXPECT_EQ(store->anonymousDayCount(), 0);
  EXPECT_EQ(store->claimAnonymousDays("acc1"), 0);
}

TEST_F(StoreMaintenance, PruneKeepsTheNewestKeysAndBelow1CountsAs1) {
  for (const char* d : {"2024-03-31", "2024-04-10", "2024-04-11", "2024-05-09", "2024-05-10"}) {
    put(d, 1.0);
  }
  clean();
  EXPECT_EQ(store->pruneOlderThan(30), 2);  // keeps 2024-04-11 .. 2024-05-10
  EXPECT_FALSE(store->dayBuckets().contains("2024-04-10"));
  EXPECT_TRUE(store->dayBuckets().contains("2024-04-11"));
  EXPECT_EQ(store->dirtyMonths(), (std::vector<std::string>{"2024-03", "2024-04"}));
  // Zero is treated as one day, so today's key stays and 2024-04-11 and 2024-05-09 go.
  EXPECT_EQ(store->pruneOlderThan(0), 2);
  EXPECT_EQ(store->dayBuckets().keys(), std::vector<std::string>{"2024-05-10"});
  put("2023-01-01", 1.0);
  // 999 clears everything rather than counting days: today's record goes too, though it lies well
  // inside such a span.
  EXPECT_EQ(store->pruneOlderThan(999), 2);
  EXPECT_TRUE(store->dayBuckets().empty());
  run(store->save());
  EXPECT_TRUE(open(_dir)->dayBuckets().empty());
  // A month that lost its last record is still written, with an empty days list, so a reopened
  // store finds nothing there.
  const auto month = nlohmann::json::parse(readAll(_dir + "/daily/2023-01.json"));
  EXPECT_TRUE(month["days"].empty());
}

TEST_F(StoreMaintenance, AddProfileFindsAFreeNameAndMakesItActive) {
  store->profiles.push_back(Profile{.id = "a", .name = "我的鼠标"});
  store->profiles.push_back(Profile{.id = "b", .name = "我的鼠标 (2)"});
  clean();
  EXPECT_EQ(store->addProfile(Profile{.id = "c", .name = "我的鼠标"}), "c");
  // The suffix counts up from 2 until the name is free; (2) is taken, so this becomes (3).
  EXPECT_EQ(store->profiles.back().name, "我的鼠标 (3)");
  EXPECT_EQ(store->config.activeProfileId, "c");
  EXPECT_TRUE(store->profilesDirty());
  EXPECT_TRUE(store->configDirty());
  EXPECT_EQ(store->addProfile(Profile{.id = "d", .name = "新的"}), "d");
  EXPECT_EQ(store->profiles.back().name, "新的");
}

TEST_F(StoreMaintenance, BackupRecordsReplaceOnlySmallerOnes) {
  put("2024-05-01", 100.0);
  clean();
  EXPECT_EQ(store->importBackupRecords({DayRecord{.date = "2024-05-01", .cm = 80.0}}), 0);
  EXPECT_EQ(store->importBackupRecords({DayRecord{.date = "2024-05-01", .cm = 100.0}}), 0);
  EXPECT_TRUE(store->dirtyMonths().empty());
  // The result counts records replaced or added: 120 beats 100, the owner "acc" has nothing on
  // that date, and 2023-02-01 is new.
  EXPECT_EQ(
      store->importBackupRecords({DayRecord{.date = "2024-05-01", .cm = 120.0},
                                  DayRecord{.date = "2024-05-01", .cm = 1.0, .ownerId = "acc"},
                                  DayRecord{.date = "2023-02-01", .cm = 2.0}}),
      3);
  EXPECT_EQ(store->recordsOf("2024-05-01")[0]->cm, 120.0);
  EXPECT_EQ(store->recordsOf("2024-05-01").size(), 2u);
  EXPECT_EQ(store->dirtyMonths(), (std::vector<std::string>{"2024-05", "2023-02"}));
}

TEST_F(StoreMaintenance, UploadedDatesAreMergedForgottenAndSaved) {
  put("2024-05-01", 1.0);
  put("2024-05-02", 1.0);
  // The dates arrive unsorted and are stored sorted. The call saves the config itself, so nothing
  // is left dirty.
  run(store->recordUploaded({"2024-05-02", "2024-04-01", "2024-05-01"}));
  EXPECT_EQ(store->config.uploadedDatesJson, R"(["2024-04-01","2024-05-01","2024-05-02"])");
  EXPECT_FALSE(store->configDirty());
  EXPECT_EQ(open(_dir)->config.uploadedDatesJson, store->config.uploadedDatesJson);
  run(store->forgetAllUploaded());
  EXPECT_EQ(store->config.uploadedDatesJson, R"(["2024-04-01"])");  // not stored locally
  // When the config cannot be written, the error reaches the caller and the config stays dirty, so
  // a later save can still write it.
  writer.failOn("config.json");
  EXPECT_NE(errorOf(store->recordUploaded({"2024-05-03"})), "");
  EXPECT_TRUE(store->configDirty());
}

TEST_F(StoreMaintenance, ClearCloudMirrorDeletesTheFileAndNeverFails) {
  writeText(_dir + "/cloud_mirror.json", "{}");
  run(store->clearCloudMirror());
  EXPECT_FALSE(QFileInfo::exists(_dir + "/cloud_mirror.json"));
  // With the file already gone the call must still succeed; run() would raise its exception here.
  run(store->clearCloudMirror());
}

TEST_F(StoreMaintenance, RelocateWritesEverythingIntoTheNewFolder) {
  put("2024-04-01", 1.0);
  put("2024-05-01", 2.0, "acc");
  fixtureConfig(*store).cloudToken = "tok-123456";
  store->markTokenDirty();
  clean();
  const QString target = _tmp.filePath("moved/deeper");
  run(store->relocate(target));
  EXPECT_EQ(store->dir(), target);
  // clean() left nothing dirty, yet the config, the profiles and both months are written, because
  // the new folder needs the full set.
  EXPECT_EQ(writer.takeWritten(),
            (std::set<QString>{"config.json", "profiles.json", "2024-04.json", "2024-05.json"}));
  EXPECT_FALSE(QFileInfo::exists(target + "/credential.enc"));  // copied with the folder
  auto moved = open(target);
  EXPECT_EQ(moved->totalCm(), 3.0);

  // A folder that cannot be made fails, and the store stays on it.
  writeText(_tmp.filePath("afile"), "x");
  // A plain file stands where the parent folder would have to be, so the path cannot be created.
  const QString bad = _tmp.filePath("afile/data");
  EXPECT_NE(errorOf(store->relocate(bad)), "");
  EXPECT_EQ(store->dir(), bad);
}

TEST_F(StoreMaintenance, RevisionNotifiesItsListeners) {
  std::vector<int> seen;
  QObject::connect(&store->revision, &ChangeCounter::changed, [&](int v) { seen.push_back(v); });
  EXPECT_EQ(store->revision.value(), 0);
  store->revision.raise();
  store->revision.raise();
  // Setting the value it already holds emits nothing, so the listener sees just 1 and 2.
  store->revision.setValue(2);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
