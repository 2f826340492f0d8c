// The real program against the fake cloud service, driven from the keyboard through XTest:
// an expired login offers one sign-in dialog whose account field takes typing, and signing
// in again starts the cloud; an account without an address gets the bind prompt after its
// start-up, and binding stores the address while closing the prompt stores the refusal.
#include <gtest/gtest.h>

#include <QThread>
#include <chrono>
#include <nlohmann/json.hpp>

#include "data/cloud.h"
#include "data/secure_store.h"
#include "data/store.h"
#include "format.h"
#include "support/fake_cloud_service.h"
#include "support/qt_app.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

// X11 after Qt: its macros (Status, Bool) would break Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstring>

#include "support/private_xserver.h"
#include "support/program_run.h"

using namespace std::chrono;
using Json = nlohmann::ordered_json;

namespace {

const char kAccount[] = "ANNA-2345";
const char kDevice[] = "5f0c1d2e-0000-4000-8000-000000000002";

bool serveUntil(const std::function<bool()>& condition, int ms) {
  const auto end = steady_clock::now() + milliseconds(ms);
  while (!condition()) {
    if (steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

void serveFor(int ms) {
  serveUntil([] { return false; }, ms);
}

Window findMainWindow(Display* d) {
  Window root = 0, parent = 0, found = 0;
  Window* children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XClassHint hint{};
    if (XGetClassHint(d, children[i], &hint)) {
      if (hint.res_class && std::strcmp(hint.res_class, "NimbrelWindow") == 0) found = children[i];
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
  }
  if (children) XFree(children);
  return found;
}

void pressKey(Display* d, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
  const KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
  XSync(d, False);
  serveFor(15);
}

void typeText(Display* d, const std::string& text) {
  for (char ch : text) {
    KeySym sym = 0;
    switch (ch) {
      case ' ':
        sym = XK_space;
        break;
      case '@':
        sym = XK_at;
        break;
      case '.':
        sym = XK_period;
        break;
      case '_':
        sym = XK_underscore;
        break;
      default: {
        const char s[2] = {ch, 0};
        sym = XStringToKeysym(s);
      }
    }
    pressKey(d, sym);
  }
}

class SignInRun : public nimbrel::test::ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    if (!setUpDone()) return;
    ASSERT_TRUE(service_.start());
    service_.addAccount("anna", "password1", kAccount);
    token_ = service_.signIn(kAccount, kDevice);
  }
  void TearDown() override {
    stopProgram(program_);
    ProgramRun::TearDown();
    CloudApi::resetEndpoint();
  }

  void prepareDataFolder(const std::function<void(AppConfig&)>& adjust) {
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
    c.cloudId = kAccount;
    c.dataOwnerId = kAccount;
    c.deviceId = kDevice;
    c.cloudToken = token_;
    adjust(c);
    store->markConfigDirty();
    store->markTokenDirty();
    auto saved = runTask(store->save());
    ASSERT_TRUE(saved.ok()) << saved.what();
  }

  void launch() {
    QProcessEnvironment env = programEnvironment();
    env.insert("NIMBREL_CLOUD_BASE", service_.baseUrl().toString());
    startProgram(program_, env, {});
  }

  // Gives the main window the keyboard (there is no window manager to do it).
  bool focusProgram() {
    Window w = 0;
    const auto viewable = [&] {
      XWindowAttributes a{};
      return (w = findMainWindow(display_)) != 0 && XGetWindowAttributes(display_, w, &a) &&
             a.map_state == IsViewable;
    };
    if (!serveUntil(viewable, 15000)) return false;
    XSetInputFocus(display_, w, RevertToParent, CurrentTime);
    XSync(display_, False);
    serveFor(300);
    return true;
  }

  Json configFile() const {
    return Json::parse(data_.read("config.json").toStdString(), nullptr, false);
  }

  // Requests to path sent with this login.
  int requestsWith(const QString& path, const std::string& token) const {
    int n = 0;
    for (const RecordedRequest& r : service_.requestsTo(path))
      n += r.header("authorization") == QByteArray::fromStdString("Bearer " + token);
    return n;
  }

  FakeCloudService service_;
  std::string token_;
  QProcess program_;
};

TEST_F(SignInRun, AnExpiredLoginOffersOneSignInWhoseAccountFieldTakesTyping) {
  // Signed in without "记住账号": no remembered account name to show.
  prepareDataFolder([](AppConfig& c) {
    c.rememberAccount = false;
    c.cloudAccount = "";
    c.cloudEmail = "anna@example.com";
  });
  service_.expire(token_);
  launch();
  ASSERT_TRUE(focusProgram());
  ASSERT_TRUE(serveUntil([&] { return requestsWith("/v1/me", token_) > 0; }, 20000));
  serveFor(2500);  // the prompt opens after the local sign-out is saved

  typeText(display_, "anna");
  pressKey(display_, XK_Tab);
  typeText(display_, "password1");
  pressKey(display_, XK_Return);
  ASSERT_TRUE(serveUntil([&] { return !service_.requestsTo("/v1/login").isEmpty(); }, 10000))
      << "the account field did not take the typed name";
  const Json login = FakeCloudService::bodyOf(service_.requestsTo("/v1/login").front());
  EXPECT_EQ(login["account"], "anna");

  // Signed in again: the cloud start-up pulls with the new login.
  ASSERT_TRUE(serveUntil(
      [&] {
        for (const RecordedRequest& r : service_.requestsTo("/v1/sync"))
          if (r.header("authorization") != QByteArray::fromStdString("Bearer " + token_))
            return true;
        return false;
      },
      15000));
  serveFor(500);
  EXPECT_EQ(service_.requestsTo("/v1/login").size(), 1);
  const Json c = configFile();
  EXPECT_EQ(c.value("cloud_enabled", false), true);
  EXPECT_EQ(c.value("cloud_id", ""), kAccount);
}

TEST_F(SignInRun, SigningInClaimsTheLocalDaysAndBackFillsThem) {
  std::vector<std::string> past;
  prepareDataFolder([&](AppConfig& c) {
    c.dataOwnerId = "";  // the local days belong to nobody yet
    c.cloudEmail = "anna@example.com";
  });
  {
    auto opened = runTask(OdrixStore::open(data_.path()));
    ASSERT_TRUE(opened.ok());
    std::unique_ptr<OdrixStore> store = std::move(*opened.value);
    for (int i = 1; i <= 2; ++i) {
      DayRecord r;
      r.date = dateKey(system_clock::now() - hours(24 * i));
      r.cm = 500.0 * i;
      past.push_back(r.date);
      store->importBackupRecords({r});
    }
    ASSERT_TRUE(runTask(store->save()).ok());
  }
  service_.expire(token_);
  launch();
  ASSERT_TRUE(focusProgram());
  ASSERT_TRUE(serveUntil([&] { return requestsWith("/v1/me", token_) > 0; }, 20000));
  serveFor(2500);
  typeText(display_, " anna ");
  pressKey(display_, XK_Tab);
  typeText(display_, "password1");
  pressKey(display_, XK_Return);
  ASSERT_TRUE(serveUntil([&] { return !service_.requestsTo("/v1/login").isEmpty(); }, 10000));
  serveFor(1500);
  pressKey(display_, XK_space);  // "并入本账号", the question's focused answer

  const auto batch = [&]() -> std::optional<Json> {
    for (const RecordedRequest& r : service_.requestsTo("/v1/report")) {
      Json b = FakeCloudService::bodyOf(r);
      if (b.is_object() && b.contains("days")) return b;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(serveUntil([&] { return batch().has_value(); }, 20000)) << "no back-fill";
  ASSERT_EQ(service_.requestsTo("/v1/login").size(), 1);
  EXPECT_EQ(FakeCloudService::bodyOf(service_.requestsTo("/v1/login").front())["account"], "anna");
  EXPECT_FALSE(service_.requestsTo("/v1/sync").isEmpty());
  std::vector<std::string> sent;
  const Json sentBatch = *batch();
  for (const Json& e : sentBatch["days"]) sent.push_back(e["date"].get<std::string>());
  for (const std::string& d : past)
    EXPECT_NE(std::find(sent.begin(), sent.end(), d), sent.end()) << d;
  EXPECT_NE(std::find(sent.begin(), sent.end(), dateKey(system_clock::now())), sent.end());
  EXPECT_TRUE(data_.exists("credential.enc"));
  const Json c = configFile();
  EXPECT_EQ(c.value("cloud_enabled", false), true);
  EXPECT_EQ(c.value("cloud_id", ""), kAccount);
  EXPECT_EQ(c.value("data_owner_id", ""), kAccount);
}

TEST_F(SignInRun, TheBindPromptBindsAnAddressOrRemembersTheRefusal) {
  prepareDataFolder([](AppConfig& c) { c.autoLogin = true; });
  launch();
  ASSERT_TRUE(focusProgram());
  // The prompt follows the start-up's back-fill.
  ASSERT_TRUE(serveUntil([&] { return requestsWith("/v1/sync", token_) > 0; }, 20000));
  serveFor(2500);
  typeText(display_, "anna@mail.cn");
  pressKey(display_, XK_Tab);  // the code field
  pressKey(display_, XK_Tab);  // the code button
  pressKey(display_, XK_space);
  ASSERT_TRUE(serveUntil([&] { return !service_.lastCode("anna@mail.cn", "bind").empty(); }, 10000))
      << "no bind code was asked for";
  serveFor(500);  // a sent code puts the focus in the code field
  typeText(display_, service_.lastCode("anna@mail.cn", "bind"));
  pressKey(display_, XK_Return);
  ASSERT_TRUE(
      serveUntil([&] { return configFile().value("cloud_email", "") == "anna@mail.cn"; }, 10000));
  EXPECT_EQ(service_.accountById(kAccount)->email, "anna@mail.cn");
  EXPECT_EQ(configFile().value("email_bind_prompt_dismissed", false), true);

  // Another account without an address closes the prompt: the refusal is stored.
  program_.terminate();
  serveUntil([&] { return program_.state() == QProcess::NotRunning; }, 8000);
  service_.accountById(kAccount)->email = "";
  prepareDataFolder([](AppConfig& c) {
    c.cloudEmail = "";
    c.emailBindPromptDismissed = false;
  });
  const int syncs = static_cast<int>(service_.requestsTo("/v1/sync").size());
  launch();
  ASSERT_TRUE(focusProgram());
  ASSERT_TRUE(serveUntil([&] { return service_.requestsTo("/v1/sync").size() > syncs; }, 20000));
  serveFor(2500);
  pressKey(display_, XK_Escape);
  ASSERT_TRUE(
      serveUntil([&] { return configFile().value("email_bind_prompt_dismissed", false); }, 10000));
  EXPECT_EQ(configFile().value("cloud_email", ""), "");
}

}  // namespace
