// Day reports, the cloud start-up with its pull, notices and back-fill, the settings page's
// checks and the upkeep of the login, against the fake cloud service.
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/format.h"
#include "data/account_fields.h"
#include "data/cloud_session.h"
#include "data/cloud_sync.h"
#include "data/json.h"
#include "data/owner.h"
#include "support/clock_waits.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/manual_clock.h"
#include "support/qt_app.h"
#include "support/run_task.h"
#include "support/spin_until.h"
#include "support/temp_dir.h"

using Json = jsonio::Json;
using namespace std::chrono;

namespace {

// Drives the task to its end and hands back its value. The stored exception is rethrown before the
// value is read, so a coroutine that threw fails the test with its own error and the value is
// dereferenced only when there is one.
template <typename T>
T run(QCoro::Task<T> task) {
  ensureQtApp();
  auto out = runTask(std::move(task));
  if (out.error) std::rethrow_exception(out.error);
  return std::move(*out.value);
}
// A plain overload wins over the template for Task<void>, whose outcome has no value to
// dereference or return.
inline void run(QCoro::Task<void> task) {
  ensureQtApp();
  auto out = runTask(std::move(task));
  if (out.error) std::rethrow_exception(out.error);
}

// Waits without blocking: the coroutine is suspended and the event loop goes on, so replies arrive
// and detached tasks advance meanwhile. Tests mostly use it before checking that something did not
// happen, since there is no event to wait for then.
QCoro::Task<void> pause(int ms) {
  QTimer t;
  t.setSingleShot(true);
  t.start(ms);
  co_await qCoro(t).waitForTimeout();
}

// Every debug line written while the object lives.
class LogCapture {
 public:
  // Qt takes a plain function pointer as its handler, so the lambda can capture nothing and writes
  // to the static list instead. Clearing the list first keeps lines of an earlier capture out of
  // this one.
  LogCapture() {
    lines().clear();
    _previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { lines().append(m); });
  }
  // The handler is process-wide, so the one found at construction is put back. Nested captures
  // would have to end in reverse order, and they would share one list.
  ~LogCapture() { qInstallMessageHandler(_previous); }
  static QStringList& lines() {
    static QStringList l;
    return l;
  }

 private:
  QtMessageHandler _previous;
};

const char kAccount[] = "ANNA-2345";
const char kDevice[] = "dev-this";

// Gives each test a fake service with one account, a store signed in to it on a temporary folder,
// and a CloudSync whose notices and rebuilds are recorded. Time stands still at `now` until a test
// moves it. Tests write the configuration through fixtureConfig and read the outcome from
// store->config, from book() and from the requests the service recorded.
class CloudSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    ASSERT_TRUE(service.start(2000, 2000, 2000));
    service.addAccount("anna", "pw", kAccount);
    // The token and `now` must be set before openSignedIn, which copies the token into the
    // configuration and opens the store on this clock.
    token = service.signIn(kAccount, kDevice);
    now = sys_days{2024y / May / 20} + hours{4};  // 12:00 on 2024-05-20 in UTC+8
    openSignedIn();
    // The hooks are filled before the CloudSync is built from them. A test that needs others later
    // either writes to sync->hooks or changes this member and calls rebuildSync.
    hooks.snackBar = [this](const QString& text, int ms) { snacks.append({text, ms}); };
    hooks.rebuild = [this] { ++rebuilds; };
    sync = std::make_unique<CloudSync>(hooks);
  }
  // The endpoint is held statically by CloudApi and outlasts the fixture, so without the reset the
  // next user would inherit the address of a service that is gone.
  void TearDown() override { CloudApi::resetEndpoint(); }

  // A CloudSync with the hooks as they are now, keeping what the last one kept.
  void rebuildSync() {
    // The old object stays alive until its bookkeeping has been copied; only then is it replaced.
    auto next = std::make_unique<CloudSync>(hooks);
    next->book() = sync->book();
    sync = std::move(next);
  }
  CloudBookkeeping& book() { return sync->book(); }
  // The store on the folder, signed in to the account.
  void openSignedIn() {
    OdrixStore::Options o;
    // The lambda reads the member at each call, so a test that advances `now` moves the store's
    // time with it.
    o.clock = [this] { return now; };
    store = run(OdrixStore::open(dir.path(), o));
    // The account id and the owner of the local data are the same here, which makes the records
    // eligible for upload; the foreign-data test breaks exactly that. The filled-in e-mail keeps
    // the bind prompt away, and its test clears it.
    AppConfig& c = fixtureConfig(*store);
    c.cloudEnabled = true;
    c.cloudToken = token;
    c.cloudId = kAccount;
    c.dataOwnerId = kAccount;
    c.deviceId = kDevice;
    c.cloudEmail = "anna@example.com";
  }

  std::string today() const { return dateKey(now); }
  // A record of date for owner with cm.
  void putRecord(const std::string& date, double cm, const std::string& owner = kAccount) {
    DayRecord r;
    r.date = date;
    r.cm = cm;
    r.counts = cm * 10;
    r.ownerId = owner;
    store->importBackupRecords({r});
  }
  // In order of arrival, so back() is the latest report.
  QList<RecordedRequest> reports() const { return service.requestsTo("/v1/report"); }
  static Json body(const RecordedRequest& r) { return FakeCloudService::bodyOf(r); }
  std::vector<std::string> datesSent(const RecordedRequest& r) const {
    std::vector<std::string> out;
    // The parsed body needs a name: looping over a member of a temporary would leave the loop with
    // a dangling reference.
    const Json b = body(r);
    for (const Json& e : b["days"]) out.push_back(e["date"].get<std::string>());
    return out;
  }
  // Counts back from the day the fixture starts on, not from `now`: dayKey(0) is 2024-05-20 and
  // dayKey(1) is 2024-05-19, even after a test has advanced the clock.
  static std::string dayKey(int offset) {
    return dateKey(sys_days{2024y / May / 20} + hours{4} - days{offset});
  }

  // The order of these members matters, since they are destroyed from the last to the first: the
  // CloudSync goes before the store it works on, and the store before its folder.
  TempDir dir;
  FakeCloudService service;
  std::string token;
  system_clock::time_point now;
  std::unique_ptr<OdrixStore> store;
  CloudSync::Hooks hooks;
  std::unique_ptr<CloudSync> sync;
  QList<QPair<QString, int>> snacks;
  int rebuilds = 0;
};

// ---- day reporting ----

TEST_F(CloudSyncTest, ReportCarriesTheNextSequenceAndSpacesReportsBy300Seconds) {
  putRecord(today(), 120.5);
  fixtureConfig(*store).reportSeqDate = today();
  fixtureConfig(*store).reportSeq = 4;

  sync->maybeUploadTick(*store, true);  // the first active tick after start
  // The tick only starts the upload and returns. Waiting for the request alone would be too early,
  // because the flag falls after the answer has been handled.
  ASSERT_TRUE(spinUntil([&] { return reports().size() == 1 && !book().uploading; }));
  const Json b = body(reports().back());
  std::vector<std::string> keys;
  for (const auto& [k, _] : b.items()) keys.push_back(k);
  // The expected order is not alphabetical, so this also holds the Json type to keeping members in
  // the order they were written.
  EXPECT_EQ(keys, (std::vector<std::string>{"date", "device_id", "seq", "platform", "record"}));
  EXPECT_EQ(b["date"], today());
  EXPECT_EQ(b["device_id"], kDevice);
  EXPECT_EQ(b["seq"], 5);
  EXPECT_EQ(b["platform"], "windows");
  EXPECT_EQ(b["record"]["cm"], 120.5);
  EXPECT_EQ(store->config.reportSeq, 5);
  EXPECT_TRUE(store->configDirty());

  struct Step {
    seconds after;
    bool changed;
    int reportsAfter;
  };
  // Each step adds to the clock. Counted from the first report the ticks come at 10, 300, 301, 600
  // and 602 s. The third sends, which restarts the spacing, so the fourth is 299 s after it and
  // too soon, and the fifth, at 301 s, sends again.
  const Step steps[] = {
      {seconds(10), true, 1},    // too soon
      {seconds(290), false, 1},  // due, but the tick saw nothing
      {seconds(1), true, 2},     // 301 s after the last report
      {seconds(299), true, 2},  {seconds(2), true, 3},
  };
  for (const Step& s : steps) {
    now += s.after;
    sync->maybeUploadTick(*store, s.changed);
    // Gives a report that should not go out the time to show up before the count is compared.
    run(pause(50));
    ASSERT_TRUE(spinUntil([&] { return !book().uploading; }));
    EXPECT_EQ(reports().size(), s.reportsAfter);
  }
  // The three reports took 5, 6 and 7: a tick that sends nothing uses up no number.
  EXPECT_EQ(body(reports().back())["seq"], 7);
}

TEST_F(CloudSyncTest, NothingIsReportedWithoutTheCloudOrAnOwnedRecord) {
  struct Case {
    const char* name;
    std::function<void(AppConfig&)> setup;
    bool ownedRecord;
  };
  const Case cases[] = {
      {"cloud switch off", [](AppConfig& c) { c.cloudEnabled = false; }, true},
      {"signed out", [](AppConfig& c) { c.cloudToken.clear(); }, true},
      {"only an unowned record", [](AppConfig&) {}, false},
      {"no account id", [](AppConfig& c) { c.cloudId.clear(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets its own folder and store, so no record or setting carries over. The
    // signed-in configuration is copied in first and then spoilt in one respect.
    TempDir folder;
    OdrixStore::Options o;
    o.clock = [this] { return now; };
    auto s = run(OdrixStore::open(folder.path(), o));
    fixtureConfig(*s) = store->config;
    c.setup(fixtureConfig(*s));
    DayRecord r;
    r.date = today();
    r.cm = 50;
    r.ownerId = c.ownedRecord ? kAccount : "";
    s->importBackupRecords({r});
    CloudSync cs;
    // The service is shared by all cases, hence the comparison with the count before rather than
    // with zero.
    const int before = reports().size();
    // Both ways in are tried, the direct upload and the tick, as each must hold back by itself.
    run(cs.uploadDay(*s, now));
    cs.maybeUploadTick(*s, true);
    run(pause(30));
    EXPECT_EQ(reports().size(), before);
    // A report that is held back takes no sequence number and leaves the last upload time at its
    // default, so the 300 s spacing does not start and the first allowed tick can send at once.
    EXPECT_EQ(s->config.reportSeq, 0);
    EXPECT_EQ(cs.book().lastUpload, OdrixStore::TimePoint{});
  }
}

TEST_F(CloudSyncTest, FailedReportWaitsTheSameSpacingAsASuccess) {
  putRecord(today(), 10);
  service.script("POST", "/v1/report", FakeReply::json(500, ""));
  sync->maybeUploadTick(*store, true);
  ASSERT_TRUE(spinUntil([&] { return reports().size() == 1 && !book().uploading; }));
  // One second after the failure is too soon. With the 300 s added below it is 301 s, past the
  // spacing.
  now += seconds(1);
  sync->maybeUploadTick(*store, true);
  run(pause(50));
  EXPECT_EQ(reports().size(), 1);
  now += seconds(300);
  sync->maybeUploadTick(*store, true);
  ASSERT_TRUE(spinUntil([&] { return reports().size() == 2 && !book().uploading; }));
  EXPECT_EQ(body(reports().back())["seq"], 2);  // every attempt counts
}

TEST_F(CloudSyncTest, RefusedReportAdjustsTheSequenceOrLogsTheServiceDistance) {
  struct Case {
    const char* answer;
    int seqBefore;
    int seqAfter;
    bool logged;
  };
  // The number is taken before sending, so 4 becomes 5 in every row. A refusal naming a higher
  // number moves ours one past it, 9 to 10, and the next report sends 11. The distance in cm is
  // logged only when the answer has no "seq": the third row has both and just adjusts the number.
  const Case cases[] = {
      {R"({"seq":9})", 4, 10, false},  // sent 5, the service holds 9
      {R"({"seq":3})", 4, 5, false},   // below ours: nothing changes
      {R"({"seq":9,"cm":500})", 4, 10, false},
      {R"({"cm":500})", 4, 5, true},
      {R"({"seq":"9"})", 4, 5, false},  // not a number: nothing
      {"", 4, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // A new capture for each case empties the list, so a line logged by one row cannot satisfy the
    // next.
    LogCapture log;
    putRecord(today(), 10);
    fixtureConfig(*store).reportSeqDate = today();
    fixtureConfig(*store).reportSeq = c.seqBefore;
    service.script("POST", "/v1/report", FakeReply::json(409, c.answer));
    run(sync->uploadDay(*store, now));
    EXPECT_EQ(store->config.reportSeq, c.seqAfter);
    EXPECT_EQ(
        log.lines().contains(QStringLiteral("[云端] 本机这天的值比云端小，未上传（云端 500）")),
        c.logged);
    // The login must not reach the log, whatever the service answers.
    for (const QString& line : log.lines())
      EXPECT_FALSE(line.contains(QString::fromStdString(token)));
    EXPECT_FALSE(book().uploading);
  }
  // The largest sequence a service can name: ours stays there and never wraps below zero.
  service.script("POST", "/v1/report", FakeReply::json(409, R"({"seq":2147483647})"));
  fixtureConfig(*store).reportSeq = 4;
  run(sync->uploadDay(*store, now));
  EXPECT_EQ(store->config.reportSeq, std::numeric_limits<int>::max());
  // Taking the next number from the maximum gives the maximum again instead of overflowing, so the
  // same number is sent twice.
  run(sync->uploadDay(*store, now));
  EXPECT_EQ(body(reports().back())["seq"], std::numeric_limits<int>::max());
  EXPECT_EQ(store->config.reportSeq, std::numeric_limits<int>::max());
  // The next report after "seq" 9 sends 11.
  service.script("POST", "/v1/report", FakeReply::json(409, R"({"seq":9})"));
  fixtureConfig(*store).reportSeq = 4;
  run(sync->uploadDay(*store, now));
  run(sync->uploadDay(*store, now));
  EXPECT_EQ(body(reports().back())["seq"], 11);
}

TEST_F(CloudSyncTest, DayRollOverReportsYesterdayThenTodayStartsAtOne) {
  putRecord(dayKey(1), 300);
  putRecord(today(), 5);
  fixtureConfig(*store).reportSeqDate = dayKey(1);
  fixtureConfig(*store).reportSeq = 7;
  // The time passed in picks the day. Yesterday is the day the counter belongs to, so it goes on
  // from 7 to 8; the report for today finds another date in reportSeqDate and starts again at 1.
  run(sync->uploadDay(*store, now - hours(24)));
  EXPECT_EQ(body(reports().back())["date"], dayKey(1));
  EXPECT_EQ(body(reports().back())["seq"], 8);
  run(sync->uploadDay(*store, now));
  EXPECT_EQ(body(reports().back())["date"], today());
  EXPECT_EQ(body(reports().back())["seq"], 1);
  EXPECT_EQ(service.day(kAccount, dayKey(1), kDevice)->record["cm"], 300.0);
}

TEST_F(CloudSyncTest, OneReportAtATimeAndAStartUpDuringItWaitsForIt) {
  putRecord(today(), 5);
  FakeReply slow = FakeReply::json(200, "{}");
  // Holding back the answer keeps the first report under way while the second upload and the
  // start-up are tried.
  slow.headDelayMs = 400;
  service.script("POST", "/v1/report", slow);
  // A QCoro task runs up to its first suspension when it is called, so the flag is already set
  // here, before anything has been awaited.
  auto first = sync->uploadDay(*store, now);
  EXPECT_TRUE(book().uploading);
  run(sync->uploadDay(*store, now));  // returns at once
  auto startup = startTask(sync->cloudStartup(*store));
  EXPECT_TRUE(book().cloudStartupRunning);
  EXPECT_TRUE(service.requestsTo("/v1/sync").isEmpty()) << "nothing beside the report";
  run(std::move(first));
  EXPECT_EQ(reports().size(), 1);
  // Once the report is answered the start-up pulls and back-fills after all, instead of
  // leaving this run without them.
  ASSERT_TRUE(spinUntil([&] { return startup->has_value(); }));
  EXPECT_EQ(service.requestsTo("/v1/sync").size(), 1);
  // The delayed report and the back-fill of the start-up; the upload tried in between added none.
  EXPECT_EQ(reports().size(), 2);
  EXPECT_FALSE(book().uploading);
  EXPECT_FALSE(book().cloudStartupRunning);
}

TEST_F(CloudSyncTest, QuitReportWithAnUnreachableServiceEndsWithinItsLimit) {
  putRecord(today(), 5);
  ManualClock clock;
  // The limit is measured on a clock the test moves by hand, so its exact edge can be checked
  // without waiting two real seconds.
  sync->hooks.deadlines = clock.deadlines();
  {
    // A service that takes the connection and never reads the request.
    FakeHttpServer mute;
    mute.setMute(true);
    ASSERT_TRUE(mute.listen());
    CloudApi::Endpoint e = CloudApi::endpoint();
    e.base = mute.baseUrl();
    // The network timeouts are far longer than the 2000 ms limit, so it can only be the limit that
    // ends the wait.
    e.connectMs = e.headMs = e.bodyMs = 10000;
    ASSERT_TRUE(CloudApi::setEndpointForTesting(e));
    auto out = startTask(sync->uploadDayWithin(*store, now, 2000));
    // The request has to be under way first, otherwise the wait would not be shown to end against
    // a service that stays silent.
    ASSERT_TRUE(spinUntil([&] { return mute.connectionCount() > 0; }));
    EXPECT_EQ(clock.nextDueIn(), 2000ms);
    // One millisecond before the limit the task still waits; the next one ends it.
    advanceAndSettle(clock, 1999ms);
    EXPECT_FALSE(out->has_value());
    advanceAndSettle(clock, 1ms);
    ASSERT_TRUE(out->has_value()) << "the quit waited past its limit";
    EXPECT_TRUE((*out)->ok());
    EXPECT_TRUE(book().uploading) << "the report itself goes on";
  }
  // The service gone, the report fails and ends before the fixture goes.
  EXPECT_TRUE(spinUntil([&] { return !book().uploading; }));
  // The request went to the mute server, so the fixture's own service has seen none.
  EXPECT_TRUE(reports().isEmpty());
}

// ---- the start-up ----

TEST_F(CloudSyncTest, FreshInstallPullsTheMirrorAndShowsTheRestoreNoticeOnce) {
  // Three entries on two dates. The one from this device is left out of the mirror, so 2024-05-02
  // keeps only the phone's, and the notice counts dates, not entries.
  Json rec = Json::object();
  rec["cm"] = 1000.0;
  service.putDay(kAccount, "2024-05-01", "dev-phone", rec);
  service.putDay(kAccount, "2024-05-02", "dev-phone", rec);
  service.putDay(kAccount, "2024-05-02", kDevice, rec);  // our own earlier report
  run(sync->cloudStartup(*store));

  ASSERT_TRUE(book().cloudMirror.has_value());
  EXPECT_EQ(book().cloudMirror->days.keys(),
            (std::vector<std::string>{"2024-05-01", "2024-05-02"}));
  EXPECT_EQ(book().cloudMirror->days.find("2024-05-02")->keys(),
            std::vector<std::string>{"dev-phone"});
  EXPECT_TRUE(dir.exists("cloud_mirror.json"));
  // The cursor takes the service's time, not the local clock, and is sent back as "since" in the
  // next pull.
  EXPECT_EQ(store->config.syncSince, service.clock());
  ASSERT_EQ(snacks.size(), 1);
  EXPECT_EQ(snacks[0].first,
            QStringLiteral("云端有 2 天的历史记录，已保存到本机——你的数据没有丢。"));
  EXPECT_EQ(snacks[0].second, 6000);
  EXPECT_TRUE(store->config.cloudRestoreNoticeShown);
  EXPECT_GE(rebuilds, 1);

  // The next pull asks from the cursor and shows nothing again.
  run(sync->cloudStartup(*store));
  EXPECT_EQ(service.requestsTo("/v1/sync").back().query().queryItemValue("since").toLongLong(),
            service.clock());
  EXPECT_EQ(snacks.size(), 1);
  EXPECT_TRUE(reports().isEmpty());  // nothing local to send
}

TEST_F(CloudSyncTest, CursorStaysWithoutServerTimeAndASameValueDirtiesNothing) {
  fixtureConfig(*store).syncSince = 77;
  // Saved first, so that a dirty configuration afterwards could only come from the pull.
  run(store->save());
  service.script("GET", "/v1/sync", FakeReply::json(200, R"({"days":[]})"));
  run(sync->cloudStartup(*store));
  EXPECT_EQ(store->config.syncSince, 77);
  EXPECT_FALSE(store->configDirty());
  service.script("GET", "/v1/sync", FakeReply::json(200, R"({"server_time":77})"));
  run(sync->cloudStartup(*store));
  EXPECT_FALSE(store->configDirty());
  // A fractional time is cut down to 78, and "days" of the wrong kind does not keep the cursor
  // from moving.
  service.script("GET", "/v1/sync", FakeReply::json(200, R"({"server_time":78.9,"days":"x"})"));
  run(sync->cloudStartup(*store));
  EXPECT_EQ(store->config.syncSince, 78);
}

TEST_F(CloudSyncTest, BackFillSendsTheNewest400WithTodayAndMarksThemUploaded) {
  // With 450 days and a limit of 400 the batch runs from dayKey(399) to dayKey(0), oldest first.
  // The second start-up sends what is left, dayKey(449) to dayKey(400), and adds today once more,
  // as that day may still grow: 50 + 1 = 51.
  for (int i = 0; i < 450; ++i) putRecord(dayKey(i), 100 + i);  // today is dayKey(0)
  run(sync->cloudStartup(*store));
  ASSERT_EQ(reports().size(), 1);
  const std::vector<std::string> first = datesSent(reports()[0]);
  ASSERT_EQ(first.size(), 400u);
  EXPECT_EQ(first.front(), dayKey(399));
  EXPECT_EQ(first.back(), today());
  const Json batch = body(reports()[0]);
  // Entries of a batch carry no "seq", unlike the single day report.
  for (const Json& e : batch["days"]) {
    std::vector<std::string> keys;
    for (const auto& [k, _] : e.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"date", "device_id", "platform", "record"}));
  }
  EXPECT_EQ(parseUploadedDates(store->config.uploadedDatesJson).size(), 400u);
  EXPECT_EQ(store->config.reportedUpTo, today());
  // A back-fill counts as an upload, so the spacing of the ticks is measured from it as well.
  EXPECT_NE(book().lastUpload, OdrixStore::TimePoint{});

  run(sync->cloudStartup(*store));
  ASSERT_EQ(reports().size(), 2);
  const std::vector<std::string> second = datesSent(reports()[1]);
  ASSERT_EQ(second.size(), 51u);  // the 50 older days and today again
  EXPECT_EQ(second.front(), dayKey(449));
  EXPECT_EQ(second[49], dayKey(400));
  EXPECT_EQ(second.back(), today());
}

TEST_F(CloudSyncTest, OldWatermarkBecomesTheUploadedList) {
  for (int i = 0; i < 5; ++i) putRecord(dayKey(i), 10);
  // Days up to and including the watermark count as uploaded: of dayKey(4) to dayKey(0) only the
  // two after dayKey(2) go out.
  fixtureConfig(*store).reportedUpTo = dayKey(2);
  run(sync->cloudStartup(*store));
  ASSERT_EQ(reports().size(), 1);
  EXPECT_EQ(datesSent(reports()[0]), (std::vector<std::string>{dayKey(1), today()}));
}

TEST_F(CloudSyncTest, RefusedBackFillMarksNothingAndResendReportsIt) {
  putRecord(dayKey(1), 10);
  putRecord(today(), 10);
  LogCapture log;
  service.script("POST", "/v1/report", FakeReply::json(400, R"({"error":"数据不对"})"));
  run(sync->cloudStartup(*store));
  EXPECT_EQ(book().lastUploadError, QStringLiteral("数据不对"));
  // Marking refused days would keep them out of later back-fills, so the list stays empty.
  EXPECT_TRUE(store->config.uploadedDatesJson.empty());
  EXPECT_TRUE(log.lines().contains(QStringLiteral("[云端] 补报被拒：400 数据不对")));
  for (const QString& line : log.lines())
    EXPECT_FALSE(line.contains(QString::fromStdString(token)));

  // A scripted answer serves one request. This one is used up by the first resend, and the second,
  // below, gets the service's ordinary answer and succeeds.
  service.script("POST", "/v1/report", FakeReply::json(400, R"({"error":"还是不对"})"));
  ResendResult r = run(sync->resendAllDays(*store));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QStringLiteral("上传被拒：还是不对"));

  r = run(sync->resendAllDays(*store));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, QStringLiteral("已重新上传本机 2 天记录"));
  EXPECT_EQ(service.dates(kAccount), (std::vector<std::string>{dayKey(1), today()}));
}

TEST_F(CloudSyncTest, ForeignDataIsNeverUploadedAndSaysSoOncePerRun) {
  putRecord(today(), 10, "OTHR-2345");
  // Both marks name the other account, the record's own and the one for the whole store.
  fixtureConfig(*store).dataOwnerId = "OTHR-2345";
  run(sync->cloudStartup(*store));
  run(sync->cloudStartup(*store));
  const QString notice =
      QStringLiteral("本机这些记录属于另一个账号，不会上传到当前账号。如需并入，请在账号页确认。");
  // Other notices may appear too, so only this text is counted. Two start-ups on the same
  // CloudSync must show it once.
  EXPECT_EQ(std::count_if(snacks.begin(), snacks.end(), [&](auto& s) { return s.first == notice; }),
            1);
  EXPECT_TRUE(reports().isEmpty());
  EXPECT_EQ(run(sync->resendAllDays(*store)).message,
            QStringLiteral("本机这些记录不属于当前账号，不能上传"));
  EXPECT_FALSE(run(sync->reconcile(*store)).has_value());
}

TEST_F(CloudSyncTest, ResendAndReconcileAnswerWhenTheyCannotRun) {
  // The signed-in store has no records yet, so this answer comes from the empty store; with the
  // cloud switched off the other message takes precedence.
  EXPECT_EQ(run(sync->resendAllDays(*store)).message, QStringLiteral("本机没有记录可上传"));
  fixtureConfig(*store).cloudEnabled = false;
  const ResendResult r = run(sync->resendAllDays(*store));
  EXPECT_EQ(r.message, QStringLiteral("云功能没开或未登录，先把云功能打开"));
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(run(sync->reconcile(*store)).has_value());
}

TEST_F(CloudSyncTest, ReconcileComparesTheServiceDatesWithTheLocalOnes) {
  putRecord("2024-05-01", 1);
  putRecord("2024-05-02", 1);
  // Entries without a usable date are skipped: the number, the bare string and the object lacking
  // "date" must neither fail the comparison nor show up in it. What remains is 02 and 03 against
  // the local 01 and 02.
  service.script("GET", "/v1/sync/dates",
                 FakeReply::json(200, R"({"days":[{"date":"2024-05-02"},{"date":"2024-05-03"},
                                           {"date":5},"x",{"nodate":1}]})"));
  const auto report = run(sync->reconcile(*store));
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->localOnly, std::vector<std::string>{"2024-05-01"});
  EXPECT_EQ(report->cloudOnly, std::vector<std::string>{"2024-05-03"});
  EXPECT_EQ(report->both, std::vector<std::string>{"2024-05-02"});
  // A failed request gives no report at all. An empty list of service dates would wrongly show
  // every local day as missing there.
  service.script("GET", "/v1/sync/dates", FakeReply::json(500, ""));
  EXPECT_FALSE(run(sync->reconcile(*store)).has_value());
}

TEST_F(CloudSyncTest, AnotherAccountsMirroredDaysNeverReachTheNextAccount) {
  Json rec = Json::object();
  rec["cm"] = 1.0;
  service.putDay(kAccount, "2024-05-01", "dev-phone", rec);
  run(sync->cloudStartup(*store));
  ASSERT_FALSE(book().cloudMirror->empty());

  // Signing in as somebody else deletes the file; the next start-up starts afresh.
  service.addAccount("bob", "pw", "BOBB-2345");
  // This goes to the store directly and not through the CloudSync, whose bookkeeping was filled by
  // the pull above. The next start-up has to leave the old days out of both memory and file.
  run(store->clearCloudMirror());
  fixtureConfig(*store).cloudId = "BOBB-2345";
  fixtureConfig(*store).dataOwnerId = "BOBB-2345";
  fixtureConfig(*store).cloudToken = service.signIn("BOBB-2345", kDevice);
  // The cursor belongs to the previous account; zero makes the pull for the new one start from the
  // beginning.
  fixtureConfig(*store).syncSince = 0;
  run(sync->cloudStartup(*store));
  EXPECT_TRUE(book().cloudMirror->empty());
  EXPECT_EQ(dir.read("cloud_mirror.json").toStdString().find("2024-05-01"), std::string::npos);

  // The explicit clear empties memory and file together.
  book().cloudMirror->merge({Json::parse(R"({"date":"2024-06-01","device_id":"x","record":{}})")},
                            kDevice);
  run(sync->clearCloudMirror(*store));
  EXPECT_TRUE(book().cloudMirror->empty());
  EXPECT_FALSE(dir.exists("cloud_mirror.json"));
}

TEST_F(CloudSyncTest, TheSessionDropsThePulledDaysOnASignOutOrAnotherAccountOnly) {
  Json rec = Json::object();
  rec["cm"] = 1.0;
  service.putDay(kAccount, "2024-05-01", "dev-phone", rec);
  // From here on the CloudSync hears of changes to the store's session, which is how the actions
  // below reach the mirror without a direct call.
  sync->followSession(*store);
  const auto login = [](const char* id) {
    CloudSession::Login l;
    l.token = std::string("t-") + id;
    l.accountId = id;
    l.nickname = id;
    return l;
  };
  struct Case {
    const char* what;
    std::function<void(CloudSession&)> act;
    bool dropped;
  };
  const std::vector<Case> cases{
      {"the same account again", [&](CloudSession& s) { s.adopt(login(kAccount), false); }, false},
      {"an expired login", [](CloudSession& s) { s.end(CloudSession::Ending::expired); }, false},
      {"a sign-out", [](CloudSession& s) { s.end(CloudSession::Ending::signedOut); }, true},
      {"another account", [&](CloudSession& s) { s.adopt(login("BOBB-2345"), false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case may have signed out or switched accounts, so the login is restored each
    // time. The cursor goes back to zero so that the pull returns the stored day again and there
    // is something to drop.
    fixtureConfig(*store).cloudToken = token;
    fixtureConfig(*store).cloudId = kAccount;
    fixtureConfig(*store).cloudEnabled = true;
    fixtureConfig(*store).syncSince = 0;
    run(sync->cloudStartup(*store));
    ASSERT_FALSE(book().cloudMirror->empty());
    ASSERT_TRUE(dir.exists("cloud_mirror.json"));
    c.act(store->session());
    // Memory and file must agree. An expired login keeps both, since the same account can sign in
    // again.
    EXPECT_EQ(book().cloudMirror->empty(), c.dropped);
    EXPECT_EQ(dir.exists("cloud_mirror.json"), !c.dropped);
  }
}

TEST_F(CloudSyncTest, BindPromptAfterAStartUpUntilBoundOrDeclined) {
  fixtureConfig(*store).cloudEmail.clear();
  int asked = 0;
  sync->hooks.showBindEmailDialog = [&]() -> QCoro::Task<bool> {
    ++asked;
    co_return false;
  };
  run(sync->cloudStartup(*store));
  // The prompt runs beside the start-up, so its end is awaited separately. Declining sets the flag
  // that keeps the second start-up from asking.
  ASSERT_TRUE(
      spinUntil([&] { return !book().bindPromptOpen && store->config.emailBindPromptDismissed; }));
  EXPECT_EQ(asked, 1);
  run(sync->cloudStartup(*store));
  run(pause(50));
  EXPECT_EQ(asked, 1);
}

// ---- the login ----

TEST_F(CloudSyncTest, ExpiredLoginSignsOutOnceAndOffersTheLoginOnce) {
  putRecord(today(), 5);
  int prompts = 0;
  sync->hooks.showAuthDialog = [&](bool expired) -> QCoro::Task<bool> {
    EXPECT_TRUE(expired);
    ++prompts;
    // Keeps the prompt open for a while, so that a second 401 arriving meanwhile would show if it
    // opened another one.
    co_await pause(100);
    co_return false;
  };
  sync->followSession(*store);
  fixtureConfig(*store).autoLogin = true;
  service.expire(token);

  // Both requests are started before either is awaited, so two 401 answers come back for the same
  // login. The values are passed as arguments because those are copied into the coroutine's frame.
  auto both = [](CloudSync* s, OdrixStore* st, std::string tk) -> QCoro::Task<int> {
    auto a = CloudApi::me(tk);
    auto b = CloudApi::weekly(tk);
    const CloudResult ra = co_await a;
    // The local sign-out is in place when the 401 reaches the caller.
    EXPECT_FALSE(cloudActive(st->config));
    const CloudResult rb = co_await b;
    (void)s;
    co_return ra.status + rb.status;
  };
  // 401 + 401: each caller still gets its own status although the sign-out happens once.
  EXPECT_EQ(run(both(sync.get(), store.get(), token)), 802);
  ASSERT_TRUE(spinUntil([&] { return !sync->expiring(); }));
  EXPECT_EQ(prompts, 1);
  EXPECT_TRUE(store->config.cloudToken.empty());
  EXPECT_FALSE(store->config.cloudEnabled);
  EXPECT_FALSE(store->config.autoLogin);
  EXPECT_EQ(store->config.cloudId, kAccount);  // the account itself is remembered
  ASSERT_FALSE(snacks.isEmpty());
  EXPECT_EQ(snacks.back().first,
            QStringLiteral("已退出登录。想恢复云同步，点左下角头像重新登录。"));
  EXPECT_EQ(snacks.back().second, 5000);
  EXPECT_FALSE(book().reloginOpen);
}

// A start-up whose pull finds the login ended stops there: no back-fill goes out, and no
// request carries an empty login.
TEST_F(CloudSyncTest, AStartUpStopsWhenThePullSignsOut) {
  // Two days are waiting, so a start-up that went on past the failed pull would have something to
  // send.
  putRecord(today(), 5);
  putRecord(dayKey(1), 7);
  sync->followSession(*store);
  service.expire(token);
  run(sync->cloudStartup(*store));
  ASSERT_TRUE(spinUntil([&] { return !sync->expiring(); }));
  EXPECT_FALSE(cloudActive(store->config));
  EXPECT_EQ(service.requestsTo("/v1/sync").size(), 1);
  EXPECT_TRUE(reports().isEmpty());
  // "Bearer " followed by nothing is what a request built after the sign-out would carry.
  for (const RecordedRequest& r : service.requests())
    EXPECT_NE(r.header("authorization"), "Bearer ") << r.target.toStdString();
  EXPECT_FALSE(book().uploading);
  EXPECT_FALSE(book().cloudStartupRunning);
}

TEST_F(CloudSyncTest, SigningInAgainFromThePromptStartsTheCloudAgain) {
  putRecord(today(), 5);
  // A second login of the same account, taken before the first is expired, stands for the one the
  // user gets from the dialog.
  const std::string fresh = service.signIn(kAccount, kDevice);
  sync->hooks.showAuthDialog = [&](bool) -> QCoro::Task<bool> {
    fixtureConfig(*store).cloudToken = fresh;
    fixtureConfig(*store).cloudEnabled = true;
    co_return true;
  };
  sync->followSession(*store);
  service.expire(token);
  // The 401 for the old login is what opens the prompt; nothing in the test calls it directly.
  run(CloudApi::me(token));
  ASSERT_TRUE(spinUntil(
      [&] { return !sync->expiring() && !book().cloudStartupRunning && !reports().isEmpty(); }));
  EXPECT_FALSE(book().loginAdopted);
  EXPECT_TRUE(book().knownCloudEnabled);
  EXPECT_EQ(reports().back().header("authorization"), QByteArray::fromStdString("Bearer " + fresh));

  // A late 401 for the old login does not sign the new one out.
  run(CloudApi::me(token));
  // Time for a wrongly started sign-out to take effect. A 401 counts only for the login it was
  // sent with.
  run(pause(50));
  EXPECT_EQ(store->config.cloudToken, fresh);
}

TEST_F(CloudSyncTest, NoPromptWhileHiddenOrWithoutADialog) {
  // The fixture's hooks are changed here, not those of the running object, so rebuildSync has to
  // follow each change.
  hooks.visible = [] { return false; };
  int prompts = 0;
  hooks.showAuthDialog = [&](bool) -> QCoro::Task<bool> {
    ++prompts;
    co_return false;
  };
  rebuildSync();
  run(sync->promptRelogin(*store));
  EXPECT_EQ(prompts, 0);
  EXPECT_FALSE(book().reloginOpen);

  // An empty hook does not stand in the way: with both cleared, the last call does open the
  // prompt.
  hooks.visible = {};
  hooks.canShowDialogs = [] { return false; };
  rebuildSync();
  run(sync->promptRelogin(*store));
  EXPECT_EQ(prompts, 0);
  hooks.canShowDialogs = {};
  rebuildSync();
  run(sync->promptRelogin(*store));
  EXPECT_EQ(prompts, 1);
}

TEST_F(CloudSyncTest, RestoredSessionCopiesTheProfileAndStartsTheCloud) {
  FakeCloudService::Account* a = service.accountById(kAccount);
  a->nickname = "安娜";
  a->bio = "走路的人";
  a->email = "new@example.com";
  putRecord(today(), 5);
  run(sync->restoreSession(*store));
  EXPECT_EQ(store->config.nickname, "安娜");
  EXPECT_EQ(store->config.bio, "走路的人");
  EXPECT_EQ(store->config.cloudEmail, "new@example.com");
  EXPECT_FALSE(store->configDirty());  // saved
  // restoreSession does not wait for the start-up it sets off, so the back-fill is awaited here.
  ASSERT_TRUE(spinUntil([&] { return !book().cloudStartupRunning && !reports().isEmpty(); }));

  // The token is in no file of the data folder but the protected one.
  run(store->save());
  QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    // The protected file is left out of the search; every other file, hidden ones included, is
    // read byte by byte for the token.
    if (path.endsWith("credential.enc")) continue;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains(QByteArray::fromStdString(token))) << path.toStdString();
    ++files;
  }
  EXPECT_GE(files, 2);  // config.json, the month file, cloud_mirror.json

  // A failed refresh changes nothing and starts nothing.
  service.script("GET", "/v1/me", FakeReply::json(500, ""));
  const int before = service.requests().size();
  run(sync->restoreSession(*store));
  run(pause(50));
  // The one extra request is the failed profile request itself; no pull follows it.
  EXPECT_EQ(service.requests().size(), before + 1);
}

// Texts of any length from the service are cut to what the profile editor allows before
// they are stored, never inside a character.
TEST_F(CloudSyncTest, AccountTextsAreBoundedBeforeTheyAreStored) {
  const std::string big(150000, 'x');  // six of them stay under the answer cap
  FakeCloudService::Account* a = service.accountById(kAccount);
  a->nickname = "😀" + big;  // a character of two code units first
  a->bio = big;
  a->intro = big;
  a->email = big;
  a->statusText = big;
  a->frame = big;
  run(sync->restoreSession(*store));
  AppConfig& c = fixtureConfig(*store);
  // Lengths are counted in UTF-16 code units: the emoji takes two of the 16, which leaves room for
  // 14 letters. The other texts are plain letters, so their size in bytes equals the limit.
  EXPECT_EQ(c.nickname, "😀" + std::string(14, 'x'));
  EXPECT_EQ(c.bio.size(), 60u);
  EXPECT_EQ(c.intro.size(), 200u);
  EXPECT_EQ(c.cloudEmail.size(), 254u);
  // The frame can also come from the persona answer, so that way in needs the same bound.
  service.script("GET", "/v1/persona",
                 FakeReply::json(200, "{\"wear\":\"" + QByteArray(300000, 'w') + "\"}"));
  run(syncAccountFromCloud(*store));
  EXPECT_EQ(c.statusText.size(), 20u);
  EXPECT_EQ(c.frame.size(), 64u);
  run(store->save());
  // The bounded texts add up to 614 code units (16 + 60 + 200 + 254 + 20 + 64), so the file stays
  // small although the service sent far more.
  EXPECT_LT(QFileInfo(dir.path() + "/config.json").size(), 8000);

  EXPECT_EQ(boundedText("abc", 2), "ab");
  EXPECT_EQ(boundedText("a😀", 2), "a");  // the pair would be split: left out whole
  EXPECT_EQ(boundedText("安娜", 16), "安娜");
}

TEST_F(CloudSyncTest, AccountRefreshComparesOnlyWhatTheShellShows) {
  AppConfig& c = fixtureConfig(*store);
  FakeCloudService::Account* a = service.accountById(kAccount);
  // Made equal beforehand, so the nickname cannot be the difference that the result reports.
  c.nickname = a->nickname;

  // Only bio and intro differ: copied, but nothing to save.
  a->bio = "新简介";
  a->intro = "新介绍";
  // The result tells whether something the shell shows has changed, not whether anything was
  // copied.
  EXPECT_FALSE(run(syncAccountFromCloud(*store)));
  EXPECT_EQ(c.bio, "新简介");
  EXPECT_EQ(c.intro, "新介绍");

  // The frame worn on the persona side wins over the profile's.
  a->frame = "old";
  EXPECT_TRUE(run(syncAccountFromCloud(*store)));
  EXPECT_EQ(c.frame, "old");
  service.script("GET", "/v1/persona", FakeReply::json(200, R"({"wear":"gold"})"));
  EXPECT_TRUE(run(syncAccountFromCloud(*store)));
  EXPECT_EQ(c.frame, "gold");

  // Defaults for absent members, wrong kinds read as absent.
  service.script("GET", "/v1/me",
                 FakeReply::json(200, R"({"av_status":"ok","status_text":5,"nickname":null})"));
  service.script("GET", "/v1/persona", FakeReply::json(500, ""));
  // Values unlike the defaults, so the checks below show that absent members really overwrite
  // them: the mode becomes 1 and the avatar version 0.
  c.statusMode = 2;
  c.avatarVersion = 3;
  c.avatarPending = true;
  EXPECT_TRUE(run(syncAccountFromCloud(*store)));
  EXPECT_EQ(c.statusMode, 1);
  EXPECT_EQ(c.avatarVersion, 0);
  EXPECT_FALSE(c.avatarPending);
  // A nickname of the wrong kind leaves the stored one alone, while the status text falls back to
  // empty.
  EXPECT_EQ(c.nickname, a->nickname);
  EXPECT_EQ(c.statusText, "");
  EXPECT_EQ(c.frame, "");  // the profile's, since the persona request failed

  // Without an active cloud the refresh ends before it asks for anything.
  c.cloudEnabled = false;
  const int before = service.requests().size();
  EXPECT_FALSE(run(syncAccountFromCloud(*store)));
  EXPECT_EQ(service.requests().size(), before);
}

TEST_F(CloudSyncTest, AccountRefreshOfAnEndedLoginWritesNothing) {
  AppConfig& c = fixtureConfig(*store);
  FakeCloudService::Account* a = service.accountById(kAccount);
  a->nickname = "旧账号的名字";
  a->statusMode = 2;
  // The answer comes after a sign-out and a sign-in to another account.
  FakeReply slow = FakeReply::json(200, R"({"nickname":"旧账号的名字","status_mode":2})");
  slow.headDelayMs = 150;
  service.script("GET", "/v1/me", slow);
  auto refresh = syncAccountFromCloud(*store);
  // 20 ms lets the request go out while its answer, held for 150 ms, is still to come. The
  // configuration then changes underneath the waiting refresh, and the token it started with no
  // longer matches.
  run(pause(20));
  c.cloudToken = "another-login";
  c.nickname = "新账号";
  c.statusMode = 0;
  EXPECT_FALSE(run(std::move(refresh)));
  EXPECT_EQ(c.nickname, "新账号");
  EXPECT_EQ(c.statusMode, 0);

  // The caller's own guard: a refresh it no longer wants writes nothing either.
  c.cloudToken = service.signIn(kAccount, "dev-2");
  // The login is valid this time, so only the guard can stop the refresh from writing.
  bool wanted = false;
  EXPECT_FALSE(run(syncAccountFromCloud(*store, [&] { return wanted; })));
  EXPECT_EQ(c.nickname, "新账号");

  // The store may go while the answer is awaited (the state freed it at the quit): the
  // answer then reads nothing of it (seen by the sanitized run).
  service.script("GET", "/v1/me", slow);
  auto orphaned = syncAccountFromCloud(*store);
  run(pause(20));
  // `c` refers into the store's configuration, so it must not be used from here on.
  store.reset();
  EXPECT_FALSE(run(std::move(orphaned)));
}

// The state's cloud work left waiting while the state (and with it its CloudSync and the
// bookkeeping) or the store goes: the late answer reads nothing of either and writes
// nothing (the sanitized build reports any read).
TEST_F(CloudSyncTest, AnswersAfterTheStateOrTheStoreWentTouchNothing) {
  struct Op {
    const char* name;
    QByteArray method;
    QString path;
    std::function<QCoro::Task<void>(CloudSync&, OdrixStore&)> start;
  };
  // A copy, so that the operation started later captures a plain value and nothing of the fixture.
  const system_clock::time_point at = now;
  const Op ops[] = {
      {"account", "GET", "/v1/me",
       [](CloudSync& s, OdrixStore& st) { return s.restoreSession(st); }},
      {"pull", "GET", "/v1/sync", [](CloudSync& s, OdrixStore& st) { return s.cloudStartup(st); }},
      {"report", "POST", "/v1/report",
       [at](CloudSync& s, OdrixStore& st) { return s.uploadDay(st, at); }},
  };
  for (const bool storeGoes : {false, true}) {
    for (const Op& op : ops) {
      SCOPED_TRACE(std::string(op.name) + (storeGoes ? ", the store went" : ", the state went"));
      // The rounds in which the store goes leave none behind; the next one opens the folder again.
      if (!store) openSignedIn();
      putRecord(today(), 50);
      // A CloudSync of its own for each round, as this one is destroyed while its request is still
      // waiting.
      auto sync2 = std::make_unique<CloudSync>(hooks);
      // One body fits all three operations. If it were applied late, the nickname or the cursor
      // would change, and the comparison below would show it.
      FakeReply slow = FakeReply::json(200, R"({"nickname":"晚到","days":[],"server_time":9})");
      slow.headDelayMs = 80;
      service.script(op.method, op.path, slow);
      const int before = service.requestsTo(op.path).size();
      // Detached, so the operation has no owner whose end would stop it and it outlives the object
      // it was started on.
      CloudSync::detach(op.start(*sync2, *store));
      ASSERT_TRUE(spinUntil([&] { return service.requestsTo(op.path).size() > before; }));
      // Taken after the request has arrived, so changes made before sending, such as the report's
      // sequence number, are already part of it. Being a copy, it survives the store.
      const AppConfig held = store->config;
      if (storeGoes) {
        store.reset();
      } else {
        sync2.reset();
      }
      // Well past the 80 ms delay, so the late answer has been handled by then.
      run(pause(250));
      // With the store gone there is nothing left to compare; that round shows only that handling
      // the answer does no harm.
      if (store) {
        EXPECT_TRUE(store->config == held);
      }
      // Answers left unused would otherwise be served to the next round.
      service.clearScripts();
    }
  }
}

}  // namespace
