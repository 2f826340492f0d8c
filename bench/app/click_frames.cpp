// Clicks every sidebar row of the real program on the X display in DISPLAY and times the
// click to the first change the X server reports (its damage) right of the sidebar: the
// frame a user sees. The program runs on a data folder of `years` × 365 dates for two
// owners; where the rows sit is read from a shell built in this process at the window's
// size over a copy of the same folder.
//
//   click_frames NIMBREL_BIN YEARS [CLICKS [CLOUD_HOST_BIN]]
//
// With CLOUD_HOST_BIN the program runs signed in against the test service that program
// hosts on 127.0.0.1 (500 friends, 60 notifications), and only the cloud rows are timed:
// the leaderboard and friends pages, the profile dialog (the account card) and the
// notifications panel (the bell). A dialog is closed with Esc between its clicks.
//
// Only changes of at least 200 × 200 count: a page's first frame repaints the content area
// whole, while a caret's blink or a node's pulse on the page left behind stays small.
//
// Prints one line per row: "row years first median min max" in milliseconds, where
// first is the section's first visit in the process and the rest are over CLICKS clicks
// after it. Each click comes from another section once the window has been still for a
// while, so no frame of the page left behind is counted.
#include <poll.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "data/secure_store.h"
#include "fixture/bench_data.h"
#include "support/config_door.h"
#include "theme/theme.h"
#include "ui/app_root/page_factory.h"
#include "ui/shell/account_card.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/sidebar_button.h"
#include "ui/widgets/line_breaks.h"

// X11 after Qt: its macros (Status, Bool) would break Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono;
using Clock = steady_clock;

constexpr QSize kWindow(1100, 720);

const char* const kNames[] = {"overview",  "journey",  "leaderboard", "friends",
                              "history",   "weekly",   "hours",       "inputStats",
                              "calibrate", "settings", "about"};

// The login the cloud rows run with; the token comes from the service at each run.
constexpr char kDevice[] = "5f0c1d2e-0000-4000-8000-0000000000b1";

struct Layout {
  std::map<NavSection, QPoint> rows;  // each row's centre in the window
  QPoint profile, notices;            // the account card and the bell
  int sidebarRight = 0;
};

// The data folder signed in as the bench account with `token`, as the program keeps it
// (the token protected in credential.enc, never in the clear).
void signIn(const QString& folder, const std::string& token) {
  auto opened = runTask(OdrixStore::open(folder));
  if (opened.error) qFatal("%s", opened.what().c_str());
  std::unique_ptr<OdrixStore> store = std::move(*opened.value);
  AppConfig& c = fixtureConfig(*store);
  c.cloudEnabled = true;
  c.autoLogin = true;
  c.cloudId = benchdata::kAccount;
  c.dataOwnerId = benchdata::kAccount;
  c.cloudAccount = "alice";
  c.nickname = "跑步的猫";
  c.cloudEmail = "alice@example.com";
  c.deviceId = kDevice;
  c.cloudToken = token;
  store->markConfigDirty();
  store->markTokenDirty();
  auto saved = runTask(store->save());
  if (saved.error) qFatal("%s", saved.what().c_str());
  if (!QFile::exists(QDir(folder).filePath("credential.enc"))) qFatal("the token was not kept");
}

Window findMainWindow(Display* d) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XClassHint hint{};
    XWindowAttributes a{};
    if (XGetClassHint(d, children[i], &hint)) {
      if (hint.res_class && std::strcmp(hint.res_class, "NimbrelWindow") == 0 &&
          XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
          a.width == kWindow.width())
        found = children[i];
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
  }
  if (children) XFree(children);
  return found;
}

class Watcher {
 public:
  Watcher(Display* d, Window w, int sidebarRight) : _d(d), _w(w), _right(sidebarRight) {
    int error = 0;
    if (!XDamageQueryExtension(d, &_base, &error)) qFatal("no DAMAGE extension");
    _damage = XDamageCreate(d, w, XDamageReportRawRectangles);
    XSync(d, False);
  }

  // Waits until a large change right of the sidebar comes, up to the limit; when it came.
  std::optional<Clock::time_point> nextChange(milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (true) {
      while (XPending(_d)) {
        XEvent ev;
        XNextEvent(_d, &ev);
        if (ev.type != _base + XDamageNotify) continue;
        const auto& n = reinterpret_cast<const XDamageNotifyEvent&>(ev);
        // A page's frame covers much of the window; a caret's blink or a pulse does not.
        if (n.area.x + n.area.width > _right && n.area.width >= 200 && n.area.height >= 200)
          return Clock::now();
      }
      const auto left = duration_cast<milliseconds>(end - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{ConnectionNumber(_d), POLLIN, 0};
      poll(&p, 1, int(std::min<long long>(left, 50)));
    }
  }
  // Until nothing changed right of the sidebar for `quiet`, up to the limit.
  bool settle(milliseconds quiet, milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end)
      if (!nextChange(quiet)) return true;
    return false;
  }

 private:
  Display* _d;
  Window _w;
  int _right;
  int _base = 0;
  Damage _damage = 0;
};

void click(Display* d, Window w, QPoint at) {
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), at.x(), at.y(), &x, &y, &child);
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: click_frames NIMBREL_BIN YEARS [CLICKS [CLOUD_HOST_BIN]]\n");
    return 2;
  }
  const QString program = QString::fromLocal8Bit(argv[1]);
  const int years = std::atoi(argv[2]);
  const int clicks = argc > 3 ? std::atoi(argv[3]) : 5;
  const bool cloud = argc > 4;
  // This process's own shell only tells where the rows are; it needs no display.
  const QByteArray display = qgetenv("DISPLAY");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  installFontFallbacks();
  line_breaks::installParagraphBreaking();

  const QString folder = benchdata::benchFolderCopy({.years = years, .keys = true});
  QFile config(QDir(folder).filePath("config.json"));
  if (!config.open(QIODevice::WriteOnly)) qFatal("cannot write config.json");
  config.write(R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true})");
  config.close();
  // The program's own configuration home: the token is protected with a key kept there.
  QTemporaryDir runtime, configHome;
  QProcess host;
  QString cloudBase;
  if (cloud) {
    // The engine library beside the program protects the token, with the program's key.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    SecureStore::setLibraryFolder(QFileInfo(program).absolutePath());
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QString::fromLocal8Bit(argv[4]), {QString(benchdata::kAccount), kDevice});
    if (!host.waitForStarted(5000)) qFatal("cannot start %s", argv[4]);
    while (!host.canReadLine())
      if (!host.waitForReadyRead(60000)) qFatal("the test service did not come up");
    const QList<QByteArray> line = host.readLine().trimmed().split(' ');
    if (line.size() != 2) qFatal("the test service said no address and token");
    cloudBase = QString::fromLatin1(line[0]);
    signIn(folder, line[1].toStdString());
  }
  const Layout layout = [&] {
    auto opened = runTask(OdrixStore::open(folder));
    if (opened.error) qFatal("%s", opened.what().c_str());
    std::unique_ptr<OdrixStore> store = std::move(*opened.value);
    ShellArgs args;
    args.buildPage = &buildPage;
    args.store = store.get();
    AppShell shell(args);
    shell.resize(kWindow);
    shell.show();
    QCoreApplication::processEvents();
    Layout out;
    out.sidebarRight = shell.sidebar()->geometry().right() + 1;
    const auto centre = [&](QWidget* w) { return w->mapTo(&shell, w->rect().center()); };
    for (int s = int(NavSection::overview); s <= int(NavSection::about); ++s) {
      if (SidebarButton* row = shell.navRow(NavSection(s))) out.rows[NavSection(s)] = centre(row);
    }
    if (cloud) {
      if (!shell.friendsButton()->isVisible()) qFatal("the folder is not signed in");
      out.rows[NavSection::friends] = centre(shell.friendsButton());
      out.profile = centre(shell.accountCard());
      out.notices = centre(shell.bellButton());
    }
    return out;
  }();

  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("NIMBREL_DATA", folder);
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("XDG_CONFIG_HOME", configHome.path());
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", QString::fromLocal8Bit(display));
  env.remove("WAYLAND_DISPLAY");
  if (cloud) env.insert("NIMBREL_CLOUD_BASE", cloudBase);
  QProcess nimbrel;
  nimbrel.setProcessEnvironment(env);
  nimbrel.setProcessChannelMode(QProcess::ForwardedChannels);
  nimbrel.start(program, {});
  if (!nimbrel.waitForStarted(5000)) qFatal("cannot start %s", argv[1]);

  Display* d = XOpenDisplay(display.constData());
  if (!d) qFatal("cannot open display %s", display.constData());
  Window w = 0;
  for (auto end = Clock::now() + 20s; !w && Clock::now() < end; std::this_thread::sleep_for(50ms))
    w = findMainWindow(d);
  if (!w) qFatal("no main window");
  // The damage object goes with the connection: the window may be gone before it.
  Watcher watch(d, w, layout.sidebarRight);
  // Past the splash, the shell's first frames and the overview's glide.
  std::this_thread::sleep_for(1500ms);
  watch.settle(400ms, 10s);

  auto clickAt = [&](QPoint at) {
    click(d, w, at);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
  };
  std::printf("# row years first median min max (ms), load %s",
              qPrintable(QString::fromLatin1([] {
                QFile f("/proc/loadavg");
                f.open(QIODevice::ReadOnly);
                return f.readLine();
              }()
                                                 .split(' ')
                                                 .mid(0, 3)
                                                 .join(' '))));
  std::printf("\n");
  const auto report = [&](const char* name, double first, const std::vector<double>& times) {
    if (times.empty()) {
      std::printf("%s %d %.1f - - -\n", name, years, first);
    } else {
      std::printf("%s %d %.1f %.1f %.1f %.1f\n", name, years, first, median(times),
                  *std::min_element(times.begin(), times.end()),
                  *std::max_element(times.begin(), times.end()));
    }
    std::fflush(stdout);
  };
  // Hovers `at`, waits for its hover to be drawn, clicks it; how long to the first change.
  const auto timedClick = [&](QPoint at) {
    click(d, w, at);
    watch.settle(150ms, 2s);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    const auto sent = Clock::now();
    const auto changed = watch.nextChange(3s);
    return changed ? duration<double, std::milli>(*changed - sent).count() : -1.0;
  };
  // A first visit and CLICKS more on `at`, with `before` and `after` around each click.
  const auto timeRow = [&](const char* name, QPoint at, const auto& before, const auto& after) {
    std::vector<double> times;
    double first = -1;
    for (int i = 0; i <= clicks; ++i) {
      before();
      const double ms = timedClick(at);
      if (i == 0) {
        first = ms;
      } else if (ms >= 0) {
        times.push_back(ms);
      }
      after();
    }
    report(name, first, times);
  };
  for (const auto& [section, at] : layout.rows) {
    if (cloud && section != NavSection::friends && section != NavSection::leaderboard) continue;
    const NavSection away =
        section == NavSection::overview ? NavSection::history : NavSection::overview;
    timeRow(
        kNames[int(section)], at,
        [&] {
          clickAt(layout.rows.at(away));
          watch.settle(300ms, 5s);
        },
        [&] { watch.settle(300ms, 5s); });
  }
  if (cloud) {
    // The dialogs over the overview, each closed with Esc before the next click.
    clickAt(layout.rows.at(NavSection::overview));
    watch.settle(300ms, 5s);
    const KeyCode esc = XKeysymToKeycode(d, XK_Escape);
    for (const auto& [name, at] :
         {std::pair{"profileDialog", layout.profile}, std::pair{"noticesPanel", layout.notices}}) {
      timeRow(
          name, at, [] {},
          [&] {
            // Its answers and entry come in; then it goes.
            watch.settle(300ms, 5s);
            XTestFakeKeyEvent(d, esc, True, CurrentTime);
            XTestFakeKeyEvent(d, esc, False, CurrentTime);
            XFlush(d);
            watch.settle(300ms, 5s);
          });
    }
  }
  nimbrel.kill();
  nimbrel.waitForFinished(3000);
  if (cloud) {
    host.closeWriteChannel();
    if (!host.waitForFinished(3000)) host.kill();
  }
  XCloseDisplay(d);
  return 0;
}
