// The real program against the fake cloud service, driven through XTest as a user would:
// signing in from the account card claims the local days; registration asks for one code
// however often the code button is tapped and a wrong code changes nothing; after an e-mail
// reset only the new password signs in; an expired login offers one sign-in dialog whose
// account field takes typing; an account without an address gets the bind prompt once.
// What the program shows is read back from the screen: every open dialog dims the window
// with its own layer.
#include <gtest/gtest.h>

#include <QThread>
#include <chrono>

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
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstring>

#include "support/private_xserver.h"
#include "support/program_run.h"

using namespace std::chrono;
using Json = jsonio::Json;

namespace {

using nimbrel::test::findMainWindow;

const char kAccount[] = "ANNA-2345";
const char kDevice[] = "5f0c1d2e-0000-4000-8000-000000000002";

void serveFor(int ms) {
  spinUntil([] { return false; }, ms);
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

// A key with a modifier held (Ctrl+A).
void pressChord(Display* d, KeySym modifier, KeySym sym) {
  const KeyCode mod = XKeysymToKeycode(d, modifier);
  XTestFakeKeyEvent(d, mod, True, CurrentTime);
  pressKey(d, sym);
  XTestFakeKeyEvent(d, mod, False, CurrentTime);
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

// The green channel of one pixel of the window, -1 when it cannot be read.
int greenAt(Display* d, Window w, int x, int y) {
  XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return -1;
  const unsigned long p = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  return static_cast<int>((p >> 8) & 0xff);
}

// The window's pixels, empty when they cannot be read.
std::string windowPixels(Display* d, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return {};
  XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return {};
  std::string out(img->data, static_cast<size_t>(img->bytes_per_line) * img->height);
  XDestroyImage(img);
  return out;
}

class SignInRun : public nimbrel::test::ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    if (!setUpDone()) return;
    ASSERT_TRUE(_service.start());
    _service.addAccount("anna", "password1", kAccount);
    _token = _service.signIn(kAccount, kDevice);
  }
  void TearDown() override {
    stopProgram(_program);
    ProgramRun::TearDown();
    CloudApi::resetEndpoint();
  }

  void prepareDataFolder(const std::function<void(AppConfig&)>& adjust) {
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
    c.cloudId = kAccount;
    c.dataOwnerId = kAccount;
    c.deviceId = kDevice;
    c.cloudToken = _token;
    adjust(c);
    store->markConfigDirty();
    store->markTokenDirty();
    auto saved = runTask(store->save());
    ASSERT_TRUE(saved.ok()) << saved.what();
  }

  void launch() {
    QProcessEnvironment env = programEnvironment();
    env.insert("NIMBREL_CLOUD_BASE", _service.baseUrl().toString());
    startProgram(_program, env, {});
  }

  // Gives the main window the keyboard (there is no window manager to do it).
  bool focusProgram() {
    Window w = 0;
    const auto viewable = [&] {
      XWindowAttributes a{};
      return (w = findMainWindow(_display)) != 0 && XGetWindowAttributes(_display, w, &a) &&
             a.map_state == IsViewable;
    };
    if (!spinUntil(viewable, 15000)) return false;
    XSetInputFocus(_display, w, RevertToParent, CurrentTime);
    XSync(_display, False);
    serveFor(300);
    return true;
  }

  Window window() const { return findMainWindow(_display); }

  // How many dialogs dim the window now: each layer lays black at 0x8A over the page
  // background (247 in the light look) above the centred dialogs.
  int dialogLayers() const {
    const int v = greenAt(_display, window(), 600, 15);
    if (v < 0) return -1;
    double expected = 247;
    int n = 0;
    while (n < 4 && v < expected * 0.75) {
      expected *= (255 - 0x8A) / 255.0;
      ++n;
    }
    return n;
  }
  bool waitForLayers(int n, int ms = 15000) {
    return spinUntil([&] { return dialogLayers() == n; }, ms);
  }

  // The shell is up: the selected sidebar entry's tint is on screen.
  bool waitForShell() {
    return spinUntil([&] { return greenAt(_display, window(), 150, 100) == 241; }, 20000);
  }

  // Nothing moves on screen: no busy ring spins, so the last answer has been taken in.
  bool waitUntilStill() {
    return spinUntil(
        [&] {
          const std::string a = windowPixels(_display, window());
          serveFor(150);
          return !a.empty() && a == windowPixels(_display, window());
        },
        15000);
  }

  // A click at a point of the main window (no window manager: it sits on the root).
  void clickAt(int x, int y) {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(_display, window(), DefaultRootWindow(_display), x, y, &rx, &ry, &child);
    nimbrel::test::fakeClick(_display, rx, ry);
    serveFor(15);
  }

  // The sidebar's account card from the keyboard: signed out, Tab reaches it twelfth, after
  // a first stop that shows nothing and the ten entries.
  bool openAuthFromCard() {
    if (!waitForShell()) return false;
    for (int i = 0; i < 11; ++i) pressKey(_display, XK_Tab);
    pressKey(_display, XK_space);
    return waitForLayers(1);
  }

  // Signed out, with the local days owned by the account and nothing remembered.
  void prepareSignedOut() {
    prepareDataFolder([](AppConfig& c) {
      c.cloudEnabled = false;
      c.cloudToken = "";
      c.cloudId = "";
    });
  }

  void stopAndWait() {
    _program.terminate();
    spinUntil([&] { return _program.state() == QProcess::NotRunning; }, 8000);
  }

  Json configFile() const {
    return Json::parse(_data.read("config.json").toStdString(), nullptr, false);
  }

  // Requests to path sent with this login.
  int requestsWith(const QString& path, const std::string& token) const {
    int n = 0;
    for (const RecordedRequest& r : _service.requestsTo(path))
      n += r.header("authorization") == QByteArray::fromStdString("Bearer " + token);
    return n;
  }

  FakeCloudService _service;
  std::string _token;
  QProcess _program;
};

TEST_F(SignInRun, SigningInFromTheAccountCardClaimsTheLocalDaysAndBackFillsThem) {
  std::vector<std::string> past;
  prepareSignedOut();
  {
    auto opened = runTask(OdrixStore::open(_data.path()));
    ASSERT_TRUE(opened.ok());
    std::unique_ptr<OdrixStore> store = std::move(*opened.value);
    fixtureConfig(*store).dataOwnerId = "";  // the local days belong to nobody yet
    store->markConfigDirty();
    for (int i = 1; i <= 2; ++i) {
      DayRecord r;
      r.date = dateKey(system_clock::now() - hours(24 * i));
      r.cm = 500.0 * i;
      past.push_back(r.date);
      store->importBackupRecords({r});
    }
    ASSERT_TRUE(runTask(store->save()).ok());
  }
  _service.accountById(kAccount)->email = "anna@example.com";
  launch();
  ASSERT_TRUE(focusProgram());
  ASSERT_TRUE(openAuthFromCard()) << "Tab and Space did not open the sign-in from the card";
  typeText(_display, " anna ");
  pressKey(_display, XK_Tab);
  typeText(_display, "password1");
  pressKey(_display, XK_Return);
  ASSERT_TRUE(spinUntil([&] { return !_service.requestsTo("/v1/login").isEmpty(); }, 10000));
  ASSERT_TRUE(waitForLayers(2)) << "no claim question over the dialog";
  pressKey(_display, XK_space);  // "并入本账号", the question's focused answer

  const auto batch = [&]() -> std::optional<Json> {
    for (const RecordedRequest& r : _service.requestsTo("/v1/report")) {
      Json b = FakeCloudService::bodyOf(r);
      if (b.is_object() && b.contains("days")) return b;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(spinUntil([&] { return batch().has_value(); }, 20000)) << "no back-fill";
  ASSERT_EQ(_service.requestsTo("/v1/login").size(), 1);
  EXPECT_EQ(FakeCloudService::bodyOf(_service.requestsTo("/v1/login").front())["account"], "anna");
  EXPECT_FALSE(_service.requestsTo("/v1/sync").isEmpty());
  std::vector<std::string> sent;
  const Json sentBatch = *batch();
  for (const Json& e : sentBatch["days"]) sent.push_back(e["date"].get<std::string>());
  for (const std::string& d : past)
    EXPECT_NE(std::find(sent.begin(), sent.end(), d), sent.end()) << d;
  EXPECT_NE(std::find(sent.begin(), sent.end(), dateKey(system_clock::now())), sent.end());
  EXPECT_TRUE(_data.exists("credential.enc"));
  const Json c = configFile();
  EXPECT_EQ(c.value("cloud_enabled", false), true);
  EXPECT_EQ(c.value("cloud_id", ""), kAccount);
  EXPECT_EQ(c.value("data_owner_id", ""), kAccount);
}

TEST_F(SignInRun, RegistrationAsksForOneCodeAndAWrongCodeChangesNothing) {
  prepareSignedOut();
  launch();
  ASSERT_TRUE(focusProgram());
  ASSERT_TRUE(openAuthFromCard());
  // From the account field: the password, its eye, both ticks, the main button, the link.
  for (int i = 0; i < 6; ++i) pressKey(_display, XK_Tab);
  pressKey(_display, XK_space);
  // Back over the button, the code row, the address, the name, the confirmation, the eye
  // and the password to the account field.
  for (int i = 0; i < 9; ++i) pressKey(_display, XK_ISO_Left_Tab);
  typeText(_display, "bert_01");
  pressKey(_display, XK_Tab);
  typeText(_display, "password2");
  pressKey(_display, XK_Tab);
  pressKey(_display, XK_Tab);
  typeText(_display, "password2");
  pressKey(_display, XK_Tab);  // the user name follows the account
  pressKey(_display, XK_Tab);
  typeText(_display, "bert@mail.cn");

  // The code row lies below the centre of the dialog: the field, the button at its right.
  XWindowAttributes a{};
  XGetWindowAttributes(_display, window(), &a);
  const int rowY = a.height / 2 + 142, fieldX = a.width / 2 - 52, buttonX = a.width / 2 + 121;
  clickAt(buttonX, rowY);
  ASSERT_TRUE(
      spinUntil([&] { return !_service.lastCode("bert@mail.cn", "register").empty(); }, 10000))
      << "the first tap asked for no code";
  ASSERT_TRUE(waitUntilStill());
  clickAt(buttonX, rowY);  // again, while it counts down
  clickAt(fieldX, rowY);

  const QByteArray before = _data.read("config.json");
  ASSERT_FALSE(before.isEmpty());
  const std::string code = _service.lastCode("bert@mail.cn", "register");
  typeText(_display, code == "111111" ? "222222" : "111111");
  pressKey(_display, XK_Return);
  ASSERT_TRUE(spinUntil([&] { return !_service.requestsTo("/v1/register").isEmpty(); }, 10000));
  ASSERT_TRUE(waitUntilStill());
  EXPECT_EQ(_service.requestsTo("/v1/auth/email/code").size(), 1);
  EXPECT_EQ(_service.mailbox().size(), 1u);
  EXPECT_EQ(dialogLayers(), 1) << "a refused registration closed the dialog";
  pressKey(_display, XK_Escape);
  ASSERT_TRUE(waitForLayers(0));
  EXPECT_EQ(_data.read("config.json"), before);
  EXPECT_FALSE(_data.exists("credential.enc"));
}

TEST_F(SignInRun, AfterAnEmailResetTheNewPasswordSignsInAndTheOldOneIsRefused) {
  prepareSignedOut();
  _service.accountById(kAccount)->email = "anna@mail.cn";
  launch();
  ASSERT_TRUE(focusProgram());
  ASSERT_TRUE(openAuthFromCard());
  // From the account field: the password, its eye, both ticks, the main button, the mode
  // link, "忘记密码？".
  for (int i = 0; i < 7; ++i) pressKey(_display, XK_Tab);
  pressKey(_display, XK_space);
  ASSERT_TRUE(waitForLayers(2)) << "no reset dialog";
  typeText(_display, "anna@mail.cn");
  pressKey(_display, XK_Tab);  // the code field
  pressKey(_display, XK_Tab);  // the code button
  pressKey(_display, XK_space);
  ASSERT_TRUE(
      spinUntil([&] { return !_service.lastCode("anna@mail.cn", "reset").empty(); }, 10000));
  ASSERT_TRUE(waitUntilStill());  // a sent code puts the focus in the code field
  typeText(_display, _service.lastCode("anna@mail.cn", "reset"));
  pressKey(_display, XK_Tab);  // the new password (the counting button is skipped)
  typeText(_display, "newpass99");
  pressKey(_display, XK_Tab);
  pressKey(_display, XK_Tab);
  typeText(_display, "newpass99");
  pressKey(_display, XK_Return);
  ASSERT_TRUE(waitForLayers(3)) << "no notice after the reset";
  EXPECT_FALSE(_service.loginAlive(_token));
  pressKey(_display, XK_space);  // "知道了"
  ASSERT_TRUE(waitForLayers(1));
  pressKey(_display, XK_Escape);
  ASSERT_TRUE(waitForLayers(0));

  // The card again, by pointer now: the focus went where the closed dialogs left it.
  XWindowAttributes a{};
  XGetWindowAttributes(_display, window(), &a);
  clickAt(100, a.height - 112);
  ASSERT_TRUE(waitForLayers(1));
  typeText(_display, "anna");
  pressKey(_display, XK_Tab);
  typeText(_display, "password1");
  pressKey(_display, XK_Return);
  ASSERT_TRUE(spinUntil([&] { return _service.requestsTo("/v1/login").size() == 1; }, 10000));
  ASSERT_TRUE(waitUntilStill());
  EXPECT_EQ(dialogLayers(), 1) << "the old password was let in";
  EXPECT_FALSE(configFile().value("cloud_enabled", false));
  // The refusal gives the focus back to the password field: over its text with the new one.
  pressChord(_display, XK_Control_L, XK_a);
  typeText(_display, "newpass99");
  pressKey(_display, XK_Return);
  ASSERT_TRUE(spinUntil([&] { return configFile().value("cloud_enabled", false); }, 10000))
      << "the new password did not sign in";
  EXPECT_EQ(_service.requestsTo("/v1/login").size(), 2);
  EXPECT_EQ(configFile().value("cloud_id", ""), kAccount);
  EXPECT_TRUE(waitForLayers(0));
}

TEST_F(SignInRun, AnExpiredLoginOffersOneSignInWhoseAccountFieldTakesTyping) {
  // Signed in without "记住账号": no remembered account name to show.
  prepareDataFolder([](AppConfig& c) {
    c.rememberAccount = false;
    c.cloudAccount = "";
    c.cloudEmail = "anna@example.com";
  });
  _service.accountById(kAccount)->email = "anna@example.com";  // no bind prompt afterwards
  _service.expire(_token);
  launch();
  ASSERT_TRUE(focusProgram());
  ASSERT_TRUE(spinUntil([&] { return requestsWith("/v1/me", _token) > 0; }, 20000));
  // The prompt opens after the local sign-out is saved; both 401s give one layer.
  ASSERT_TRUE(waitForLayers(1)) << "layers: " << dialogLayers();
  ASSERT_TRUE(waitUntilStill());
  EXPECT_EQ(dialogLayers(), 1);

  typeText(_display, "anna");
  pressKey(_display, XK_Tab);
  typeText(_display, "password1");
  pressKey(_display, XK_Return);
  ASSERT_TRUE(spinUntil([&] { return !_service.requestsTo("/v1/login").isEmpty(); }, 10000))
      << "the account field did not take the typed name";
  const Json login = FakeCloudService::bodyOf(_service.requestsTo("/v1/login").front());
  EXPECT_EQ(login["account"], "anna");

  // Signed in again: the cloud start-up pulls with the new login.
  ASSERT_TRUE(spinUntil(
      [&] {
        for (const RecordedRequest& r : _service.requestsTo("/v1/sync"))
          if (r.header("authorization") != QByteArray::fromStdString("Bearer " + _token))
            return true;
        return false;
      },
      15000));
  // No second sign-in waits behind the first.
  EXPECT_TRUE(waitForLayers(0)) << "layers: " << dialogLayers();
  EXPECT_EQ(_service.requestsTo("/v1/login").size(), 1);
  const Json c = configFile();
  EXPECT_EQ(c.value("cloud_enabled", false), true);
  EXPECT_EQ(c.value("cloud_id", ""), kAccount);
}

TEST_F(SignInRun, TheBindPromptBindsAnAddressOrRemembersTheRefusal) {
  prepareDataFolder([](AppConfig& c) { c.autoLogin = true; });
  launch();
  ASSERT_TRUE(focusProgram());
  // The prompt follows the start-up's back-fill.
  ASSERT_TRUE(spinUntil([&] { return requestsWith("/v1/sync", _token) > 0; }, 20000));
  ASSERT_TRUE(waitForLayers(1)) << "no bind prompt";
  typeText(_display, "anna@mail.cn");
  pressKey(_display, XK_Tab);  // the code field
  pressKey(_display, XK_Tab);  // the code button
  pressKey(_display, XK_space);
  ASSERT_TRUE(spinUntil([&] { return !_service.lastCode("anna@mail.cn", "bind").empty(); }, 10000))
      << "no bind code was asked for";
  ASSERT_TRUE(waitUntilStill());  // a sent code puts the focus in the code field
  typeText(_display, _service.lastCode("anna@mail.cn", "bind"));
  pressKey(_display, XK_Return);
  ASSERT_TRUE(
      spinUntil([&] { return configFile().value("cloud_email", "") == "anna@mail.cn"; }, 10000));
  EXPECT_EQ(_service.accountById(kAccount)->email, "anna@mail.cn");
  EXPECT_EQ(configFile().value("email_bind_prompt_dismissed", false), true);

  // Another account without an address closes the prompt: the refusal is stored.
  stopAndWait();
  _service.accountById(kAccount)->email = "";
  prepareDataFolder([](AppConfig& c) {
    c.cloudEmail = "";
    c.emailBindPromptDismissed = false;
  });
  const auto syncs = _service.requestsTo("/v1/sync").size();
  launch();
  ASSERT_TRUE(focusProgram());
  ASSERT_TRUE(spinUntil([&] { return _service.requestsTo("/v1/sync").size() > syncs; }, 20000));
  ASSERT_TRUE(waitForLayers(1)) << "no bind prompt";
  pressKey(_display, XK_Escape);
  ASSERT_TRUE(
      spinUntil([&] { return configFile().value("email_bind_prompt_dismissed", false); }, 10000));
  EXPECT_EQ(configFile().value("cloud_email", ""), "");

  // After a restart the same start-up runs to its end and no prompt follows.
  stopAndWait();
  const auto reports = _service.requestsTo("/v1/report").size();
  launch();
  ASSERT_TRUE(focusProgram());
  ASSERT_TRUE(waitForShell());
  ASSERT_TRUE(spinUntil([&] { return _service.requestsTo("/v1/report").size() > reports; }, 20000));
  ASSERT_TRUE(waitUntilStill());
  EXPECT_EQ(dialogLayers(), 0) << "the bind prompt came back";
}

}  // namespace
