// The notifications panel: reading the answer, the refusal and the failures, the dialog and
// its mark-read.
#include "board_fixture.h"
#include "data/store.h"
#include "support/time_zone.h"
#include "ui/cloud/notifications_panel.h"
#include "ui/widgets/icon_view.h"

namespace {

// Checks notifications from the raw answer to the dialog and the mark-read request that follows
// it. Some checks call the reading and formatting functions directly, while the others run the
// panel as a task against the fake service. That task lasts as long as its dialog, so a test
// starts it, waits for the dialog, looks at it, closes it and only then runs the task to its end.
// Requests recorded by the service show what was marked read and when.
class Notifications : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    _host->show();
  }
  QList<RecordedRequest> markReads() const { return _cloud.requestsTo("/v1/notifications/read"); }
  // Wraps the bare list in the object the panel expects, as the answer to its fetch.
  void scriptItems(const Json& items) {
    _cloud.script("GET", "/v1/notifications",
                  FakeReply::json(200, QByteArray::fromStdString(Json({{"items", items}}).dump())));
  }
  // Opens the panel and waits until its dialog shows (or it ended without one).
  QCoro::Task<void> openPanel() { return showNotifications(_host.get(), *store); }
  // Gives false after three seconds instead of failing, so each caller asserts on it. The helpers
  // below read the front dialog and need one to be open.
  bool dialogShown() {
    return spinUntil([&] { return !dialogs().isEmpty(); }, 3000);
  }
  QStringList shownIcons() {
    QStringList out;
    for (auto* i : dialogs().front()->findChildren<IconView*>("noticeIcon")) out << i->name();
    return out;
  }
  QStringList shownTexts(const char* name) {
    QStringList out;
    for (auto* l : dialogs().front()->findChildren<QLabel*>(name)) out << l->text();
    return out;
  }
};

TEST_F(Notifications, ItemsAreReadLeniently) {
  const Json answer = Json::parse(R"({"items": [
      {"id": 9, "type": "friend", "text": "有人加你", "at": 1000},
      "a bare text", 42,
      {"text": "没有种类"},
      {"id": "seven", "type": "ban", "at": "later"}]})");
  const std::vector<Notice> items = readNotices(CloudResult::success(answer));
  // Five entries give three notices: the bare string and the number are dropped, while objects
  // with missing or odd fields are kept.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, 9);
  EXPECT_EQ(items[0].type, "friend");
  // A missing type reads as system and a missing time as 0.
  EXPECT_EQ(items[1].type, "system");
  EXPECT_EQ(items[1].at, 0);
  EXPECT_FALSE(items[1].id.has_value());
  EXPECT_FALSE(items[2].id.has_value()) << "an id that is no number is none";
  EXPECT_EQ(items[2].at, 0);

  const std::pair<const char*, const char*> icons[] = {
      {"avatar", "portrait"}, {"ban", "gavel"}, {"friend", "person_add"},
      {"system", "campaign"}, {"", "campaign"}, {"other", "campaign"}};
  for (const auto& [type, icon] : icons) EXPECT_EQ(noticeIcon(type), icon) << type;

  // 9:05 on 7 March in the local zone; the epoch start in two zones.
  EXPECT_EQ(formatNoticeTime(QDateTime(QDate(2025, 3, 7), QTime(9, 5)).toMSecsSinceEpoch()),
            "3-07 09:05");
  // The tests run in a zone eight hours ahead of UTC, so the epoch reads 08:00. Under the UTC zone
  // set next it reads 00:00.
  EXPECT_EQ(formatNoticeTime(0), "1-01 08:00");
  ScopedTimeZone zone("UTC");
  EXPECT_EQ(formatNoticeTime(0), "1-01 00:00");
}

TEST_F(Notifications, RefusedWithoutTheCloudAndFailuresShowASnackBar) {
  // With the cloud off the task ends by itself, with no dialog to close and no request sent.
  auto off = runTask(openPanel());
  EXPECT_TRUE(off.ok());
  EXPECT_EQ(currentSnackBarText(_host.get()), "开启云功能并登录后才能查看通知");
  EXPECT_TRUE(_cloud.requestsTo("/v1/notifications").isEmpty());

  signIn();
  _cloud.script("GET", "/v1/notifications", FakeReply::json(500, "{}"));
  runTask(openPanel());
  EXPECT_TRUE(dialogs().isEmpty());
  EXPECT_FALSE(currentSnackBarText(_host.get()).isEmpty());
  EXPECT_NE(currentSnackBarText(_host.get()), "登录已过期，请重新登录");

  // The body carries other words on purpose: a 401 must show the panel's own text for an expired
  // login, not the service's.
  _cloud.script("GET", "/v1/notifications", FakeReply::json(401, R"({"error":"别的文字"})"));
  runTask(openPanel());
  EXPECT_EQ(currentSnackBarText(_host.get()), "登录已过期，请重新登录");
  EXPECT_TRUE(markReads().isEmpty());
}

TEST_F(Notifications, TheDialogShowsTheItemsAndMarksTheFirstReadOnceShown) {
  signIn();
  scriptItems(Json::parse(R"([{"id": 5, "type": "friend", "text": "<a href='x'>链接</a>", "at": 0},
                              {"id": 9, "text": "第二条"}, 3])"));
  // The window is away when the answer comes, so the dialog is not on screen yet: nothing
  // may be marked read until it is.
  _host->hide();
  auto task = openPanel();
  // Looked up by name below the host, because the dialog already exists while its window is
  // hidden.
  ASSERT_TRUE(spinUntil([&] { return _host->findChild<SafeAlertDialog*>("noticeDialog"); }));
  EXPECT_FALSE(spinUntil([&] { return !markReads().isEmpty(); }, 300))
      << "marked read before the dialog was on screen";
  _host->show();
  ASSERT_TRUE(dialogShown());
  // The second item has no type and gets the system icon, and the bare 3 gives no row.
  EXPECT_EQ(shownIcons(), QStringList({"person_add", "campaign"}));
  EXPECT_EQ(shownTexts("noticeText"), QStringList({"<a href='x'>链接</a>", "第二条"}));
  for (auto* l : dialogs().front()->findChildren<QLabel*>("noticeText"))
    EXPECT_EQ(l->textFormat(), Qt::PlainText);
  EXPECT_EQ(shownTexts("noticeTime").front(), "1-01 08:00");
  ASSERT_TRUE(spinUntil([&] { return markReads().size() == 1; }));
  // The first item's id is sent, 5, although 9 is the larger one.
  EXPECT_EQ(FakeCloudService::bodyOf(markReads().front())["id"], 5);
  EXPECT_EQ(markReads().front().header("authorization"),
            "Bearer " + QByteArray::fromStdString(_token));
  auto* dialog = qobject_cast<SafeAlertDialog*>(dialogs().front());
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->actions().size(), 1);
  qobject_cast<QAbstractButton*>(dialog->actions().front())->click();
  EXPECT_TRUE(runTask(std::move(task)).ok());
  EXPECT_TRUE(dialogs().isEmpty());
}

// 100,000 items in one answer: the newest kMaxNotices show, and the newest is marked read.
TEST_F(Notifications, AHundredThousandItemsShowTheNewestWithinTheBound) {
  signIn();
  std::string items = R"([{"id":100000,"text":"最新"})";
  // Adds 99,999 empty objects to the one named item, 100,000 in all.
  for (int i = 1; i < 100'000; ++i) items += ",{}";
  _cloud.script("GET", "/v1/notifications",
                FakeReply::json(200, QByteArray::fromStdString("{\"items\":" + items + "]}")));
  auto task = openPanel();
  ASSERT_TRUE(dialogShown());
  // The rows below the list's first frame follow right after it.
  EXPECT_TRUE(spinUntil([&] {
    return dialogs().front()->findChildren<QWidget*>("noticeRow").size() == qsizetype(kMaxNotices);
  }));
  EXPECT_EQ(shownTexts("noticeText").front(), "最新");
  ASSERT_TRUE(spinUntil([&] { return markReads().size() == 1; }));
  EXPECT_EQ(FakeCloudService::bodyOf(markReads().front())["id"], 100000);
  QTest::mouseClick(dialogs().front()->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(runTask(std::move(task)).ok());
}

TEST_F(Notifications, NoMarkReadForAnEmptyListOrAFirstItemWithoutANumericId) {
  signIn();
  // In the second list the first item has no id. The panel must not fall back to the 4 of the item
  // after it, so nothing is marked.
  for (const char* items : {"[]", R"([{"text": "没有编号"}, {"id": 4}])"}) {
    SCOPED_TRACE(items);
    scriptItems(Json::parse(items));
    auto task = openPanel();
    ASSERT_TRUE(dialogShown());
    if (std::string(items) == "[]") {
      ASSERT_NE(dialogs().front()->findChild<QLabel*>("noticeEmpty"), nullptr);
      EXPECT_EQ(dialogs().front()->findChild<QLabel*>("noticeEmpty")->text(), "还没有通知");
    }
    QTest::mouseClick(dialogs().front()->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(runTask(std::move(task)).ok());
  }
  // A request sent late, after the dialogs closed, would show up within this wait.
  QTest::qWait(50);
  EXPECT_TRUE(markReads().isEmpty());
}

}  // namespace
