// Clicks every sidebar row of the real program on the X display in DISPLAY and times the
// click to the first change the X server reports (its damage) right of the sidebar: the
// frame a user sees. The program runs on a data folder of `years` × 365 dates for two
// owners; where the rows sit is read from a shell built in this process at the window's
// size over a copy of the same folder.
//
//   click_frames NIMBREL_BIN YEARS [CLICKS]
//
// Only changes of at least 200 × 200 count: a page's first frame repaints the content area
// whole, while a caret's blink or a node's pulse on the page left behind stays small.
//
// Prints one line per section: "section years first median min max" in milliseconds, where
// first is the section's first visit in the process and the rest are over CLICKS clicks
// after it. Each click comes from another section once the window has been still for a
// while, so no frame of the page left behind is counted.
#include <poll.h>

#include <QApplication>
#include <QDir>
#include <QFile>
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

#include "fixture/bench_data.h"
#include "theme/theme.h"
#include "ui/app_root/page_factory.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/sidebar_button.h"
#include "ui/widgets/line_breaks.h"

// X11 after Qt: its macros (Status, Bool) would break Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

namespace {

using namespace std::chrono;
using Clock = steady_clock;

constexpr QSize kWindow(1100, 720);

const char* const kNames[] = {"overview",  "journey",  "leaderboard", "friends",
                              "history",   "weekly",   "hours",       "inputStats",
                              "calibrate", "settings", "about"};

struct Layout {
  std::map<NavSection, QPoint> rows;  // each row's centre in the window
  int sidebarRight = 0;
};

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
    std::fprintf(stderr, "usage: click_frames NIMBREL_BIN YEARS [CLICKS]\n");
    return 2;
  }
  const QString program = QString::fromLocal8Bit(argv[1]);
  const int years = std::atoi(argv[2]);
  const int clicks = argc > 3 ? std::atoi(argv[3]) : 5;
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
    for (int s = int(NavSection::overview); s <= int(NavSection::about); ++s) {
      if (SidebarButton* row = shell.navRow(NavSection(s)))
        out.rows[NavSection(s)] = row->mapTo(&shell, row->rect().center());
    }
    return out;
  }();

  QTemporaryDir runtime, configHome;
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("NIMBREL_DATA", folder);
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("XDG_CONFIG_HOME", configHome.path());
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", QString::fromLocal8Bit(display));
  env.remove("WAYLAND_DISPLAY");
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
  std::printf("# section years first median min max (ms), load %s",
              qPrintable(QString::fromLatin1([] {
                QFile f("/proc/loadavg");
                f.open(QIODevice::ReadOnly);
                return f.readLine();
              }()
                                                 .split(' ')
                                                 .mid(0, 3)
                                                 .join(' '))));
  std::printf("\n");
  for (const auto& [section, at] : layout.rows) {
    const NavSection away =
        section == NavSection::overview ? NavSection::history : NavSection::overview;
    std::vector<double> times;
    double first = -1;
    for (int i = 0; i <= clicks; ++i) {
      clickAt(layout.rows.at(away));
      watch.settle(300ms, 5s);
      click(d, w, at);  // the row's hover is drawn before the click
      watch.settle(150ms, 2s);
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
      XFlush(d);
      const auto sent = Clock::now();
      const auto changed = watch.nextChange(3s);
      const double ms = changed ? duration<double, std::milli>(*changed - sent).count() : -1;
      if (i == 0) {
        first = ms;
      } else if (ms >= 0) {
        times.push_back(ms);
      }
      watch.settle(300ms, 5s);
    }
    if (times.empty()) {
      std::printf("%s %d %.1f - - -\n", kNames[int(section)], years, first);
    } else {
      std::printf("%s %d %.1f %.1f %.1f %.1f\n", kNames[int(section)], years, first, median(times),
                  *std::min_element(times.begin(), times.end()),
                  *std::max_element(times.begin(), times.end()));
    }
    std::fflush(stdout);
  }
  nimbrel.kill();
  nimbrel.waitForFinished(3000);
  XCloseDisplay(d);
  return 0;
}
