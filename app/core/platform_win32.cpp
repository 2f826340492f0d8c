// The platform layer for Windows.
#include <windows.h>
#include <io.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <ctime>
#include <iterator>
#include <system_error>

#include "core/errors.h"
#include "core/platform.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

QString reasonOf(DWORD err) {
  return QString::fromLocal8Bit(std::error_code(int(err), std::system_category()).message());
}

std::wstring native(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

void removeQuietly(const QString& path) { DeleteFileW(native(path).c_str()); }

void createFlushed(const QString& path, const QByteArray& bytes) {
  removeQuietly(path);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw UserError(QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()));
  }
  const bool ok = file.write(bytes) == bytes.size() && flushToDisk(file);
  const QString why = file.errorString();
  file.close();
  if (!ok) {
    removeQuietly(path);
    throw UserError(QStringLiteral("无法写入 %1：%2").arg(path, why));
  }
}

}  // namespace

fs::path toFsPath(const QString& path) { return fs::path(path.toStdWString()); }

QString fromFsPath(const fs::path& path) { return QString::fromStdWString(path.wstring()); }

Qt::CaseSensitivity fileNameCase() { return Qt::CaseInsensitive; }

QString localAppDataFallback(const QProcessEnvironment&) { return {}; }

bool flushToDisk(QFile& file) {
  if (!file.flush()) return false;
  return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))) != 0;
}

// Files in the user's own folders are the user's alone already.
void writeNewFile(const QString& path, const QByteArray& bytes, Access) {
  createFlushed(path, bytes);
}

bool moveFile(const QString& from, const QString& to, bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(native(from).c_str(), native(to).c_str(), flags)) return true;
  const DWORD err = GetLastError();
  if (!replace && (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)) return false;
  throw UserError(QStringLiteral("无法替换 %1：%2").arg(to, reasonOf(err)));
}

QString privateTempFolder(const QString& tempRoot, const QString& name) {
  // The temporary folder is the user's own here; the folder must not be a link.
  const QString base = QDir::toNativeSeparators(tempRoot);
  const QString folder = base.endsWith(u'\\') ? base + name : base + u'\\' + name;
  makeFolders(folder);
  const QFileInfo info(folder);
  if (info.isSymLink() || info.isJunction() || !info.isDir()) {
    throw UserError(QStringLiteral("临时文件夹 %1 是一个链接，已停止导出").arg(folder));
  }
  return folder;
}

namespace {

// The C runtime turns local times into instants and back only from 1970 to 3000. Any
// 400 years of the calendar are whole weeks, so a time outside is converted as its twin
// 400·k years away inside, by that year's rules of the zone.
constexpr int kCycleYears = 400;
constexpr std::time_t kCycleSeconds = std::time_t(146097) * 86400;
constexpr int kTwinFirstYear = 1971;                // clear of 1970's start in every zone
constexpr std::time_t kTwinFirstSecond = 31536000;  // 1971-01-01T00:00:00Z

std::time_t floorDiv(std::time_t a, std::time_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

}  // namespace

std::tm localCalendar(std::time_t t) {
  const std::time_t cycles = floorDiv(t - kTwinFirstSecond, kCycleSeconds);
  const std::time_t twin = t - cycles * kCycleSeconds;
  std::tm tm{};
  localtime_s(&tm, &twin);
  tm.tm_year += int(cycles) * kCycleYears;
  return tm;
}

std::optional<std::time_t> localInstant(std::tm tm) {
  const std::time_t cycles = floorDiv(tm.tm_year + 1900 - kTwinFirstYear, kCycleYears);
  tm.tm_year -= int(cycles) * kCycleYears;
  tm.tm_wday = -1;  // mktime sets it on success; -1 is also a valid result
  const std::time_t t = std::mktime(&tm);
  if (tm.tm_wday < 0) return std::nullopt;
  return t + cycles * kCycleSeconds;
}

QString executableFolder() {
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, DWORD(std::size(buf)));
  if (n == 0 || n >= std::size(buf)) return {};
  return QFileInfo(QString::fromWCharArray(buf, int(n))).absolutePath();
}

QString engineLibraryFileName() { return QStringLiteral("odrix_engine.dll"); }

void* loadLibrary(const QString& absolutePath, QString* error) {
  if (!QDir::isAbsolutePath(absolutePath)) {
    if (error) *error = QStringLiteral("not an absolute path");
    return nullptr;
  }
  // The DLL's own dependencies only from its folder and System32: never the current
  // folder or PATH.
  HMODULE h = LoadLibraryExW(native(absolutePath).c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!h && error) *error = QStringLiteral("error %1").arg(GetLastError());
  return reinterpret_cast<void*>(h);
}

void* librarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

void unloadLibrary(void* library) {
  if (library) FreeLibrary(reinterpret_cast<HMODULE>(library));
}

bool openFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.isDir()) return false;
  wchar_t windows[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  const std::wstring explorer = std::wstring(windows, n) + L"\\explorer.exe";
  // A folder name cannot hold a quote, so the quoted path stays one argument.
  std::wstring line = L"explorer.exe \"" + native(info.absoluteFilePath()) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(explorer.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

std::optional<bool> systemPrefersDark() {
  DWORD light = 1;
  DWORD size = sizeof light;
  const LSTATUS st = RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  if (st != ERROR_SUCCESS) return std::nullopt;
  return light == 0;
}

}  // namespace platform
