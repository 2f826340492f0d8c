// Small data folders, each a few lines of JSON, through opening, a save and a reopening:
// what the store keeps of them and where.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <limits>
#include <map>

#include "data/json.h"
#include "store_test_support.h"

using namespace storetest;
using Json = jsonio::Json;

namespace {

// 9223372036854775807 still fits int64_t, but adding even 1 to it would overflow, so a case that
// counted on top of the stored figure could not give the small sums checked below.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// One folder on disk and what becomes of it. The designated initialisers below must follow the
// order of these members. files and use may be left out, but check has no default, and calling an
// empty std::function throws.
struct FolderCase {
  const char* what;
  std::map<QString, std::string> files{};  // relative path → content
  // Runs on the first opening, before the save.
  std::function<void(OdrixStore&)> use = [](OdrixStore&) {};
  // Runs on the reopened store; `dir` is the data folder.
  std::function<void(const OdrixStore&, const QString& dir)> check;
};

// Splices days in as raw JSON members without checking them, so a case can write malformed keys or
// figures. A key is the owner, a bar and the date, and an empty owner leaves the bar in front:
// "|2026-12-15".
std::string month(const std::string& key, const std::string& days) {
  return R"({"schema": 1, "month": ")" + key + R"(", "days": {)" + days + "}}";
}

// Uses EXPECT because ASSERT cannot leave a function that returns a value. With no record it
// answers a default DayRecord, so the caller's checks fail instead of dereferencing a missing
// pointer; with several it answers the first after reporting the count.
DayRecord only(const OdrixStore& store, const std::string& date) {
  const auto records = store.recordsOf(date);
  EXPECT_EQ(records.size(), 1u) << date;
  return records.empty() ? DayRecord{} : *records.front();
}

// Reads the month file as it lies on disk, past the store. Empty text gives a default Json instead
// of going to the parser.
Json monthJson(const QString& dir, const char* name) {
  const std::string text = readAll(dir + "/daily/" + name);
  return text.empty() ? Json() : Json::parse(text);
}

// Spliced into the files as a JSON number and searched for again in the copy kept aside.
const std::string kMaxText = std::to_string(kMax);

class DataFolder : public StoreFixture {
 protected:
  // The base fixture goes first, then the fake library and the clock, all before a case opens a
  // store. The fixed time makes every ingest below land on 2026-12-16.
  void SetUp() override {
    StoreFixture::SetUp();
    useFakeSecureLibrary();
    now = utcTime(2026, 12, 16, 4);  // 12:00 at UTC+8
  }
};

TEST_F(DataFolder, OpenSaveReopen) {
  const FolderCase cases[] = {
      // A figure no mouse makes comes from a damaged file: that record is not read, the
      // file is kept aside and the month written again with the rest.
      {.what = "a key count past what a mouse makes drops its record, the rest stays",
       .files = {{"daily/2026-12.json",
                  month("2026-12", R"("|2026-12-16": {"keys": {"A": )" + kMaxText + R"(, "B": 1}},
                                                             "|2026-12-15": {"cm": 3.0})")}},
       .use =
           [](OdrixStore& s) {
             // No distance, one press of A. If the stored figure had survived, the sum would
             // overflow instead of giving the 1 expected below.
             s.ingest(0, 0, {.keys = {{"A", 1}}});
           },
       .check =
           [](const OdrixStore& s, const QString& dir) {
             const DayRecord r = only(s, "2026-12-16");
             EXPECT_EQ(r.keys.get("A"), 1);
             // B was stored as a plausible 1 beside the bad A, so 0 shows that the whole record is
             // dropped, not just the key out of range.
             EXPECT_EQ(r.keys.get("B"), 0);
             EXPECT_EQ(only(s, "2026-12-15").cm, 3.0);
             const std::string kept = readAll(dir + "/daily/2026-12.json.broken");
             EXPECT_NE(kept.find(kMaxText), std::string::npos) << kept;
           }},
      {.what = "clicks added onto a stored impossible count start from nothing",
       .files = {{"daily/2026-12.json",
                  month("2026-12", R"("|2026-12-16": {"clicks": )" + kMaxText + "}")}},
       .use = [](OdrixStore& s) { s.ingest(1.0, 1.0, {.clicks = 5}); },
       .check = [](const OdrixStore& s,
                   const QString&) { EXPECT_EQ(only(s, "2026-12-16").clicks, 5); }},
      {.what = "an unowned record past the bounds is not adopted beside an owned one",
       .files = {{"config.json", R"({"data_owner_id": "acc1"})"},
                 {"daily/2026-12.json",
                  month("2026-12", R"("|2026-12-01": {"clicks": )" + kMaxText +
                                       R"(}, "acc1|2026-12-01": {"clicks": 2})")}},
       .check =
           [](const OdrixStore& s, const QString&) {
             // The count inside only() matters here too: a second record for the date would mean
             // that the unowned one had been kept beside acc1's.
             const DayRecord r = only(s, "2026-12-01");
             EXPECT_EQ(r.ownerId, "acc1");
             EXPECT_EQ(r.clicks, 2);
           }},
      {.what = "a created date no clock time can hold is written back as it was read",
       .files = {{"profiles.json",
                  R"({"profiles": [{"id": "p1", "name": "旧鼠标", "cpi_x": 800, "cpi_y": 800,
                      "created": "0000-01-01"}]})"},
                 {"config.json", R"({"active_profile_id": "p1"})"}},
       .use = [](OdrixStore& s) { s.markProfilesDirty(); },
       .check =
           [](const OdrixStore&, const QString& dir) {
             const Json profiles = Json::parse(readAll(dir + "/profiles.json"));
             const Json& created = profiles["profiles"][0]["created"];
             // Stops here if the date was lost, since get<std::string>() on a value that is not a
             // string would fail less clearly.
             ASSERT_TRUE(created.is_string()) << created.dump();
             // Only the ten characters of the date are compared, so a time of day written after
             // them is allowed.
             EXPECT_EQ(created.get<std::string>().substr(0, 10), "0000-01-01");
           }},
      {.what = "a date-time beyond what the program can count is read as no date",
       .files = {{"profiles.json",
                  R"({"profiles": [{"id": "p1", "name": "m", "cpi_x": 800, "cpi_y": 800,
                      "created": "+999999-01-01T00:00:00Z"}]})"},
                 {"config.json", R"({"active_profile_id": "p1"})"}},
       .use = [](OdrixStore& s) { s.markProfilesDirty(); },
       .check =
           [](const OdrixStore& s, const QString&) {
             // Guards the index on the next line: the profile itself must survive, and only its
             // date is missing.
             ASSERT_EQ(s.profiles.size(), 1u);
             EXPECT_FALSE(s.profiles[0].created.has_value());
           }},
      {.what = "a record filed in the wrong month file moves to its own month",
       .files = {{"daily/2026-11.json", month("2026-11", R"("|2026-11-29": {"cm": 1.0})")},
                 {"daily/2026-12.json", month("2026-12", R"("|2026-11-30": {"cm": 2.0},
                                                             "|2026-12-01": {"cm": 3.0})")}},
       .check =
           [](const OdrixStore& s, const QString& dir) {
             EXPECT_EQ(only(s, "2026-11-30").cm, 2.0);
             EXPECT_EQ(only(s, "2026-11-29").cm, 1.0);
             // The case has no use step, so opening alone must leave both months due for saving;
             // otherwise the files would still hold the record where it was misfiled.
             const Json nov = monthJson(dir, "2026-11.json");
             const Json dec = monthJson(dir, "2026-12.json");
             EXPECT_TRUE(nov["days"].contains("|2026-11-30")) << nov.dump();
             EXPECT_TRUE(nov["days"].contains("|2026-11-29")) << nov.dump();
             EXPECT_FALSE(dec["days"].contains("|2026-11-30")) << dec.dump();
             EXPECT_TRUE(dec["days"].contains("|2026-12-01")) << dec.dump();
           }},
      {.what = "a misfiled record meets its month's own record of that owner and date",
       .files = {{"daily/2026-11.json", month("2026-11", R"("|2026-11-30": {"cm": 1.0})")},
                 {"daily/2026-12.json", month("2026-12", R"("|2026-11-30": {"cm": 2.0})")}},
       .check =
           [](const OdrixStore& s, const QString& dir) {
             // The file read later wins, as for any two records of one owner and date.
             EXPECT_EQ(only(s, "2026-11-30").cm, 2.0);
             // The winner must also reach November's file, replacing the 1.0 stored there; the
             // reopened store alone would not show which file it came from.
             EXPECT_EQ(monthJson(dir, "2026-11.json")["days"]["|2026-11-30"]["cm"], 2.0);
             // December's file stays, with an empty days object, once its only record has moved
             // out.
             EXPECT_EQ(monthJson(dir, "2026-12.json")["days"], Json::object());
           }},
      {.what = "an owner id holding a bar keeps its records",
       .files = {{"config.json", R"({"data_owner_id": "team|7"})"},
                 {"daily/2026-12.json", month("2026-12", R"("team|7|2026-12-15": {"cm": 4.0})")}},
       .use = [](OdrixStore& s) { s.ingest(1.0, 1.0); },
       .check =
           [](const OdrixStore& s, const QString& dir) {
             // The key "team|7|2026-12-15" has to split at its last bar, giving owner "team|7".
             // Splitting at the first would leave "7|2026-12-15", which is no date.
             const DayRecord r = only(s, "2026-12-15");
             EXPECT_EQ(r.ownerId, "team|7");
             EXPECT_EQ(r.cm, 4.0);
             EXPECT_EQ(only(s, "2026-12-16").ownerId, "team|7");
             // No copy kept aside means that the key was accepted as sound, not rescued from a
             // file taken for damaged.
             EXPECT_FALSE(QFileInfo::exists(dir + "/daily/2026-12.json.broken"));
           }},
      {.what = "a member that names no date keeps its file aside before the rewrite",
       .files = {{"daily/2026-12.json", month("2026-12", R"("notes": {"cm": 5.0},
                                                             "|2026-12-02": {"cm": 6.0})")}},
       .use = [](OdrixStore& s) { s.ingest(1.0, 1.0); },
       .check =
           [](const OdrixStore& s, const QString& dir) {
             EXPECT_EQ(only(s, "2026-12-02").cm, 6.0);
             const std::string kept = readAll(dir + "/daily/2026-12.json.broken");
             EXPECT_NE(kept.find("\"notes\""), std::string::npos) << kept;
             // The two are 2026-12-02 and the 2026-12-16 that use added; "notes" is gone from the
             // rewritten file and lives on only in the copy.
             EXPECT_EQ(monthJson(dir, "2026-12.json")["days"].size(), 2u);
           }},
      {.what = "movement at noon UTC+8 fills hour slot 12 in the zone the tests pin (under "
               "Wine too, where the C runtime reads the zone itself)",
       .use = [](OdrixStore& s) { s.ingest(2.0, 2.0); },
       .check =
           [](const OdrixStore& s, const QString&) {
             const DayRecord day = only(s, "2026-12-16");
             // Slots count from 0, so 04:00 UTC plus 8 hours is slot 12. The whole 2.0 belongs
             // there, and the day's total below must agree with it.
             EXPECT_EQ(day.byHour[12], 2.0);
             EXPECT_EQ(day.cm, 2.0);
           }},
  };
  // Each case gets a new folder and a trace naming it, so a failure in this shared loop can be
  // told apart.
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("data");
    for (const auto& [name, text] : c.files) writeText(dir + "/" + name, text);
    {
      // The inner scope destroys this store before the folder is opened again, so check sees what
      // reached the disk and nothing left in memory.
      auto store = open(dir);
      c.use(*store);
      run(store->save());
    }
    auto reopened = open(dir);
    // A failed ASSERT inside check leaves only that lambda, and the loop goes on to the next case.
    c.check(*reopened, dir);
  }
}

}  // namespace
