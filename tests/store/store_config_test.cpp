// Changing the configuration: one setter per field that marks and announces its key, the
// several-field form, and the one operation on the counts per inch in use.
#include <gtest/gtest.h>

#include "data/json.h"
#include "data/json_util.h"
#include "store_test_support.h"
#include "support/config_door.h"

using namespace storetest;

namespace {

class StoreConfig : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    useFakeSecureLibrary();
    store = open(_dir);
    run(store->save());
    QObject::connect(&store->configChanges, &ConfigChanges::changed,
                     [this](std::string_view key) { announced.emplace_back(key); });
  }
  // Saved, and nothing announced so far.
  void clean() {
    run(store->save());
    announced.clear();
  }

  std::unique_ptr<OdrixStore> store;
  std::vector<std::string> announced;
};

using Keys = std::vector<std::string>;

struct SetterCase {
  const char* key;                           // in config.json
  std::function<bool(OdrixStore&)> same;     // sets the value held
  std::function<bool(OdrixStore&)> changed;  // sets another
};

// One field of every kind, and fields kept inside a key of their own ("ai") or read
// through one ("cloud_enabled", the lists).
TEST_F(StoreConfig, TheSetterMarksAndAnnouncesOnlyAChangeWithItsKey) {
  const std::vector<SetterCase> cases = {
      {"goal_cm", [](auto& s) { return s.setConfig(&AppConfig::goalCm, s.config.goalCm); },
       [](auto& s) { return s.setConfig(&AppConfig::goalCm, 2500.0); }},
      {"range_days", [](auto& s) { return s.setConfig(&AppConfig::rangeDays, 7); },
       [](auto& s) { return s.setConfig(&AppConfig::rangeDays, 30); }},
      {"sync_since", [](auto& s) { return s.setConfig(&AppConfig::syncSince, int64_t{0}); },
       [](auto& s) { return s.setConfig(&AppConfig::syncSince, int64_t{1700000000000}); }},
      {"tray_enabled", [](auto& s) { return s.setConfig(&AppConfig::trayEnabled, true); },
       [](auto& s) { return s.setConfig(&AppConfig::trayEnabled, false); }},
      {"theme_mode", [](auto& s) { return s.setConfig(&AppConfig::themeMode, "light"); },
       [](auto& s) { return s.setConfig(&AppConfig::themeMode, std::string("dark")); }},
      {"uploaded_dates", [](auto& s) { return s.setConfig(&AppConfig::uploadedDatesJson, ""); },
       [](auto& s) { return s.setConfig(&AppConfig::uploadedDatesJson, "[\"2024-05-01\"]"); }},
      {"ai", [](auto& s) { return s.setConfig(&AppConfig::aiModel, std::string()); },
       [](auto& s) { return s.setConfig(&AppConfig::aiModel, std::string("m")); }},
      {"cloud_enabled", [](auto& s) { return s.setConfig(&AppConfig::cloudEnabled, false); },
       [](auto& s) { return s.setConfig(&AppConfig::cloudEnabled, true); }},
      {"quick_cpis",
       [](auto& s) { return s.setConfig(&AppConfig::quickCpis, std::vector<double>{}); },
       [](auto& s) { return s.setConfig(&AppConfig::quickCpis, std::vector<double>{1600}); }},
      {"custom_legs",
       [](auto& s) { return s.setConfig(&AppConfig::customLegs, std::vector<CustomLeg>{}); },
       [leg = CustomLeg{.id = "c1", .name = "家", .km = 3}](auto& s) {
         return s.setConfig(&AppConfig::customLegs, std::vector<CustomLeg>{leg});
       }},
  };
  for (const SetterCase& k : cases) {
    SCOPED_TRACE(k.key);
    clean();
    EXPECT_FALSE(k.same(*store));
    EXPECT_FALSE(store->configDirty()) << "an unchanged value marks nothing";
    EXPECT_EQ(announced, Keys{}) << "and announces nothing";
    EXPECT_TRUE(k.changed(*store));
    EXPECT_TRUE(store->configDirty());
    EXPECT_EQ(announced, Keys{k.key});
    EXPECT_FALSE(k.changed(*store)) << "the same value again";
    EXPECT_EQ(announced, Keys{k.key});
  }
  // What was set is what the folder holds after a save.
  run(store->save());
  const auto reopened = open(_dir);
  EXPECT_EQ(reopened->config.goalCm, 2500.0);
  EXPECT_EQ(reopened->config.rangeDays, 30);
  EXPECT_EQ(reopened->config.themeMode, "dark");
  EXPECT_EQ(reopened->config.aiModel, "m");
  EXPECT_EQ(reopened->config.quickCpis, std::vector<double>{1600});
  ASSERT_EQ(reopened->config.customLegs.size(), 1u);
}

// Every field of the configuration is named by the key it is written under.
TEST_F(StoreConfig, EachFieldWrittenToTheFileHasItsKey) {
  AppConfig changed;
  changed.goalCm = 1;
  changed.activeProfileId = "x";
  changed.autostart = true;
  changed.deviceId = "d";
  changed.statusMode = 2;
  changed.reportSeq = 3;
  changed.aiEnabled = true;
  changed.bioStatus = "pending";
  const std::vector<std::string_view> keys = changedConfigKeys(AppConfig{}, changed);
  EXPECT_EQ(keys, (std::vector<std::string_view>{"goal_cm", "active_profile_id", "autostart", "ai",
                                                 "report_seq", "bio_status", "status_mode",
                                                 "device_id"}));
  // Each key the file holds is one configKeyOf names.
  const jsonio::Json written = changed.toJson();
  for (const std::string_view key : keys) EXPECT_TRUE(written.contains(key)) << key;
  EXPECT_EQ(configKeyOf(&AppConfig::aiProvider), "ai");
  EXPECT_EQ(configKeyOf(&AppConfig::cloudToken), "cloud_token");
  EXPECT_EQ(configKeyOf(&AppConfig::uploadedDatesJson), "uploaded_dates");
}

TEST_F(StoreConfig, ChangingSeveralFieldsAnnouncesEachChangedKeyOnceInTheFilesOrder) {
  clean();
  EXPECT_TRUE(store->changeConfig([](AppConfig& c) {
    c.reportSeq = 4;
    c.reportSeqDate = "2024-05-10";
    c.aiEnabled = true;
    c.aiModel = "m";       // the same key as aiEnabled
    c.trayEnabled = true;  // as it was
  }));
  EXPECT_TRUE(store->configDirty());
  EXPECT_EQ(announced, (Keys{"ai", "report_seq", "report_seq_date"}));
  clean();
  EXPECT_FALSE(store->changeConfig([](AppConfig&) {}));
  EXPECT_FALSE(store->configDirty());
  EXPECT_EQ(announced, Keys{});
}

TEST_F(StoreConfig, TheCountsPerInchChangeTheActiveProfileOrAddAMeasuredOne) {
  clean();
  ASSERT_NE(store->activeProfile(), nullptr);
  const std::string id = store->activeProfile()->id;
  // Onboarding's form: values, source and name.
  const Profile* p = store->setActiveProfileCpi(1600, 1600, ProfileSource::preset, "游戏鼠标");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, id);
  EXPECT_EQ(p->name, "游戏鼠标");
  EXPECT_EQ(store->sensitivityX(), 1600);
  EXPECT_TRUE(store->profilesDirty());
  EXPECT_EQ(announced, Keys{"active_profile_id"});
  // Settings' form keeps the name.
  clean();
  p = store->setActiveProfileCpi(950.5, 951, ProfileSource::manual);
  EXPECT_EQ(p->name, "游戏鼠标");
  EXPECT_EQ(p->source, ProfileSource::manual);
  EXPECT_EQ(store->sensitivityY(), 951);
  EXPECT_EQ(announced, Keys{"active_profile_id"});
  // Calibration's form: a measured profile, its name made unique, becomes the active one.
  clean();
  p = store->setActiveProfileCpi(Profile{.id = "p_m",
                                         .name = "游戏鼠标",
                                         .cpiX = 1234,
                                         .cpiY = 1250,
                                         .source = ProfileSource::measured});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, store->activeProfile());
  EXPECT_EQ(p->name, "游戏鼠标 (2)");
  EXPECT_EQ(store->config.activeProfileId, "p_m");
  EXPECT_EQ(store->sensitivityX(), 1234);
  EXPECT_TRUE(store->profilesDirty());
  EXPECT_TRUE(store->configDirty());
  EXPECT_EQ(announced, Keys{"active_profile_id"});
  // Without an active profile nothing changes and nothing is said.
  fixtureConfig(*store).activeProfileId = "gone";
  clean();
  EXPECT_EQ(store->setActiveProfileCpi(400, 400, ProfileSource::manual), nullptr);
  EXPECT_FALSE(store->profilesDirty());
  EXPECT_EQ(announced, Keys{});
  EXPECT_EQ(store->sensitivityX(), 800);
}

}  // namespace
