// The weekly page against a loopback stand-in of the service: the local path, the cloud
// path, a login that expired, no connection and answers of the wrong shape.
#include <QApplication>
#include <QTest>

#include "core/format.h"
#include "data/json.h"
#include "stats_pages_fixture.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "ui/pages/weekly_report_page.h"
#include "ui/widgets/visible_texts.h"

namespace {

using Json = jsonio::Json;

// Adds a loopback service with one account to the statistics fixture. A test starts signed out:
// the service has issued a token, but the store's configuration does not hold it until signIn() is
// called.
class WeeklyPageTest : public StatsPageTest {
 protected:
  void SetUp() override {
    StatsPageTest::SetUp();
    // The base SetUp comes first because signIn() and the pages need its store. If the service
    // does not start, this fatal check leaves SetUp and the test body is not run.
    ASSERT_TRUE(_cloud.start());
    _cloud.addAccount("ann", "pw", "AAAA-BBBB");
    _token = _cloud.signIn("AAAA-BBBB");
  }
  // Writes whatever _token holds at the moment, so a test that replaces _token has to call this
  // again before it makes a page.
  void signIn() {
    fixtureConfig(*_store).cloudEnabled = true;
    fixtureConfig(*_store).cloudToken = _token;
  }
  bool loaded(WeeklyReportPage& page) {
    // At most 500 waits of 10 ms, about 5 s. qWait keeps the event loop running, which the page
    // needs to receive its answer. Running out of time gives false and not a failure, so callers
    // wrap this in ASSERT_TRUE.
    for (int i = 0; i < 500 && page.loading(); ++i) QTest::qWait(10);
    return !page.loading();
  }
  bool shows(WeeklyReportPage& page, const QString& text) {
    // Matches a whole entry of the list, not a part of one: a line built of a date and a distance
    // has to be given complete.
    return visibleTexts(&page).contains(text);
  }

  FakeCloudService _cloud;
  std::string _token;
};

// Stands on the page when the figures come from this computer's records, so the tests take its
// presence as the sign of the local report and its absence as the sign of the cloud's.
const QString kLocalMarker =
    QStringLiteral("这份统计只用了本机的记录。登录后还能把其他设备（比如手机）的里程一起算进来。");
const QString kExpired = QStringLiteral("登录已过期，已退出登录。下面是本机记录统计的结果。");
const QString kUnreadable = QStringLiteral("云端周报暂时读不懂，下面是本机记录统计的结果。");
// One label holding a line break, so it is compared as a single entry.
const QString kNotEnough =
    QStringLiteral("本期还没有足够的记录。\n正常使用几天后再来看，这里会告诉你最近的变化。");

// Both records fall within the seven days ending on the fixture's 17 March: 20000 + 5000 gives the
// total of 25000, and the larger one makes Friday 14 March the best day.
TEST_F(WeeklyPageTest, LocalReportWithoutAskingTheService) {
  put(2025, 3, 14, 9, 20000);
  put(2025, 3, 16, 20, 5000);
  WeeklyReportPage page(_store.get(), true);
  ASSERT_TRUE(loaded(page));
  EXPECT_TRUE(_cloud.requestsTo("/v1/weekly").isEmpty());
  EXPECT_TRUE(shows(page, QString::fromStdString(formatDistance(25000))));
  EXPECT_TRUE(shows(page, kLocalMarker));
  EXPECT_TRUE(shows(page, QStringLiteral("3 月 14 日 · 周五 · ") +
                              QString::fromStdString(formatDistance(20000))));
  EXPECT_TRUE(shows(page, QStringLiteral("电脑端")));
  EXPECT_FALSE(shows(page, QStringLiteral("手机端")));
}

// Painting a page ahead, as the program does after start-up, asks the service nothing even
// when signed in, and leaves no widget behind; a page made afterwards asks as before.
TEST_F(WeeklyPageTest, PaintingAheadAsksNothingAndLeavesNothing) {
  // Signed in on purpose: without a login an empty request list would prove nothing about
  // paintAhead.
  signIn();
  put(2025, 3, 14, 9, 20000);
  _cloud.weeklyReport = Json::parse(R"({"totalCm": 30000, "activeDays": 2})");
  const qsizetype widgets = QApplication::allWidgets().size();
  WeeklyReportPage::paintAhead(_store.get(), QSize(860, 700), 1.5);
  // Gives work that paintAhead may have queued a turn of the loop before the requests and widgets
  // are counted.
  QCoreApplication::processEvents();
  EXPECT_TRUE(_cloud.requestsTo("/v1/weekly").isEmpty());
  EXPECT_EQ(QApplication::allWidgets().size(), widgets);

  WeeklyReportPage page(_store.get(), true);
  ASSERT_TRUE(loaded(page));
  EXPECT_EQ(_cloud.requestsTo("/v1/weekly").size(), 1);
  // The service says 30000 where the local record says 20000, so this figure can only come from
  // the answer.
  EXPECT_TRUE(shows(page, QString::fromStdString(formatDistance(30000))));
}

TEST_F(WeeklyPageTest, CloudReportIsShownAsAnswered) {
  signIn();
  put(2025, 3, 14, 9, 100);  // not used: the cloud answers
  // The values show that the answer is not recomputed: the best day lies outside the stated range,
  // and a date that cannot be parsed ("odd") appears as it came. A slot starting at hour 0 is a
  // real slot, shown as 00:00 – 02:00, while a platform split of 0 and 0 gives the line about
  // unknown sources in place of the split.
  _cloud.weeklyReport = Json::parse(R"({
    "range": "2025-03-11~2025-03-17", "totalCm": 123456, "activeDays": 5, "streakDays": 5,
    "delta": {"text": "比上周多 12%", "dir": "up"},
    "bestDay": {"date": "2025-05-06", "cm": 50000},
    "bestSlot": {"start": 0, "end": 2},
    "lowDay": {"date": "odd", "cm": 1200},
    "platform": {"pc": 0, "phone": 0}})");
  WeeklyReportPage page(_store.get(), true);
  ASSERT_TRUE(loaded(page));
  ASSERT_EQ(_cloud.requestsTo("/v1/weekly").size(), 1);
  const QStringList texts = visibleTexts(&page);
  for (const QString& t :
       {QString::fromStdString(formatDistance(123456)), QStringLiteral("比上周多 12%"),
        QStringLiteral("5 月 6 日 · 周二 · ") + QString::fromStdString(formatDistance(50000)),
        QStringLiteral("00:00 – 02:00"), QStringLiteral("已连续 5 天"),
        QStringLiteral("odd · 只记了 ") + QString::fromStdString(formatDistance(1200)),
        QStringLiteral("本期数据暂无法区分来源（旧版本上报）")}) {
    EXPECT_TRUE(texts.contains(t)) << t.toStdString();
  }
  EXPECT_FALSE(texts.contains(kLocalMarker));
  EXPECT_FALSE(texts.contains(QStringLiteral("电脑端")));
}

TEST_F(WeeklyPageTest, ExpiredLoginAndNoConnectionFallBackToLocal) {
  put(2025, 3, 16, 20, 5000);
  signIn();
  // The store still holds the token, so the page learns of the expiry only from the service's
  // answer.
  _cloud.expire(_token);
  {
    WeeklyReportPage page(_store.get(), true);
    ASSERT_TRUE(loaded(page));
    EXPECT_TRUE(shows(page, kExpired));
    EXPECT_TRUE(shows(page, kLocalMarker));
  }
  // The expired login ended with a sign-out, so the second half needs a fresh token, written to
  // the configuration again.
  _token = _cloud.signIn("AAAA-BBBB");
  signIn();
  _cloud.script("GET", "/v1/weekly", FakeReply{.kind = FakeReply::Kind::Drop});
  WeeklyReportPage page(_store.get(), true);
  ASSERT_TRUE(loaded(page));
  // A lost connection must not be reported as an expired login, though both end in the local
  // report.
  EXPECT_FALSE(shows(page, kExpired));
  EXPECT_TRUE(shows(page, kLocalMarker));
}

TEST_F(WeeklyPageTest, AnswersOfTheWrongShapeShowTheLocalReport) {
  put(2025, 3, 16, 20, 5000);
  signIn();
  // Each body is valid JSON with one thing wrong: no object at the top, a missing total, a number
  // sent as text, a fraction for a day count, or a nested part that is incomplete or of another
  // type. One bad optional part is enough to reject the whole answer.
  const std::vector<const char*> bodies = {
      R"([1, 2, 3])",
      R"({"activeDays": 3, "streakDays": 2})",
      R"({"totalCm": "much", "activeDays": 3})",
      R"({"totalCm": 100, "activeDays": "3"})",
      R"({"totalCm": 100, "activeDays": 3, "streakDays": 1.5})",
      R"({"totalCm": 100, "activeDays": 3, "bestDay": {"date": "2025-03-01"}})",
      R"({"totalCm": 100, "activeDays": 3, "lowDay": 7})",
      R"({"totalCm": 100, "activeDays": 3, "delta": "up"})",
      R"({"totalCm": 100, "activeDays": 3, "platform": {"pc": "x"}})",
      R"({"totalCm": 100, "activeDays": 3, "bestSlot": {"start": 8}})",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    _cloud.script("GET", "/v1/weekly", FakeReply::json(200, body));
    // The login is made once, before the loop, so every pass also relies on the previous
    // unreadable answer not having signed the user out.
    WeeklyReportPage page(_store.get(), true);
    ASSERT_TRUE(loaded(page));
    EXPECT_TRUE(shows(page, kLocalMarker));
    EXPECT_TRUE(shows(page, kUnreadable));
    // Most bodies carry a total of 100; seeing 5000 proves that no part of the rejected answer was
    // used for it.
    EXPECT_TRUE(shows(page, QString::fromStdString(formatDistance(5000))));
  }
}

TEST_F(WeeklyPageTest, NotEnoughRecords) {
  signIn();
  _cloud.weeklyReport = Json::parse(R"({"totalCm": 0, "activeDays": 3, "streakDays": 0})");
  WeeklyReportPage page(_store.get(), true);
  ASSERT_TRUE(loaded(page));
  // Compares the complete list, so a stray card or the local marker would fail the test too. A
  // total of 0 is enough for this state even with three active days.
  EXPECT_EQ(
      visibleTexts(&page),
      (QStringList{QStringLiteral("本周小结"),
                   QStringLiteral("最近 7 天的变化与活跃模式（由你的记录自动统计）"), kNotEnough}));
  // Local streak 0 reads "今天还没开始".
  fixtureConfig(*_store).cloudEnabled = false;
  // Five days before the fixture's date: recent enough to give a report, too old to leave a
  // running streak.
  put(2025, 3, 12, 20, 5000);
  WeeklyReportPage local(_store.get(), true);
  ASSERT_TRUE(loaded(local));
  EXPECT_TRUE(shows(local, QStringLiteral("今天还没开始")));
}

}  // namespace
