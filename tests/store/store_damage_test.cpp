// A data folder that others have touched: copies of month files under odd names, files
// far too large, figures no mouse makes, and files the program cannot write.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "data/json.h"
#include "data/json_util.h"
#include "store_test_support.h"
#include "support/config_door.h"

using namespace storetest;
using Json = jsonio::Json;

namespace {

class DamagedFolder : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    useFakeSecureLibrary();
    now = utcTime(2026, 12, 16, 4);  // 12:00 at UTC+8
  }

  QString path(const QString& name) const { return _dir + "/" + name; }
  void put(const QString& name, const std::string& text) const { writeText(path(name), text); }
  bool exists(const QString& name) const { return QFileInfo::exists(path(name)); }
  // The counts of today's unowned record, as the store holds it.
  static double todayCounts(OdrixStore& s) { return s.todayView()->counts; }

  ScopedTz _tz{"Asia/Shanghai"};
};

std::string month(const std::string& key, const std::string& daysBody) {
  return R"({"schema": 1, "month": ")" + key + R"(", "days": {)" + daysBody + "}}";
}

// Copies a file manager or a sync tool leaves beside the real file hold an older today;
// only one of them also holds a day that the real file lacks.
TEST_F(DamagedFolder, CopiesUnderOddNamesNeverReplaceTheMonthsOwnRecords) {
  const std::string stale = R"("|2026-12-16": {"counts": 50000.0, "cm": 500.0})";
  const std::map<QString, std::string> copies = {
      {"daily/2026-12 - 副本.json", month("2026-12", stale)},
      {"daily/2026-12 (1).json", month("2026-12", stale)},
      {"daily/2026-13.json", month("2026-12", stale + R"(, "|2026-12-03": {"cm": 30.0})")},
      {"daily/zz-copy.json", month("2026-12", stale)},
  };
  put("daily/2026-12.json", month("2026-12", R"("|2026-12-16": {"counts": 1000.0, "cm": 10.0})"));
  for (const auto& [name, text] : copies) put(name, text);

  for (int start = 1; start <= 3; ++start) {
    auto store = open();
    EXPECT_EQ(todayCounts(*store), 1000.0 + (start - 1) * 100) << "start " << start;
    ASSERT_EQ(store->recordsOf("2026-12-03").size(), 1u) << "start " << start;
    EXPECT_EQ(store->recordsOf("2026-12-03")[0]->cm, 30.0);
    for (int step = 0; step < 100; ++step) store->ingest(0.01, 1.0);
    run(store->save());
  }
  // The day found only in a copy now lives in its own month file; the copies are untouched.
  const Json own = Json::parse(readAll(path("daily/2026-12.json")));
  EXPECT_EQ(own["days"]["|2026-12-03"]["cm"], 30.0);
  EXPECT_EQ(own["days"]["|2026-12-16"]["counts"], 1300.0);
  for (const auto& [name, text] : copies)
    EXPECT_EQ(readAll(path(name)), text) << name.toStdString();
  EXPECT_FALSE(exists("daily/2026-13.json.broken"));
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A file of a gigabyte (sparse: it reads as blanks and takes no disk) is never read: it is
// renamed aside when its month is written, and the day's motion is saved all the same.
TEST_F(DamagedFolder, AGigabyteMonthFileIsRenamedAsideAndTheDayIsStillSaved) {
  constexpr qint64 kGigabyte = qint64(1) << 30;
  QDir().mkpath(path("daily"));
  for (const QString name : {"daily/2026-12.json", "config.json", "profiles.json"}) {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(kGigabyte));
  }
  put("daily/2026-11.json", month("2026-11", R"("|2026-11-02": {"cm": 2.0})"));
  const long before = peakKilobytes();
  {
    auto store = open();
    EXPECT_EQ(store->dayBuckets().keys(), std::vector<std::string>{"2026-11-02"});
    EXPECT_EQ(store->profiles.size(), 1u);
    store->ingest(4.0, 4000.0);
    run(store->save());
  }
  // Far less than one copy of the file was ever held.
  EXPECT_LT(peakKilobytes() - before, 200 * 1024);
  for (const QString name : {"daily/2026-12.json", "config.json", "profiles.json"}) {
    EXPECT_EQ(QFileInfo(path(name + ".broken")).size(), kGigabyte) << name.toStdString();
    EXPECT_LT(QFileInfo(path(name)).size(), 4096) << name.toStdString();
  }
  auto again = open();
  EXPECT_EQ(todayCounts(*again), 4000.0);
  EXPECT_EQ(again->recordsOf("2026-11-02").size(), 1u);
}

// Each figure of a record at the edge of what is taken and just past it.
TEST_F(DamagedFolder, DaysBeyondWhatAMouseMakesAreSkippedAndTheRestKept) {
  struct Case {
    const char* member;  // one figure of the record of 2026-12-10
    bool taken;
  };
  const std::vector<Case> cases = {
      {R"("cm": 100000000.0)", true},
      {R"("cm": 100000000.5)", false},
      {R"("cm": -0.5)", false},
      {R"("cm": 1e308)", false},
      {R"("counts": 1e12)", true},
      {R"("counts": 1.5e12)", false},
      {R"("counts": -1000000000)", false},
      {R"("wheel": -100000000.0)", true},
      {R"("wheel": -100000001.0)", false},
      {R"("clicks": -9223372036854775808)", false},
      {R"("clicks": 100000001)", false},
      {R"("taps": 5, "screens": -1)", false},
      {R"("video_cm": 1e9)", false},
      {R"("video_dwell_s": 2000000)", false},
      {R"("by_hour": [0, 1e9])", false},
      {R"("keys": {"A": 100000001})", false},
      {R"("keys": {"A": 12})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    QDir(_dir).removeRecursively();
    put("daily/2026-12.json",
        month("2026-12",
              std::string(R"("|2026-12-09": {"cm": 9.0}, "|2026-12-10": {)") + c.member + "}"));
    auto store = open();
    EXPECT_EQ(store->recordsOf("2026-12-09").size(), 1u);
    EXPECT_EQ(store->recordsOf("2026-12-10").size(), c.taken ? 1u : 0u);
    // A refused day keeps its file aside and leaves the month to what was taken.
    run(store->save());
    EXPECT_EQ(exists("daily/2026-12.json.broken"), !c.taken);
    EXPECT_TRUE(std::isfinite(store->totalCm()));
  }
}

// config.json, profiles.json and the token that cannot be written say so at each failed
// save (the state tells the user once) and the rest is saved.
TEST_F(DamagedFolder, AFileThatCannotBeWrittenIsAnnouncedAndTheRestSaved) {
  auto store = open();
  std::vector<QString> told;
  QObject::connect(&store->writeFailures, &WriteFailures::failed,
                   [&](const QString& name, const QString& why) {
                     EXPECT_FALSE(why.isEmpty());
                     told.push_back(name);
                   });
  writer.failOn("config.json");
  writer.failOn("profiles.json");
  store->ingest(1.0, 10.0);
  EXPECT_THROW(run(store->save()), StoreError);
  QCoreApplication::processEvents();
  EXPECT_EQ(told, (std::vector<QString>{"config.json", "profiles.json"}));
  EXPECT_TRUE(exists("daily/2026-12.json"));
  EXPECT_TRUE(store->configDirty());
}

// A folder where config.json belongs is moved aside, so the settings are kept at all.
TEST_F(DamagedFolder, AFolderNamedConfigJsonIsMovedAsideAndTheSettingsSaved) {
  QDir().mkpath(path("config.json/inner"));
  {
    auto store = open();
    fixtureConfig(*store).onboarded = true;
    store->markConfigDirty();
    run(store->save());
  }
  EXPECT_TRUE(QFileInfo(path("config.json.broken/inner")).isDir());
  EXPECT_TRUE(open()->config.onboarded);
}

}  // namespace
