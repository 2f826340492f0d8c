// The cloud checks, the history clean-up and the about card.
#include <set>

#include "settings_fixture.h"
#include "support/config_door.h"
#include "ui/settings/settings_page.h"

// Tests the settings page's cloud check and resend, its clean-up of old days, and its account and
// restart buttons. The page tests set the answers that the callbacks will give, press a button by
// its text, wait for a dialog or a short message, then compare the wording and the number of
// calls. An answer must be set before the click that uses it. The probe forwards to the page's
// date preview, so that its format can be checked without opening a dialog.
struct SettingsPageProbe {
  static QString preview(const std::vector<std::string>& dates) {
    return SettingsPage::_preview(dates);
  }
};

namespace settingstest {
namespace {

class SettingsCloudCleanupTest : public SettingsPageTest {
 protected:
  // Needs an open store. The account and the data owner are the same id, without which the page
  // hides its cloud block; tests that add days for this account use the same id.
  void signIn() {
    fixtureConfig(*store).cloudEnabled = true;
    fixtureConfig(*store).cloudToken = "tok";
    fixtureConfig(*store).cloudId = "acc-1";
    fixtureConfig(*store).dataOwnerId = "acc-1";
  }
  // Both ends are included: dates(4, 10) gives seven days. Days are padded to two digits, so the
  // text sorts in date order.
  std::vector<std::string> dates(int from, int to) {
    std::vector<std::string> out;
    for (int d = from; d <= to; ++d)
      out.push_back(QStringLiteral("2026-03-%1").arg(d, 2, 10, QLatin1Char('0')).toStdString());
    return out;
  }
};

TEST_F(SettingsCloudCleanupTest, CloudSyncBlockShowsOnlyWhenTheActiveAccountOwnsTheData) {
  struct Case {
    const char* name;
    bool enabled;
    const char* token;
    const char* owner;
    const char* account;
    bool shown;
  };
  // Each row after the first changes one value of the shown case, so a failing row points to the
  // condition that broke.
  const std::vector<Case> cases = {
      {"active and owner", true, "tok", "acc-1", "acc-1", true},
      {"switch off", false, "tok", "acc-1", "acc-1", false},
      {"signed out", true, "", "acc-1", "acc-1", false},
      {"another owner", true, "tok", "acc-2", "acc-1", false},
      {"unowned data", true, "tok", "", "acc-1", false},
  };
  openStore();
  showPage();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fixtureConfig(*store).cloudEnabled = k.enabled;
    fixtureConfig(*store).cloudToken = k.token;
    fixtureConfig(*store).dataOwnerId = k.owner;
    fixtureConfig(*store).cloudId = k.account;
    // The page is shown once and the configuration changed under it, so it has to read the values
    // again for each row.
    page->refresh();
    // Asked relative to the window, so the answer covers hidden parents in between but does not
    // depend on the window itself being on screen.
    EXPECT_EQ(
        page->findChild<QWidget*>(QStringLiteral("cloudSyncBlock"))->isVisibleTo(window.get()),
        k.shown);
    EXPECT_EQ(button(QStringLiteral("检查云端是否缺天"))->isVisibleTo(window.get()), k.shown);
  }
}

// The edge is at six: six dates are listed in full, while seven add a count. The count is the
// total and not the remainder, so twelve dates list six and say 12.
TEST_F(SettingsCloudCleanupTest, PreviewListsSixDatesAndCountsTheRest) {
  const std::vector<std::pair<std::vector<std::string>, QString>> cases = {
      {{}, QString()},
      {dates(1, 1), QStringLiteral("2026-03-01")},
      {dates(1, 6),
       QStringLiteral("2026-03-01、2026-03-02、2026-03-03、2026-03-04、2026-03-05、2026-03-06")},
      {dates(1, 7),
       QStringLiteral(
           "2026-03-01、2026-03-02、2026-03-03、2026-03-04、2026-03-05、2026-03-06 等 7 天")},
      {dates(1, 12),
       QStringLiteral(
           "2026-03-01、2026-03-02、2026-03-03、2026-03-04、2026-03-05、2026-03-06 等 12 天")},
  };
  for (const auto& [list, text] : cases)
    EXPECT_EQ(SettingsPageProbe::preview(list), text) << list.size();
}

TEST_F(SettingsCloudCleanupTest, ReportDialogShowsTheThreeListsAndLeadsToTheResend) {
  openStore();
  signIn();
  // These three days are what the resend confirmation counts at the end, whatever the report's own
  // lists say.
  for (const std::string& d : dates(1, 3)) addDay(d, 100, "acc-1");
  showPage();

  // Consistent: one sentence and one button.
  reconcileAnswer = ReconcileReport{.both = dates(1, 3)};
  click(QStringLiteral("检查云端是否缺天"));
  // An assertion that stops the test, because the lines after it read the open dialog.
  ASSERT_TRUE(waitForDialog(QStringLiteral("对账结果")));
  EXPECT_EQ(dialogBody(), QStringLiteral("本机和云端一致，共 3 天。"));
  EXPECT_EQ(dialogButtons(), QStringList{QStringLiteral("知道了")});
  answer(QStringLiteral("知道了"));

  // Only the cloud has days: no upload offered.
  reconcileAnswer = ReconcileReport{.cloudOnly = dates(20, 21), .both = dates(1, 3)};
  click(QStringLiteral("检查云端是否缺天"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("对账结果")));
  EXPECT_EQ(
      dialogBody(),
      QStringLiteral(
          "云端有、本机没有：2 天\n2026-03-20、2026-03-21\n可能是另一台设备的记录，不必处理。"));
  // The upload button depends on the local-only list, which is empty here.
  EXPECT_EQ(dialogButtons(), QStringList{QStringLiteral("知道了")});
  answer(QStringLiteral("知道了"));

  // Both lists; the upload button leads to the confirmation with every local day.
  reconcileAnswer =
      ReconcileReport{.localOnly = dates(4, 10), .cloudOnly = dates(20, 20), .both = {}};
  click(QStringLiteral("检查云端是否缺天"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("对账结果")));
  EXPECT_EQ(dialogBody(),
            QStringLiteral(
                "本机有、云端没有：7 天\n"
                "2026-03-04、2026-03-05、2026-03-06、2026-03-07、2026-03-08、2026-03-09 等 7 天\n"
                "云端有、本机没有：1 天\n2026-03-20\n可能是另一台设备的记录，不必处理。"));
  // Seven local-only days bring the upload button in, ahead of the closing one.
  EXPECT_EQ(dialogButtons(), (QStringList{QStringLiteral("重新上传"), QStringLiteral("知道了")}));
  answer(QStringLiteral("重新上传"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("重新上传本机记录")));
  // Says 3 days although the report named 7: the resend covers what the store holds, not the
  // report's list.
  EXPECT_EQ(dialogBody(),
            QStringLiteral(
                "会把本机的 3 天记录再推一遍到云端。\n同一天同设备是覆盖写入，不会重复累加。"));
  resendAnswer = {QStringLiteral("已重新上传本机 3 天记录"), true};
  answer(QStringLiteral("重新上传"));
  EXPECT_TRUE(waitForSnack(QStringLiteral("已重新上传本机 3 天记录")));
  EXPECT_EQ(calls.resend, 1);
  // One call, from the resend; the three checks before it reported no change.
  EXPECT_EQ(calls.configChanged, 1);
}

TEST_F(SettingsCloudCleanupTest, FailedCheckAndRefusedResendAreToldByText) {
  openStore();
  signIn();
  showPage();
  // An empty answer stands for a check that failed, which gives a message and no dialog.
  reconcileAnswer.reset();
  click(QStringLiteral("检查云端是否缺天"));
  EXPECT_TRUE(waitForSnack(QStringLiteral("查不了：网络不通，或本机记录不属于当前账号")));
  EXPECT_EQ(dialog(), nullptr);

  // No local record: nothing to confirm.
  click(QStringLiteral("重新上传本机记录"));
  EXPECT_TRUE(waitForSnack(QStringLiteral("本机还没有记录")));
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(calls.resend, 0);

  // A refusal is shown as given, after the settings callback; cancelling sends nothing.
  addDay("2026-03-14", 10, "acc-1");
  // The day was added after the page was shown and without a refresh, so the click has to count
  // the store's days afresh.
  click(QStringLiteral("重新上传本机记录"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("重新上传本机记录")));
  answer(QStringLiteral("取消"));
  EXPECT_EQ(calls.resend, 0);
  resendAnswer = {QStringLiteral("上传被拒：服务维护中"), false};
  click(QStringLiteral("重新上传本机记录"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("重新上传本机记录")));
  answer(QStringLiteral("重新上传"));
  EXPECT_TRUE(waitForSnack(QStringLiteral("上传被拒：服务维护中")));
  // A refused upload still reports a change, once; the failed check and the cancelled dialog did
  // not.
  EXPECT_EQ(calls.configChanged, 1);

  // The login expired while the check ran: the callback signed out before it answered.
  duringReconcile = [this] { fixtureConfig(*store).cloudToken.clear(); };
  // The answer is still the empty one from the start of the test, so only the token cleared during
  // the check leads to this different text.
  click(QStringLiteral("检查云端是否缺天"));
  EXPECT_TRUE(waitForSnack(QStringLiteral(
      "查不了：云功能没开或未登录。如果刚才还登着，可能是登录已过期——重新登录即可。")));
}

// ---- clean-up ----

TEST_F(SettingsCloudCleanupTest, PreviewCountsExactlyTheDaysThePruneRemovesInEveryZone) {
  struct Moment {
    int day, hour, minute;
  };
  // Local and UTC dates differ at different hours in these zones. Los Angeles also moves its
  // clocks on 8 March 2026: at 00:30 on the 15th, going back 7 × 24 hours gives 23:30 on the 7th,
  // while the calendar day wanted is the 8th.
  const std::vector<const char*> zones = {"Asia/Shanghai", "America/Los_Angeles",
                                          "Pacific/Kiritimati"};
  // In Shanghai 07:59 and 08:01 lie on either side of midnight UTC; 00:30 and 23:45 are close to
  // local midnight.
  const std::vector<Moment> moments = {
      {15, 0, 30}, {15, 7, 59}, {15, 8, 1}, {15, 16, 0}, {15, 23, 45}};
  for (const char* zone : zones) {
    // Set before localTime is called, so the hour and minute mean wall time in this zone.
    ScopedEnv tz("TZ", QString::fromLatin1(zone));
    for (const Moment& m : moments) {
      for (int keep : {0, 3, 7, 14, 30}) {
        SCOPED_TRACE(std::string(zone) + " " + std::to_string(m.day) + " " +
                     std::to_string(m.hour) + ":" + std::to_string(m.minute) + " keep " +
                     std::to_string(keep));
        now = localTime(2026, 3, m.day, m.hour, m.minute);
        // The old store is closed first, and each combination gets a folder of its own, so days
        // pruned in one round cannot affect the next.
        store.reset();
        // The slash in a zone name would otherwise be read as a folder separator.
        dataDir = temp.mkdir(QStringLiteral("prune_%1_%2_%3_%4")
                                 .arg(QString::fromLatin1(zone).replace('/', '_'))
                                 .arg(m.hour)
                                 .arg(m.minute)
                                 .arg(keep));
        openStore();
        for (int d = 1; d <= 28; ++d)
          addDay(QStringLiteral("2026-02-%1").arg(d, 2, 10, QLatin1Char('0')).toStdString(), d);
        // Goes one day past the 15th, so a day later than the present is in the comparison too.
        // With February there are 44 days without a gap.
        for (const std::string& d : dates(1, 16)) addDay(d, 5, "acc");
        // Taken before the prune, while the days it should name still exist.
        const std::vector<std::string> previewed = cleanupDates(*store, keep);
        std::set<std::string> before;
        for (const auto& [date, r] : store->days()) before.insert(date);
        const int removed = store->pruneOlderThan(keep);
        std::set<std::string> after;
        for (const auto& [date, r] : store->days()) after.insert(date);
        std::vector<std::string> gone;
        // Walks a sorted set, so the comparison below checks the order of the preview as well as
        // its content.
        for (const std::string& d : before)
          if (!after.count(d)) gone.push_back(d);
        EXPECT_EQ(previewed, gone);
        EXPECT_EQ(size_t(removed), gone.size());
        if (!previewed.empty()) {
          // As the days have no gaps, the newest one removed is the cutoff itself. Keeping 30 puts
          // it on 13 February, still inside the data.
          EXPECT_EQ(previewed.back(), cleanupCutoffKey(now, keep));
        }
      }
    }
  }
}

// The cutoff is 15 − 7 = 8 and is itself removed: the 1st to the 8th go, 8 days, and the 9th to
// the 15th stay, 7 days. Fifteen days of 100 cm make the 15.00 m in the text.
TEST_F(SettingsCloudCleanupTest, KeepSevenOnTheFifteenthNamesTheEighthAndRemovesWhatItSays) {
  now = localTime(2026, 3, 15, 10);
  openStore();
  for (const std::string& d : dates(1, 15)) addDay(d, 100);
  showPage();
  click(QStringLiteral("保留 7 天"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("清理历史数据")));
  EXPECT_EQ(dialogBody(),
            QStringLiteral("将删除 2026-03-08 及之前的所有记录，只保留最近 7 天的数据。\n"
                           "当前共 15 天记录，累计 15.00 米。此操作不可撤销。\n"
                           "会删除其中 8 天。"));
  EXPECT_EQ(dialogButtons(), (QStringList{QStringLiteral("取消"), QStringLiteral("确认清理")}));
  answer(QStringLiteral("取消"));
  // Cancelling leaves all the days and reports no change.
  EXPECT_EQ(store->days().size(), 15u);
  EXPECT_EQ(calls.configChanged, 0);

  click(QStringLiteral("保留 7 天"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("清理历史数据")));
  answer(QStringLiteral("确认清理"));
  EXPECT_TRUE(waitForSnack(QStringLiteral("已清理 8 天记录")));
  EXPECT_EQ(store->days().size(), 7u);
  EXPECT_EQ(calls.configChanged, 1);
  EXPECT_TRUE(store->configDirty());
  // The chip starts an action and holds no setting, so it does not stay selected afterwards.
  EXPECT_FALSE(chip(QStringLiteral("保留 7 天"))->isSelected());
  EXPECT_EQ(labelText("dayCount"), QStringLiteral("共 7 天记录，累计 7.00 米"));
}

// With only today on record the clean-up still asks and then reports 0 days. Once yesterday and a
// January day are added, both go and today stays.
TEST_F(SettingsCloudCleanupTest, ClearAllKeepsToday) {
  now = localTime(2026, 3, 15, 10);
  openStore();
  addDay("2026-03-15", 100);
  showPage();
  click(QStringLiteral("清理全部数据"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("清理历史数据（保留今天）")));
  EXPECT_TRUE(dialogBody().startsWith(
      QStringLiteral("这将删除今天之前（含昨天）的全部记录，今天的记录会保留。")));
  answer(QStringLiteral("确认删除"));
  EXPECT_TRUE(waitForSnack(QStringLiteral("已清理 0 天记录")));
  addDay("2026-03-14", 100);
  addDay("2026-01-02", 100);
  click(QStringLiteral("清理全部数据"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("清理历史数据（保留今天）")));
  answer(QStringLiteral("确认删除"));
  EXPECT_TRUE(waitForSnack(QStringLiteral("已清理 2 天记录")));
  ASSERT_EQ(store->days().size(), 1u);
  EXPECT_EQ(store->days().keys(), std::vector<std::string>{"2026-03-15"});
}

// ---- about ----

TEST_F(SettingsCloudCleanupTest, AccountButtonOpensTheDialogThatFitsAndHandlesAChange) {
  struct Case {
    const char* name;
    bool signedIn;
    bool result;
    int auth, profile, changed;
  };
  const std::vector<Case> cases = {
      {"signed out, cancelled", false, false, 1, 0, 0},
      {"signed out, signed in (settles through the session)", false, true, 1, 0, 0},
      {"signed in, closed", true, false, 0, 1, 0},
      {"signed in, saved or signed out", true, true, 0, 1, 1},
  };
  openStore();
  showPage();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Cleared for each row, so that the counts belong to one click.
    calls = {};
    // The token alone decides which dialog opens, and it is read at the click, as the page is not
    // refreshed.
    fixtureConfig(*store).cloudToken = k.signedIn ? "tok" : "";
    authSignsIn = k.result;
    profileAnswer = k.result;
    click(QStringLiteral("账号与注销"));
    // Rows that expect no call have nothing to wait for, so the event loop is run before the
    // counts are read.
    spinRounds();
    EXPECT_EQ(calls.authDialog, k.auth);
    EXPECT_EQ(calls.profileDialog, k.profile);
    // Only a true answer from the profile dialog is reported here; signing in through the other
    // dialog leaves the count at 0.
    EXPECT_EQ(calls.configChanged, k.changed);
  }
}

TEST_F(SettingsCloudCleanupTest, RestartOnboardingOnlyAfterStart) {
  showPage();
  click(QStringLiteral("重新运行首次引导"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("重新运行首次引导？")));
  EXPECT_EQ(dialogBody(),
            QStringLiteral("会重新问一遍鼠标类型和每日目标。\n已经记录的历史数据不会丢失。"));
  answer(QStringLiteral("取消"));
  EXPECT_EQ(calls.restartOnboarding, 0);
  click(QStringLiteral("重新运行首次引导"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("重新运行首次引导？")));
  // Escape goes to the widget that holds the dialog. Dismissing it this way has to count as a
  // refusal, just like the cancel button.
  QTest::keyClick(dialog()->parentWidget(), Qt::Key_Escape);  // dismissed
  spinRounds();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(calls.restartOnboarding, 0);
  click(QStringLiteral("重新运行首次引导"));
  ASSERT_TRUE(waitForDialog(QStringLiteral("重新运行首次引导？")));
  answer(QStringLiteral("开始"));
  EXPECT_EQ(calls.restartOnboarding, 1);
}

}  // namespace
}  // namespace settingstest
