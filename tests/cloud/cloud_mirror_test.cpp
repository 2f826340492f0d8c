// The mirror of other devices' days: reading the file (whole, partial, broken), merging
// pulls and writing the file.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "data/cloud_mirror.h"
#include "data/json.h"
#include "support/qt_app.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

using Json = jsonio::Json;

namespace {

// Runs the load task to its end and rethrows whatever it failed with, so an unexpected failure
// fails the calling test. The value is dereferenced only after that check, since a failed task has
// no result to hand back.
CloudMirror load(const TempDir& dir) {
  ensureQtApp();
  auto out = runTask(CloudMirror::load(dir.path()));
  if (out.error) std::rethrow_exception(out.error);
  return *out.value;
}

// Rethrows like load(), so it suits only tests that expect the save to succeed; the failure test
// runs the task itself and looks at the error.
void save(const CloudMirror& m, const TempDir& dir) {
  ensureQtApp();
  auto out = runTask(m.save(dir.path()));
  if (out.error) std::rethrow_exception(out.error);
}

// The tests compare these as vectors, so the order of the dates counts as well as which ones are
// present.
std::vector<std::string> datesOf(const CloudMirror& m) { return m.days.keys(); }

// The record goes in unchecked and empty strings stay as present keys, which lets a test build
// malformed entries: a null or list record, no date, no device.
Json entry(const char* date, const char* device, Json record) {
  Json e = Json::object();
  e["date"] = date;
  e["device_id"] = device;
  e["record"] = std::move(record);
  return e;
}

// Only cm varies; counts stays at 1.0, so a record refused by merge is refused for its cm.
Json rec(double cm) {
  Json r = Json::object();
  r["counts"] = 1.0;
  r["cm"] = cm;
  return r;
}

TEST(CloudMirrorFile, LoadsWhatItCanAndKeepsABrokenFileAside) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> dates;
    bool broken;
  };
  // A missing "days" is a valid empty mirror, and a null date or a non-object device value is
  // passed over. A number in place of a date's devices ends the reading: with 7 at 2024-05-02, the
  // 1st is kept, the 3rd is lost and the file is set aside.
  const Case cases[] = {
      {"whole",
       R"({"schema":1,"days":{"2024-05-01":{"d1":{"cm":1.0}},"2024-05-02":{"d2":{"cm":2.0}}}})",
       {"2024-05-01", "2024-05-02"},
       false},
      {"no days", R"({"schema":1})", {}, false},
      {"empty date and null date skipped",
       R"({"days":{"2024-05-01":{},"2024-05-02":null,"2024-05-03":{"d":{"cm":1},"e":5}}})",
       {"2024-05-03"},
       false},
      {"stops at a date that is a number",
       R"({"days":{"2024-05-01":{"d":{"cm":1}},"2024-05-02":7,"2024-05-03":{"d":{"cm":1}}}})",
       {"2024-05-01"},
       true},
      {"not json", "{\"days\": {", {}, true},
      {"top level a list", "[1,2]", {}, true},
      {"days a list", R"({"days":[]})", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so a .broken file left by one cannot satisfy the next.
    TempDir dir;
    dir.write("cloud_mirror.json", c.text);
    const CloudMirror m = load(dir);
    EXPECT_EQ(datesOf(m), c.dates);
    EXPECT_EQ(dir.exists("cloud_mirror.json.broken"), c.broken);
    if (c.broken) {
      // The file set aside holds the original bytes, so nothing the reader gave up on is lost.
      EXPECT_EQ(dir.read("cloud_mirror.json.broken"), QByteArray(c.text));
    }
  }
}

// A gigabyte (sparse) is not read but renamed aside; the next save starts afresh.
TEST(CloudMirrorFile, AFileFarTooLargeIsRenamedAsideUnread) {
  TempDir dir;
  {
    // The enclosing block closes the file before load() has to rename it.
    QFile f(dir.file("cloud_mirror.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(1) << 30));
  }
  const CloudMirror m = load(dir);
  EXPECT_TRUE(m.empty());
  EXPECT_FALSE(QFileInfo::exists(dir.file("cloud_mirror.json")));
  // The full length under the new name shows a rename, not a shortened copy.
  EXPECT_EQ(QFileInfo(dir.file("cloud_mirror.json.broken")).size(), qint64(1) << 30);
}

TEST(CloudMirrorFile, MissingFileGivesAnEmptyMirror) {
  TempDir dir;
  EXPECT_TRUE(load(dir).empty());
  EXPECT_FALSE(dir.exists("cloud_mirror.json.broken"));
}

TEST(CloudMirrorFile, MergeSkipsOwnDeviceAndBadEntriesAndTheLaterEntryWins) {
  CloudMirror m;
  const std::vector<Json> entries = {
      entry("2024-05-01", "other", rec(1)),
      entry("2024-05-01", "mine", rec(2)),          // own device
      entry("2024-05-02", "other", Json()),         // record null
      entry("2024-05-03", "other", Json::array()),  // record a list
      entry("", "other", rec(3)),                   // no date
      entry("2024-05-04", "", rec(3)),              // no device
      Json("not an object"),
      entry("2024-05-01", "other", rec(5)),  // replaces the first
      entry("2024-05-01", "third", rec(6)),
  };
  m.merge(entries, "mine");
  // This has to be an ASSERT: the find() below is dereferenced without a check.
  ASSERT_EQ(datesOf(m), std::vector<std::string>{"2024-05-01"});
  const CloudMirror::Devices& devices = *m.days.find("2024-05-01");
  // A replaced device keeps its place: "other" stays ahead of "third" although its last entry, cm
  // 5, came late in the list.
  EXPECT_EQ(devices.keys(), (std::vector<std::string>{"other", "third"}));
  EXPECT_EQ((*devices.find("other"))->at("cm"), 5);
  // Nothing is removed by a later pull that no longer carries a date.
  m.merge({entry("2024-06-01", "other", rec(1))}, "mine");
  EXPECT_EQ(datesOf(m), (std::vector<std::string>{"2024-05-01", "2024-06-01"}));
}

// A pulled day whose figures no mouse makes is refused; the pull's other days are kept.
TEST(CloudMirrorFile, MergeRefusesDaysBeyondWhatAMouseMakes) {
  CloudMirror m;
  m.merge({entry("2024-05-01", "a", rec(1e308)), entry("2024-05-02", "a", rec(-1)),
           entry("2024-05-03", "a", rec(1e8)), entry("2024-05-04", "a", rec(2))},
          "mine");
  // 1e308 is a finite double and still refused, as is -1, while 1e8 passes: the upper limit lies
  // somewhere from 1e8 up to 1e308.
  EXPECT_EQ(datesOf(m), (std::vector<std::string>{"2024-05-03", "2024-05-04"}));
}

TEST(CloudMirrorFile, SaveWritesTheFileFormAndReadsBackTheSame) {
  TempDir dir;
  CloudMirror m;
  // The later date goes in first on purpose: the expected text below lists 2024-05-02 before
  // 2024-05-01, so the file keeps the order of merging and does not sort.
  m.merge({entry("2024-05-02", "b", rec(2.5)), entry("2024-05-01", "a", rec(1))}, "");
  save(m, dir);
  const QByteArray first = dir.read("cloud_mirror.json");
  EXPECT_EQ(first.toStdString(),
            "{\n  \"schema\": 1,\n  \"days\": {\n    \"2024-05-02\": {\n      \"b\": {\n"
            "        \"counts\": 1.0,\n        \"cm\": 2.5\n      }\n    },\n"
            "    \"2024-05-01\": {\n      \"a\": {\n        \"counts\": 1.0,\n"
            "        \"cm\": 1.0\n      }\n    }\n  }\n}");
  EXPECT_FALSE(dir.exists("cloud_mirror.json.tmp"));
  // The second save goes over an existing file and must give identical bytes.
  save(m, dir);
  EXPECT_EQ(dir.read("cloud_mirror.json"), first);
  const CloudMirror back = load(dir);
  EXPECT_EQ(back.fileText(), m.fileText());
}

TEST(CloudMirrorFile, FailedSaveReachesTheCaller) {
  TempDir dir;
  // The child folder keeps the directory from being empty, so it can be neither overwritten by a
  // file nor removed as an empty folder.
  dir.mkdir("cloud_mirror.json/blocked");  // a folder where the file should go
  CloudMirror m;
  m.merge({entry("2024-05-01", "a", rec(1))}, "");
  ensureQtApp();
  auto out = runTask(m.save(dir.path()));
  EXPECT_TRUE(out.error != nullptr);
}

}  // namespace
