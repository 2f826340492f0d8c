// The real program, signed in, against the fake cloud service on this machine: it back-fills
// the account's earlier days at start-up and reports today once the pointer moves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "data/cloud.h"
#include "data/secure_store.h"
#include "data/store.h"
#include "core/format.h"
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
using Json = nlohmann::ordered_json;

namespace {


const char kAccount[] = "ANNA-2345";
const char kDevice[] = "5f0c1d2e-0000-4000-8000-000000000001";

void wiggle(Display* d, int steps) { nimbrel::test::wiggle(d, steps, 5ms); }

class CloudRun : public nimbrel::test::ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    if (!setUpDone()) return;
    ASSERT_TRUE(service_.start());
    service_.addAccount("anna", "pw", kAccount);
    token_ = service_.signIn(kAccount, kDevice);
  }
  void TearDown() override {
    stopProgram(program_);
    ProgramRun::TearDown();
    CloudApi::resetEndpoint();
  }

  // A signed-in data folder with the account's three earlier days, the token protected
  // as the program will read it.
  void prepareDataFolder() {
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    SecureStore::setLibraryFolder(QStringLiteral(ENGINE_DIR));
    auto opened = runTask(OdrixStore::open(data_.path()));
    ASSERT_TRUE(opened.ok()) << opened.what();
    std::unique_ptr<OdrixStore> store = std::move(*opened.value);
    AppConfig& c = store->config;
    c.privacyAgreedVersion = "1.3";
    c.onboarded = true;
    c.trayEnabled = false;
    c.cloudEnabled = true;
    c.autoLogin = true;
    c.cloudId = kAccount;
    c.dataOwnerId = kAccount;
    c.deviceId = kDevice;
    c.cloudEmail = "anna@example.com";
    c.cloudToken = token_;
    const auto now = system_clock::now();
    for (int i = 1; i <= 3; ++i) {
      DayRecord r;
      r.date = dateKey(now - hours(24 * i));
      r.cm = 1000.0 * i;
      r.counts = 10000.0 * i;
      r.ownerId = kAccount;
      past_.push_back(r.date);
      store->importBackupRecords({r});
    }
    std::sort(past_.begin(), past_.end());
    store->markConfigDirty();
    store->markTokenDirty();
    auto saved = runTask(store->save());
    ASSERT_TRUE(saved.ok()) << saved.what();
    ASSERT_TRUE(data_.exists("credential.enc"));
  }

  void launch() {
    QProcessEnvironment env = programEnvironment();
    env.insert("NIMBREL_CLOUD_BASE", service_.baseUrl().toString());
    startProgram(program_, env, {});
  }

  // The program's main window, once it shows (0 when it does not within 10 s).
  Window mainWindow() {
    Window found = 0;
    spinUntil([&] { return (found = nimbrel::test::findMainWindow(display_)) != 0; }, 10000);
    return found;
  }

  // Today's centimetres of the signed-in account as saved in its month file, or -1.
  double savedTodayCm() {
    const std::string key = dateKey(system_clock::now());
    const QByteArray bytes =
        data_.read(QString::fromStdString("daily/" + key.substr(0, 7) + ".json"));
    const auto j = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
    if (!j.is_object() || !j["days"].contains(kAccount + std::string("|") + key)) return -1.0;
    return j["days"][kAccount + std::string("|") + key].value("cm", -1.0);
  }

  // The report requests so far, split into batches and single days.
  std::vector<Json> reports(bool batches) const {
    std::vector<Json> out;
    for (const RecordedRequest& r : service_.requestsTo("/v1/report")) {
      Json b = FakeCloudService::bodyOf(r);
      if (b.is_object() && b.contains("days") == batches) out.push_back(std::move(b));
    }
    return out;
  }

  FakeCloudService service_;
  std::string token_;
  std::vector<std::string> past_;
  QProcess program_;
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
        wiggle(display_, 5);
        return !reports(true).empty() && todayCounted();
      },
      30000))
      << "no back-fill or no report of today within 30 s: " << reports(false).size()
      << " reports of a day, " << reports(true).size() << " batches; requests: " << [&] {
           std::string all;
           for (const RecordedRequest& r : service_.requests()) all += r.target.toStdString() + " ";
           return all;
         }();
  std::vector<std::string> sent;
  const Json batch = reports(true).front();
  for (const Json& e : batch["days"]) sent.push_back(e["date"].get<std::string>());
  for (const std::string& d : past_) {
    EXPECT_NE(std::find(sent.begin(), sent.end(), d), sent.end()) << d;
    EXPECT_NE(service_.day(kAccount, d, kDevice), nullptr) << d;
  }
  for (const Json& today : reports(false)) {
    EXPECT_EQ(today["date"], todayKey);
    EXPECT_EQ(today["device_id"], kDevice);
    EXPECT_GE(today["seq"].get<int>(), 1);
    EXPECT_GT(today["record"]["cm"].get<double>(), 0.0);
  }
  for (const RecordedRequest& r : service_.requestsTo("/v1/report"))
    EXPECT_EQ(r.header("authorization"), QByteArray::fromStdString("Bearer " + token_));

  program_.terminate();
  spinUntil([&] { return program_.state() == QProcess::NotRunning; }, 8000);
  EXPECT_EQ(program_.exitCode(), 0);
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
    service_.script("GET", path, FakeReply::json(200, text), -1);
  service_.script("POST", "/v1/report", FakeReply::json(409, text), -1);
  launch();

  const Window w = mainWindow();
  ASSERT_NE(w, 0u);
  // Counting and the 10 s save go on while the answers arrive.
  EXPECT_TRUE(spinUntil(
      [&] {
        wiggle(display_, 5);
        return savedTodayCm() > 0;
      },
      25000))
      << "nothing counted and saved within 25 s";
  EXPECT_GE(service_.requestsTo("/v1/version").size(), 1);
  EXPECT_GE(service_.requestsTo("/v1/me").size(), 1);
  const long peak = peakKb(program_.processId());
  RecordProperty("peak_kb", std::to_string(peak));
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 200 * 1024) << "peak " << peak << " kB";
  // Nothing from the answers reached the configuration.
  EXPECT_LT(QFileInfo(data_.path() + "/config.json").size(), 20000);

  nimbrel::test::closeWindow(display_, w);  // the tray is off: closing ends the run
  EXPECT_TRUE(spinUntil([&] { return program_.state() == QProcess::NotRunning; }, 8000))
      << "the window close was ignored";
  EXPECT_EQ(program_.exitCode(), 0);
}

// Answers nested 150,000 deep and lists of 100,000 elements on every call the running
// program makes by itself: nothing crashes, counting and saving go on, memory stays low and
// the window close is obeyed.
TEST_F(CloudRun, DeepAndHugeAnswersNeitherCrashNorStallTheProgram) {
  prepareDataFolder();
  const QByteArray deep = R"({"nickname":)" + QByteArray(150'000, '[') + QByteArray(150'000, ']') +
                          R"(,"friends":[{"id":"CCCC-DDDD","nickname":)" + QByteArray(100'000, '{') + "}]}";
  QByteArray many = R"({"items":[{"id":1,"text":"a"})";
  for (int i = 1; i < 100'000; ++i) many += ",{}";
  many += R"(],"sessions":[],"conversations":[]})";
  for (const char* path : {"/v1/version", "/v1/me", "/v1/sync", "/v1/persona", "/v1/weekly"})
    service_.script("GET", path, FakeReply::json(200, deep), -1);
  for (const char* path : {"/v1/notifications", "/v1/messages/unread", "/v1/friends", "/v1/messages"})
    service_.script("GET", path, FakeReply::json(200, many), -1);
  service_.script("POST", "/v1/report", FakeReply::json(409, deep), -1);
  launch();

  const Window w = mainWindow();
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(spinUntil(
      [&] {
        wiggle(display_, 5);
        return savedTodayCm() > 0;
      },
      25000))
      << "nothing counted and saved within 25 s";
  EXPECT_GE(service_.requestsTo("/v1/me").size(), 1);
  EXPECT_GE(service_.requestsTo("/v1/notifications").size(), 1);
  EXPECT_EQ(program_.state(), QProcess::Running) << "the program ended";
  const long peak = peakKb(program_.processId());
  RecordProperty("peak_kb", std::to_string(peak));
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 200 * 1024) << "peak " << peak << " kB";

  nimbrel::test::closeWindow(display_, w);
  EXPECT_TRUE(spinUntil([&] { return program_.state() == QProcess::NotRunning; }, 8000))
      << "the window close was ignored";
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
}

}  // namespace
