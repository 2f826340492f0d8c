/*
 * Checks, mostly with literal inputs and expected outputs, the rules that decide whose data the
 * local days are, which account may adopt them and which dates go up to the cloud. Uploaded dates
 * are kept as JSON text: parsing turns it into a sorted set, while merging, forgetting and
 * migrating return new text that uploadableDays reads back. An empty text and "[]" mean different
 * things there: the first leaves the watermark in force, the second replaces it. An empty owner id
 * matches no account and no record. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/owner.h"

namespace {

using Dates = std::vector<std::string>;

// The two answers are not opposites: without an owner both are false. Data is foreign as soon as
// an owner is set and differs from the account, even when the account is empty.
TEST(Owner, BelongsAndForeign) {
  struct Case {
    const char* owner;
    const char* account;
    bool belongs;
    bool foreign;
  };
  const Case cases[] = {
      {"", "", false, false},    {"u1", "", false, true},   {"", "u2", false, false},
      {"u1", "u1", true, false}, {"u1", "u2", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.owner) + "/" + c.account);
    EXPECT_EQ(dataBelongsTo(c.owner, c.account), c.belongs);
    EXPECT_EQ(hasForeignData(c.owner, c.account), c.foreign);
  }
}

// The rows fix the order of the checks: a missing account comes first, then a changed account,
// then an owner already set, then zero local days, and the claim last. An empty result means the
// stored owner stays as it is.
TEST(Owner, ResolveDataOwner) {
  struct Case {
    std::optional<bool> claim;
    const char* current;
    int64_t days;
    const char* account;
    bool changed;
    std::optional<std::string> result;
  };
  const Case cases[] = {
      {true, "", 5, "", true, std::nullopt},       // no account: keep
      {std::nullopt, "u1", 5, "u2", true, "u2"},   // changed account wins over a set owner
      {true, "u1", 5, "u1", false, std::nullopt},  // an owner is set: keep
      {std::nullopt, "", 0, "u1", false, "u1"},    // nothing local: adopt
      {true, "", 3, "u1", false, "u1"},            // claimed
      {false, "", 3, "u1", false, std::nullopt},   // declined
      {std::nullopt, "", 3, "u1", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveDataOwner(c.claim, c.current, c.days, c.account, c.changed), c.result);
  }
}

TEST(Owner, ParseUploadedDates) {
  EXPECT_TRUE(parseUploadedDates("").empty());
  EXPECT_TRUE(parseUploadedDates("not json").empty());
  // Valid JSON that is not an array gives the same empty set as broken text.
  EXPECT_TRUE(parseUploadedDates(R"({"a": 1})").empty());
  EXPECT_TRUE(parseUploadedDates("[").empty());
  // Numbers, null and the eight-character "2024-5-1" are skipped one by one without spoiling the
  // rest of the list.
  EXPECT_EQ(parseUploadedDates(R"(["2024-05-02", 20240501, "2024-5-1", "2024-05-01", null])"),
            (std::set<std::string>{"2024-05-01", "2024-05-02"}));
  // Characters count, not bytes: ten characters are kept whatever their encoding.
  EXPECT_EQ(parseUploadedDates(R"(["２０２４-05-01", "2024-05-0１", "2024-05-0"])"),
            (std::set<std::string>{"２０２４-05-01", "2024-05-0１"}));
}

TEST(Owner, MergeForgetMigrate) {
  EXPECT_EQ(mergeUploadedDates("", Dates{}), "");
  EXPECT_EQ(mergeUploadedDates("[]", Dates{}), "");
  EXPECT_EQ(mergeUploadedDates(R"(["2024-05-03"])", Dates{"2024-05-01", "2024-05-03"}),
            R"(["2024-05-01","2024-05-03"])");
  // Unreadable old text counts as an empty list, so the merge replaces it.
  EXPECT_EQ(mergeUploadedDates("garbage", Dates{"2024-05-01"}), R"(["2024-05-01"])");

  // Forgetting the last date leaves "[]" and not an empty text, which would bring the watermark
  // back into force in uploadableDays.
  EXPECT_EQ(forgetUploadedDates(Dates{"2024-05-01"}, R"(["2024-05-01"])"), "[]");
  EXPECT_EQ(forgetUploadedDates(Dates{}, ""), "");
  // With nothing to forget the text comes back untouched, even when it cannot be parsed.
  EXPECT_EQ(forgetUploadedDates(Dates{}, "garbage"), "garbage");
  EXPECT_EQ(forgetUploadedDates(Dates{"2024-05-01"}, ""), "[]");
  EXPECT_EQ(forgetUploadedDates(Dates{"2024-05-01"}, R"(["2024-05-02","2024-05-01"])"),
            R"(["2024-05-02"])");

  // The local dates up to the watermark are taken and the watermark itself is added though it is
  // not local: 2024-05-03 drops out, 2024-05-02 comes in.
  EXPECT_EQ(migrateUploadedDates(Dates{"2024-04-30", "2024-05-01", "2024-05-03"}, "2024-05-02"),
            R"(["2024-04-30","2024-05-01","2024-05-02"])");
  EXPECT_EQ(migrateUploadedDates(Dates{"2024-04-30"}, ""), "[]");
}

// Even today is withheld unless the first two ids are equal and not empty.
TEST(Owner, UploadableDaysNeedsTheAccountsData) {
  const std::map<std::string, std::string> owners;
  EXPECT_TRUE(uploadableDays("u1", "", owners, Dates{"2024-05-01"}, "", "2024-05-02", "").empty());
  EXPECT_TRUE(
      uploadableDays("u1", "u2", owners, Dates{"2024-05-01"}, "", "2024-05-02", "").empty());
  EXPECT_TRUE(uploadableDays("", "", owners, Dates{"2024-05-01"}, "", "2024-05-02", "").empty());
}

TEST(Owner, UploadableDaysRules) {
  // An entry with an empty owner (05-02) blocks its day, while a day with no entry at all (05-04)
  // counts as the account's.
  const std::map<std::string, std::string> owners{
      {"2024-05-01", "u1"}, {"2024-05-02", ""}, {"2024-05-03", "u2"}, {"2024-05-05", "u1"}};
  // Unsorted, with 05-01 twice: the results must come out sorted and without repeats.
  const Dates local{"2024-05-05", "2024-05-01", "2024-05-02",
                    "2024-05-03", "2024-05-04", "2024-05-01"};
  // No kept list, no watermark: everything of the account or without an entry, plus today.
  EXPECT_EQ(uploadableDays("u1", "u1", owners, local, "", "2024-05-06", ""),
            (Dates{"2024-05-01", "2024-05-04", "2024-05-05", "2024-05-06"}));
  // The watermark drops dates up to and including it, never today.
  EXPECT_EQ(uploadableDays("u1", "u1", owners, local, "2024-05-06", "2024-05-06", ""),
            (Dates{"2024-05-06"}));
  // A kept list replaces the watermark; today stays even when listed.
  EXPECT_EQ(uploadableDays("u1", "u1", owners, local, "2024-05-06", "2024-05-05",
                           R"(["2024-05-01","2024-05-05"])"),
            (Dates{"2024-05-04", "2024-05-05"}));
  // An empty list still replaces the watermark, so nothing counts as uploaded.
  EXPECT_EQ(uploadableDays("u1", "u1", owners, local, "2024-05-06", "2024-05-06", "[]"),
            (Dates{"2024-05-01", "2024-05-04", "2024-05-05", "2024-05-06"}));
  // Today held by another owner is no candidate.
  EXPECT_EQ(uploadableDays("u1", "u1", owners, Dates{}, "", "2024-05-03", ""), Dates{});
}

TEST(Owner, UploadableDaysKeepsTheNewest400) {
  Dates local;
  for (int i = 0; i < 450; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "2%03d-01-01", i);
    local.emplace_back(buf);
  }
  // The 450 keys run from 2000-01-01 to 2449-01-01. The oldest 50 are cut, so the first one left
  // is local[50], 2050-01-01; today is the last local date and adds no extra entry.
  const Dates out = uploadableDays("u1", "u1", {}, local, "", local.back(), "");
  ASSERT_EQ(out.size(), 400u);
  EXPECT_EQ(out.front(), local[50]);
  EXPECT_EQ(out.back(), local.back());
  EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
}

TEST(Owner, RecordsOwnedBy) {
  std::map<std::string, std::vector<DayRecord>> byDate{
      {"2024-05-01",
       {DayRecord{.date = "2024-05-01", .cm = 1, .ownerId = ""},
        DayRecord{.date = "2024-05-01", .cm = 2, .ownerId = "u1"},
        DayRecord{.date = "2024-05-01", .cm = 3, .ownerId = "u1"}}},
      {"2024-05-02", {DayRecord{.date = "2024-05-02", .cm = 4, .ownerId = "u2"}}},
  };
  const auto mine = recordsOwnedBy(byDate, "u1");
  ASSERT_EQ(mine.size(), 1u);
  // The result points into byDate, so the map and its vectors must stay unchanged while it is
  // used. Of the two records of u1 the first one wins.
  EXPECT_EQ(mine.at("2024-05-01"), &byDate["2024-05-01"][1]);
  // A record with an empty ownerId exists on 05-01, yet asking for the empty id does not find it.
  EXPECT_TRUE(recordsOwnedBy(byDate, "").empty());
  EXPECT_EQ(recordOwnedBy(byDate["2024-05-01"], ""), nullptr);
  EXPECT_EQ(recordOwnedBy(byDate["2024-05-02"], "u1"), nullptr);
  DayRecord* live = recordOwnedBy(byDate["2024-05-02"], "u2");
  ASSERT_NE(live, nullptr);
  live->cm = 10;
  EXPECT_EQ(byDate["2024-05-02"][0].cm, 10);
}

TEST(Owner, ReconcileDays) {
  // The first argument is the cloud side, the second the local side; the repeated "b" is reported
  // once.
  const ReconcileReport r = reconcileDays(Dates{"b", "b", "c"}, Dates{"a", "b"});
  EXPECT_EQ(r.localOnly, Dates{"a"});
  EXPECT_EQ(r.cloudOnly, Dates{"c"});
  EXPECT_EQ(r.both, Dates{"b"});
  EXPECT_FALSE(r.isConsistent());
  EXPECT_TRUE(reconcileDays(Dates{"b", "a"}, Dates{"a", "b", "a"}).isConsistent());
  EXPECT_TRUE(reconcileDays(Dates{}, Dates{}).isConsistent());
}

}  // namespace
