// The real Windows program under Wine: nimbrel.exe and odrix_engine.dll copied into a
// fresh folder, whose "odrix_data" beside them is the data folder (no NIMBREL_DATA, no
// pointer file); where consent and onboarding are to be done already, its config.json says
// so and turns the tray off.
// Pointer movement comes through XTest on Wine's display, the main window is found by its
// class "NimbrelWindow", and closing it saves today's distance and ends the program.
#include <gtest/gtest.h>
// After GoogleTest, as in the engine's Windows tests.
#include <windows.h>
#include <shellapi.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTranslator>
#include <QXmlStreamReader>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <thread>
#include <vector>

#include "core/app_version.h"
#include "core/format.h"
#include "data/json.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

using namespace std::chrono;
using nimbrel::test::waitFor;

namespace {

// A path of the build tree (a Unix path) as Wine's Z: drive shows it.
QString underWine(const char* unixPath) {
  return QDir::toNativeSeparators(QStringLiteral("Z:") + QString::fromUtf8(unixPath));
}

struct Found {
  DWORD pid;
  HWND hwnd;
};

BOOL CALLBACK findOfProcess(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  wchar_t name[128] = {};
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == found->pid && GetClassNameW(hwnd, name, 127) > 0 &&
      std::wstring(name) == L"NimbrelWindow") {
    found->hwnd = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The program's top-level window of class "NimbrelWindow", or none.
HWND mainWindowOf(qint64 pid) {
  Found found{DWORD(pid), nullptr};
  EnumWindows(findOfProcess, reinterpret_cast<LPARAM>(&found));
  return found.hwnd;
}

// XTest relative motion on Wine's X display, through the host's xdotool (Wine starts
// Unix programs too): `moves` moves of 40 counts, one per call and 20 ms apart (Wine merges
// moves made in one call), alternately right and left, so the pointer stays where it is.
// Wine's handle of a Unix process can be signalled before the process has ended, so the
// script leaves a file when its last move is made, and that is waited for.
void wiggle(int moves) {
  static int round = 0;
  const std::string done = "/tmp/nimbrel-wiggle-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(++round);
  const std::wstring line = L"/bin/sh -c \"for i in $(seq " + std::to_wstring(moves) +
                            L"); do if [ $((i % 2)) = 1 ]; then d=40; else d=-40; fi; "
                            L"xdotool mousemove_relative -- $d 0; sleep 0.02; done; touch " +
                            QString::fromStdString(done).toStdWString() + L"\"";
  std::wstring buffer = line;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(L"Z:\\bin\\sh", buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const QString marker = underWine(done.c_str());
  EXPECT_TRUE(waitFor([&] { return QFile::exists(marker); }, 30000)) << "the moves did not end";
  QFile::remove(marker);
}

class WindowsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    for (const char* file : {NIMBREL_EXE, ENGINE_DLL}) {
      const QString from = underWine(file);
      ASSERT_TRUE(QFile::copy(from, _folder.file(QFileInfo(from).fileName())))
          << from.toStdString();
    }
  }
  void consentGiven() {
    _folder.write("odrix_data/config.json",
                  R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true,)"
                  R"( "tray_enabled": false})");
  }
  void TearDown() override {
    if (_program.state() != QProcess::NotRunning) {
      _program.kill();
      _program.waitForFinished(3000);
    }
  }

  void launch() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("NIMBREL_DATA");
    env.insert("LOCALAPPDATA", QDir::toNativeSeparators(_appData.path()));  // no pointer file
    _program.setProcessEnvironment(env);
    _program.setProcessChannelMode(QProcess::ForwardedChannels);
    _program.start(_folder.file("nimbrel.exe"), {});
    ASSERT_TRUE(_program.waitForStarted(10000));
  }

  // Today's distance and counts as the month file beside the program holds them, or -1.
  std::pair<double, double> savedToday() const {
    const std::string key = dateKey(system_clock::now());
    const QByteArray bytes =
        _folder.read(QString::fromStdString("odrix_data/daily/" + key.substr(0, 7) + ".json"));
    if (bytes.isEmpty()) return {-1, -1};
    const auto j = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
    if (!j.is_object() || !j.contains("days") || !j["days"].contains("|" + key)) return {-1, -1};
    const auto& day = j["days"]["|" + key];
    return {day.value("cm", -1.0), day.value("counts", -1.0)};
  }

  TempDir _folder, _appData;
  QProcess _program;
};

TEST_F(WindowsRun, CountsMovementBesideTheProgramAndSavesWhenTheWindowCloses) {
  consentGiven();
  launch();
  HWND window = nullptr;
  ASSERT_TRUE(
      waitFor([&] { return (window = mainWindowOf(_program.processId())) != nullptr; }, 30000))
      << "no window of class NimbrelWindow";
  EXPECT_TRUE(waitFor([&] { return IsWindowVisible(window) != 0; }));
  // Move until the 10 s save has written today's distance (moves made before capture
  // began are not counted, so these are not counted exactly).
  EXPECT_TRUE(waitFor(
      [&] {
        wiggle(10);
        return savedToday().first > 0;
      },
      40000))
      << "no distance saved within 40 s";
  // Then still until a save interval passes with no new write: the file holds everything
  // counted so far.
  std::pair<double, double> before = savedToday();
  for (auto quietSince = steady_clock::now(); steady_clock::now() - quietSince < 11s;) {
    std::this_thread::sleep_for(250ms);
    if (const auto now = savedToday(); now != before) {
      before = now;
      quietSince = steady_clock::now();
    }
  }
  // A known number of moves, each counted, and closing saves them, no more and no less.
  // Wine hands the last moves on well after the script has made them (closing at once
  // lost two of forty): their periodic save is waited for. The quiet above ended about a
  // second after a save, so the next one is some nine seconds away: the wait covers a
  // whole save interval, with room for a loaded machine.
  constexpr int kMoves = 40;
  wiggle(kMoves);
  waitFor([&] { return savedToday().second - before.second >= kMoves * 40.0; }, 14000);
  PostMessageW(window, WM_CLOSE, 0, 0);  // the tray is off: closing quits, saving first
  ASSERT_TRUE(_program.waitForFinished(15000));
  EXPECT_EQ(_program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(_program.exitCode(), 0);
  const auto after = savedToday();
  EXPECT_EQ(after.second - before.second, kMoves * 40.0);
  EXPECT_GT(after.first, before.first);
}

// A first start shows the consent screen and writes nothing until it is agreed to: no data
// folder beside the program, no pointer file, not even on closing the window.
TEST_F(WindowsRun, WritesNoDataBeforeConsent) {
  launch();
  HWND window = nullptr;
  ASSERT_TRUE(
      waitFor([&] { return (window = mainWindowOf(_program.processId())) != nullptr; }, 30000))
      << "no window of class NimbrelWindow";
  EXPECT_TRUE(waitFor([&] { return IsWindowVisible(window) != 0; }));
  // Past the start-up's own steps (the store is opened on a timer after the first frame).
  std::this_thread::sleep_for(3s);
  const auto written = [&] {
    QStringList found = QDir(_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    found.removeAll(QStringLiteral("nimbrel.exe"));
    found.removeAll(QStringLiteral("odrix_engine.dll"));
    for (const QString& name :
         QDir(_appData.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
      found << QStringLiteral("LOCALAPPDATA/") + name;
    return found.join(QStringLiteral(", ")).toStdString();
  };
  EXPECT_EQ(written(), "") << "while the consent screen is shown";
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (!_program.waitForFinished(5000)) {
    _program.kill();
    _program.waitForFinished(3000);
  }
  EXPECT_EQ(written(), "") << "after the window was closed";
}

// The file's properties: the product, its description and the one version the program
// has, on the program and the engine library alike.
TEST(WindowsBuild, ProgramAndEngineCarryTheirVersion) {
  ensureQtApp();
  const QStringList parts = QString::fromLatin1(kAppVersion).split(QLatin1Char('.'));
  ASSERT_EQ(parts.size(), 3);
  const DWORD ms = (parts[0].toUInt() << 16) | parts[1].toUInt(), ls = parts[2].toUInt() << 16;
  for (const char* file : {NIMBREL_EXE, ENGINE_DLL}) {
    SCOPED_TRACE(file);
    const std::wstring path = underWine(file).toStdWString();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwFileVersionLS, ls);
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionLS, ls);
    // Read through the language the resource names, as Explorer does.
    struct Language {
      WORD language, codePage;
    }* languages = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&languages), &length));
    ASSERT_GE(length, sizeof *languages);
    const auto value = [&](const wchar_t* name) {
      wchar_t key[96];
      swprintf(key, 96, L"\\StringFileInfo\\%04x%04x\\%ls", languages->language,
               languages->codePage, name);
      wchar_t* text = nullptr;
      UINT chars = 0;
      if (!VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&text), &chars) || !text)
        return QString();
      return QString::fromWCharArray(text);
    };
    EXPECT_EQ(value(L"ProductName"), QStringLiteral("Nimbrel"));
    EXPECT_EQ(value(L"FileVersion"), QString::fromLatin1(kAppVersion));
    EXPECT_EQ(value(L"ProductVersion"), QString::fromLatin1(kAppVersion));
    EXPECT_FALSE(value(L"FileDescription").isEmpty());
    EXPECT_EQ(value(L"OriginalFilename"), QFileInfo(QString::fromUtf8(file)).fileName());
  }
}

// The program's manifest: Windows 10 and 11 as its systems, and the per-monitor (v2) DPI
// awareness Qt sets at start, so that neither overrides the other.
TEST(WindowsBuild, TheProgramDeclaresItsSystemsAndDpiAwareness) {
  ensureQtApp();
  const std::wstring exe = underWine(NIMBREL_EXE).toStdWString();
  HMODULE image = LoadLibraryExW(exe.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr) << "no manifest";
  const QByteArray text(static_cast<const char*>(LockResource(LoadResource(image, found))),
                        int(SizeofResource(image, found)));
  FreeLibrary(image);

  QStringList systems;
  QString dpiAware, dpiAwareness;
  QXmlStreamReader xml(text);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"supportedOS")
      systems << xml.attributes().value(QStringLiteral("Id")).toString().toLower();
    else if (xml.name() == u"dpiAware")
      dpiAware = xml.readElementText().trimmed();
    else if (xml.name() == u"dpiAwareness")
      dpiAwareness = xml.readElementText().trimmed();
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(systems, QStringList{QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")});
  EXPECT_EQ(dpiAwareness, QStringLiteral("PerMonitorV2"));
  EXPECT_EQ(dpiAware, QStringLiteral("true/pm"));  // what systems before 1607 read
}

// Qt's own dialogs (the folder chooser, a text field's context menu) take their texts from
// translations/qtbase_zh_CN.qm beside the program, where the build puts it.
TEST(WindowsBuild, PutsQtsChineseTextsBesideTheProgram) {
  ensureQtApp();
  const QString folder =
      QFileInfo(underWine(NIMBREL_EXE)).dir().filePath(QStringLiteral("translations"));
  QTranslator translator;
  ASSERT_TRUE(translator.load(QStringLiteral("qtbase_zh_CN"), folder)) << folder.toStdString();
  EXPECT_EQ(translator.language(), QStringLiteral("zh_CN"));
  EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

// The icon the tray, the taskbar and the title bar show: the program's own, the first icon
// of its file, in the logo's orange (Windows' default application icon has none).
TEST(WindowsBuild, TheProgramCarriesItsOwnIcon) {
  ensureQtApp();
  const std::wstring exe = underWine(NIMBREL_EXE).toStdWString();
  EXPECT_EQ(ExtractIconExW(exe.c_str(), -1, nullptr, nullptr, 0), 1u);  // one icon group
  HICON large = nullptr, small = nullptr;
  ASSERT_EQ(ExtractIconExW(exe.c_str(), 0, &large, &small, 1), 2u);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  // As the tray takes it: a handle, not null and not the mark of a file without icons.
  HICON first = ExtractIconW(GetModuleHandleW(nullptr), exe.c_str(), 0);
  EXPECT_TRUE(first != nullptr && first != reinterpret_cast<HICON>(1));

  for (HICON icon : {large, small}) {
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    ASSERT_TRUE(info.hbmColor != nullptr);
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    const int w = bitmap.bmWidth, h = bitmap.bmHeight;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = w;
    header.bmiHeader.biHeight = -h;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    HDC dc = GetDC(nullptr);
    const int rows =
        GetDIBits(dc, info.hbmColor, 0, UINT(h), pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    ASSERT_EQ(rows, h);
    int orange = 0;
    for (const uint32_t p : pixels) {
      const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      if (std::abs(r - 0xFF) < 24 && std::abs(g - 0x7A) < 24 && std::abs(b - 0x45) < 24) ++orange;
    }
    EXPECT_GT(orange, int(pixels.size()) / 2) << w << "x" << h;
    DestroyIcon(icon);
  }
  if (first != nullptr && first != reinterpret_cast<HICON>(1)) DestroyIcon(first);
}

}  // namespace
