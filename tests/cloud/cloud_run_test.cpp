// The real program, signed in, against the fake cloud service on this machine: it back-fills
// the account's earlier days at start-up and reports today once the pointer moves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <thread>

#include "core/format.h"
#include "data/cloud.h"
#include "data/json.h"
#include "data/secure_store.h"
#include "data/store.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/qt_app.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

// X11 after Qt: its macros (Status, Bool) would break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "support/private_xserver.h"
#include "support/program_run.h"

using namespace std::chrono;
using Json = jsonio::Json;

namespace {

const char kAccount[] = "ANNA-2345";
const char kDevice[] = "5f0c1d2e-0000-4000-8000-000000000001";
// The sidebar's "好友" and "通知" buttons, from the window's bottom-left corner: the foot
// of the sidebar keeps its place at every window size.
const QPoint kFriendsButton(60, 182);
const QPoint kBellButton(60, 149);

void wiggle(Display* d, int steps) { nimbrel::test::wiggle(d, steps, 5ms); }

class CloudRun : public nimbrel::test::ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    if (!setUpDone()) return;
    ASSERT_TRUE(_service.start());
    _service.addAccount("anna", "pw", kAccount);
    _token = _service.signIn(kAccount, kDevice);
  }
  void TearDown() override {
    stopProgram(_program);
    ProgramRun::TearDown();
    CloudApi::resetEndpoint();
  }

  // A signed-in data folder with the account's three earlier days, the token protected
  // as the program will read it.
  void prepareDataFolder() {
    qputenv("XDG_CONFIG_HOME", _config.path().toUtf8());
    SecureStore::setLibraryFolder(QStringLiteral(ENGINE_DIR));
    auto opened = runTask(OdrixStore::open(_data.path()));
    ASSERT_TRUE(opened.ok()) << opened.what();
    std::unique_ptr<OdrixStore> store = std::move(*opened.value);
    AppConfig& c = fixtureConfig(*store);
    c.privacyAgreedVersion = "1.3";
    c.onboarded = true;
    c.trayEnabled = false;
    c.cloudEnabled = true;
    c.autoLogin = true;
    c.cloudId = kAccount;
    c.dataOwnerId = kAccount;
    c.deviceId = kDevice;
    c.cloudEmail = "anna@example.com";
    c.cloudToken = _token;
    const auto now = system_clock::now();
    for (int i = 1; i <= 3; ++i) {
      DayRecord r;
      r.date = dateKey(now - hours(24 * i));
      r.cm = 1000.0 * i;
      r.counts = 10000.0 * i;
      r.ownerId = kAccount;
      _past.push_back(r.date);
      store->importBackupRecords({r});
    }
    std::sort(_past.begin(), _past.end());
    store->markConfigDirty();
    store->markTokenDirty();
    auto saved = runTask(store->save());
    ASSERT_TRUE(saved.ok()) << saved.what();
    ASSERT_TRUE(_data.exists("credential.enc"));
  }

  void launch() {
    QProcessEnvironment env = programEnvironment();
    env.insert("NIMBREL_CLOUD_BASE", _service.baseUrl().toString());
    startProgram(_program, env, {});
  }

  // The program's main window, once it shows (0 when it does not within 10 s).
  Window mainWindow() {
    Window found = 0;
    spinUntil([&] { return (found = nimbrel::test::findMainWindow(_display)) != 0; }, 10000);
    return found;
  }

  // Today's centimetres of the signed-in account as saved in its month file, or -1.
  double savedTodayCm() {
    const std::string key = dateKey(system_clock::now());
    const QByteArray bytes =
        _data.read(QString::fromStdString("daily/" + key.substr(0, 7) + ".json"));
    const auto j = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
    if (!j.is_object() || !j["days"].contains(kAccount + std::string("|") + key)) return -1.0;
    return j["days"][kAccount + std::string("|") + key].value("cm", -1.0);
  }

  // The report requests so far, split into batches and single days.
  std::vector<Json> reports(bool batches) const {
    std::vector<Json> out;
    for (const RecordedRequest& r : _service.requestsTo("/v1/report")) {
      Json b = FakeCloudService::bodyOf(r);
      if (b.is_object() && b.contains("days") == batches) out.push_back(std::move(b));
    }
    return out;
  }

  FakeCloudService _service;
  std::string _token;
  std::vector<std::string> _past;
  QProcess _program;
};

TEST_F(CloudRun, SignedInProgramBackFillsAtStartAndReportsTodayWhileItRuns) {
  prepareDataFolder();
  launch();

  // Moving from the start: the start-up's back-fill after the restored login sends the
  // earlier days, and today is reported, by the first active tick or inside the back-fill,
  // whichever runs first (a back-fill that carried today spaces the tick's next report by
  // 300 s).
  const std::string todayKey = dateKey(system_clock::now());
  const auto todayCounted = [&] {
    if (!reports(false).empty()) return true;
    for (const Json& b : reports(true))
      for (const Json& e : b["days"])
        if (e["date"] == todayKey) return true;
    return false;
  };
  ASSERT_TRUE(spinUntil(
      [&] {
        wiggle(_display, 5);
        return !reports(true).empty() && todayCounted();
      },
      30000))
      << "no back-fill or no report of today within 30 s: " << reports(false).size()
      << " reports of a day, " << reports(true).size() << " batches; requests: " << [&] {
           std::string all;
           for (const RecordedRequest& r : _service.requests()) all += r.target.toStdString() + " ";
           return all;
         }();
  std::vector<std::string> sent;
  const Json batch = reports(true).front();
  for (const Json& e : batch["days"]) sent.push_back(e["date"].get<std::string>());
  for (const std::string& d : _past) {
    EXPECT_NE(std::find(sent.begin(), sent.end(), d), sent.end()) << d;
    EXPECT_NE(_service.day(kAccount, d, kDevice), nullptr) << d;
  }
  for (const Json& today : reports(false)) {
    EXPECT_EQ(today["date"], todayKey);
    EXPECT_EQ(today["device_id"], kDevice);
    EXPECT_GE(today["seq"].get<int>(), 1);
    EXPECT_GT(today["record"]["cm"].get<double>(), 0.0);
  }
  for (const RecordedRequest& r : _service.requestsTo("/v1/report"))
    EXPECT_EQ(r.header("authorization"), QByteArray::fromStdString("Bearer " + _token));

  _program.terminate();
  spinUntil([&] { return _program.state() == QProcess::NotRunning; }, 8000);
  EXPECT_EQ(_program.exitCode(), 0);
}

// The largest the process has been, in kB, from its status file.
long peakKb(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

// A service that answers every call with 10 MB: the program keeps counting and saving,
// stays small and still closes when asked.
TEST_F(CloudRun, TenMegabyteAnswersNeitherStallNorBloatTheProgram) {
  prepareDataFolder();
  const QByteArray pad(10 << 20, 'x');
  const QByteArray text = "{\"version\":\"9.0\",\"url\":\"/d\",\"notes\":\"" + pad +
                          "\",\"nickname\":\"" + pad + "\",\"days\":[]}";
  for (const char* path : {"/v1/version", "/v1/me", "/v1/sync", "/v1/persona", "/v1/notifications",
                           "/v1/messages/unread", "/v1/friends", "/v1/weekly"})
    _service.script("GET", path, FakeReply::json(200, text), -1);
  _service.script("POST", "/v1/report", FakeReply::json(409, text), -1);
  launch();

  const Window w = mainWindow();
  ASSERT_NE(w, 0u);
  // Counting and the 10 s save go on while the answers arrive.
  EXPECT_TRUE(spinUntil(
      [&] {
        wiggle(_display, 5);
        return savedTodayCm() > 0;
      },
      25000))
      << "nothing counted and saved within 25 s";
  EXPECT_GE(_service.requestsTo("/v1/version").size(), 1);
  EXPECT_GE(_service.requestsTo("/v1/me").size(), 1);
  const long peak = peakKb(_program.processId());
  RecordProperty("peak_kb", std::to_string(peak));
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 200 * 1024) << "peak " << peak << " kB";
  // Nothing from the answers reached the configuration.
  EXPECT_LT(QFileInfo(_data.path() + "/config.json").size(), 20000);

  nimbrel::test::closeWindow(_display, w);  // the tray is off: closing ends the run
  EXPECT_TRUE(spinUntil([&] { return _program.state() == QProcess::NotRunning; }, 8000))
      << "the window close was ignored";
  EXPECT_EQ(_program.exitCode(), 0);
}

// Answers nested 150,000 deep and lists of 100,000 elements on every call the running
// program makes by itself, and on the friends page and the notifications panel opened over
// them: nothing crashes, counting and saving go on, memory stays low, the window's thread
// keeps answering and the window close is obeyed.
TEST_F(CloudRun, DeepAndHugeAnswersNeitherCrashNorStallTheProgram) {
  prepareDataFolder();
  const auto list = [](const char* key, const char* first) {
    QByteArray out = "\"" + QByteArray(key) + "\":[" + first;
    for (int i = 1; i < 100'000; ++i) out += ",{}";
    return out + "]";
  };
  const QByteArray deep = R"({"nickname":)" + QByteArray(150'000, '[') + QByteArray(150'000, ']') +
                          R"(,"friends":[{"id":"CCCC-DDDD","nickname":)" +
                          QByteArray(100'000, '{') + "}]}";
  const QByteArray many = "{" + list("items", R"({"id":1,"text":"a"})") + "," +
                          list("conversations", R"({"id":"CCCC-DDDD","last":"hi"})") + "," +
                          list("sessions", R"({"id":1})") + "}";
  const QByteArray people = "{" + list("friends", R"({"id":"CCCC-DDDD","nickname":"Ann"})") + "," +
                            list("incoming", R"({"id":"EEEE-FFFF"})") + "," +
                            list("outgoing", R"({"id":"GGGG-HHHH"})") + "}";
  ASSERT_LT(qint64(many.size()), CloudApi::kMaxAnswerBytes);
  ASSERT_LT(qint64(people.size()), CloudApi::kMaxAnswerBytes);
  for (const char* path : {"/v1/version", "/v1/me", "/v1/sync", "/v1/persona", "/v1/weekly"})
    _service.script("GET", path, FakeReply::json(200, deep), -1);
  for (const char* path : {"/v1/notifications", "/v1/messages/unread", "/v1/messages"})
    _service.script("GET", path, FakeReply::json(200, many), -1);
  _service.script("GET", "/v1/friends", FakeReply::json(200, people), -1);
  _service.script("POST", "/v1/report", FakeReply::json(409, deep), -1);
  launch();

  const Window w = mainWindow();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(nimbrel::test::answersPing(_display, w));
  // The window's thread is probed between the moves from its first answer on. While the
  // program starts and while a page or the panel opens (their first frames, which the
  // benchmarks time, took half a second on a loaded machine with a panel of two notices
  // too) it may keep the window waiting; the freezes these answers caused lasted over
  // 20 s, so 3 s is the bound there. Once they are open, with the
  // friends page polling its lists, the probes are answered within 100 ms; on this shared
  // machine one in a run may come later (the program descheduled), never a second.
  ASSERT_GE(nimbrel::test::pingRoundTrip(_display, w, 10s).count(), 0)
      << "the window never answered";
  milliseconds worstOpening{0}, worstOpen{0};
  int probes = 0, slowOpen = 0;
  bool opened = false;
  const auto moveAndProbe = [&] {
    wiggle(_display, 5);
    milliseconds t = nimbrel::test::pingRoundTrip(_display, w, 5s);
    if (t < 0ms) t = 5s;  // no answer: beyond every bound below
    milliseconds& worst = opened ? worstOpen : worstOpening;
    worst = std::max(worst, t);
    if (opened && t >= 100ms) ++slowOpen;
    ++probes;
  };
  EXPECT_TRUE(spinUntil(
      [&] {
        moveAndProbe();
        return savedTodayCm() > 0;
      },
      25000))
      << "nothing counted and saved within 25 s";
  EXPECT_GE(_service.requestsTo("/v1/me").size(), 1);
  EXPECT_GE(_service.requestsTo("/v1/notifications").size(), 1);

  // The friends page and then the bell's panel take the lists in.
  const auto click = [&](QPoint fromBottomLeft) {
    XWindowAttributes a{};
    XGetWindowAttributes(_display, w, &a);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(_display, w, DefaultRootWindow(_display), fromBottomLeft.x(),
                          a.height - fromBottomLeft.y(), &x, &y, &child);
    XTestFakeMotionEvent(_display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(_display, 1, False, CurrentTime);
    XSync(_display, False);
  };
  click(kFriendsButton);
  EXPECT_TRUE(spinUntil(
      [&] {
        moveAndProbe();
        return !_service.requestsTo("/v1/friends").isEmpty();
      },
      10000))
      << "the friends page did not open";
  click(kBellButton);
  // The panel marks its first notice read once it is on screen.
  EXPECT_TRUE(spinUntil(
      [&] {
        moveAndProbe();
        return !_service.requestsTo("/v1/notifications/read").isEmpty();
      },
      10000))
      << "the bell's panel did not show";
  const auto shown = steady_clock::now();
  spinUntil([&] {
    moveAndProbe();
    return steady_clock::now() - shown > 1s;
  });
  opened = true;

  // Counting and saving go on (a later save holds more), and the page polls its lists
  // again meanwhile.
  const qsizetype friendsAsked = _service.requestsTo("/v1/friends").size();
  const double saved = savedTodayCm();
  EXPECT_TRUE(spinUntil(
      [&] {
        moveAndProbe();
        return savedTodayCm() > saved;
      },
      25000))
      << "no later save held the new movement";
  EXPECT_TRUE(spinUntil(
      [&] {
        moveAndProbe();
        return _service.requestsTo("/v1/friends").size() > friendsAsked;
      },
      25000))
      << "the page stopped polling";
  EXPECT_EQ(_program.state(), QProcess::Running) << "the program ended";
  const long peak = peakKb(_program.processId());
  RecordProperty("peak_kb", std::to_string(peak));
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 200 * 1024) << "peak " << peak << " kB";
  RecordProperty("worst_ping_opening_ms", std::to_string(worstOpening.count()));
  RecordProperty("worst_ping_open_ms", std::to_string(worstOpen.count()));
  EXPECT_LT(worstOpening, 3000ms) << "the window waited " << worstOpening.count()
                                  << " ms while the program started or a page opened";
  EXPECT_LE(slowOpen, 1) << slowOpen << " of " << probes << " probes waited 100 ms or more";
  EXPECT_LT(worstOpen, 1000ms) << "the window waited " << worstOpen.count() << " ms";

  // The panel is still open over the page: the close is obeyed all the same.
  nimbrel::test::closeWindow(_display, w);
  EXPECT_TRUE(spinUntil([&] { return _program.state() == QProcess::NotRunning; }, 5000))
      << "the window close was ignored";
  EXPECT_EQ(_program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(_program.exitCode(), 0);
}

}  // namespace
