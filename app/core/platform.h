// Everything that differs between the systems the program runs on. One implementation
// per system (platform_posix.cpp, platform_win32.cpp), chosen by the build; the rest of
// the program has no platform conditionals.
#pragma once

#include <QByteArray>
#include <QString>
#include <ctime>
#include <filesystem>
#include <optional>

class QFile;
class QProcessEnvironment;

namespace platform {

// ---- paths ----

// Conversions between Qt path texts and std::filesystem paths in the system's own
// encoding (UTF-16 on Windows, the locale's file-name bytes elsewhere).
std::filesystem::path toFsPath(const QString& path);
QString fromFsPath(const std::filesystem::path& path);

// Whether file names differ by case on this system (they do not on Windows).
Qt::CaseSensitivity fileNameCase();

// The folder standing in for LOCALAPPDATA when that variable is unset: none on Windows,
// the XDG data home elsewhere.
QString localAppDataFallback(const QProcessEnvironment& environment);

// ---- files ----

// Creates folder with any missing parents. Throws UserError naming the folder on failure.
void makeFolders(const QString& folder);

// Pushes what was written through file to the disk (flush, then fsync or
// FlushFileBuffers). False when either step fails.
bool flushToDisk(QFile& file);

// Who may read a new file, where the system has modes.
enum class Access {
  OwnerOnly,
  Default,  // as the user's own settings (the umask) say
};

// Creates path as a new file holding bytes, flushed to the disk. Whatever is at path
// first (a leftover, a link) is removed, never written through. Throws UserError naming
// path on failure, with nothing left at path.
void writeNewFile(const QString& path, const QByteArray& bytes, Access access = Access::OwnerOnly);

// Renames from onto to, written through to the disk. With replace an existing `to` is
// replaced; without, it is kept and the answer is false. Throws UserError on failure.
bool moveFile(const QString& from, const QString& to, bool replace);

// Writes bytes to "<path>.tmp", flushed to the disk, then replaces path with it, so path
// holds either the old or the new content whatever happens. Creates the missing parent
// folders. Throws UserError naming the file on failure; the temporary file is removed.
void writeAndReplace(const QString& path, const QByteArray& bytes);

// A folder named `name` inside tempRoot that belongs to this user alone (created when
// missing; a link or another user's folder is refused with a UserError). On systems
// with modes it sits in a per-user folder inside tempRoot, since that is shared.
QString privateTempFolder(const QString& tempRoot, const QString& name);

// The calendar fields of t in the machine's own zone.
std::tm localCalendar(std::time_t t);

// The instant that calendar fields name in the machine's own zone (tm_isdst -1 lets the
// system decide); none when the system cannot place them.
std::optional<std::time_t> localInstant(std::tm fields);

// ---- the program and its libraries ----

// The folder of the running executable, asked of the system; empty when unknown.
QString executableFolder();

// The file name of the engine library on this system.
QString engineLibraryFileName();

// Loads the library at an absolute path; the system searches no other place (its own
// dependencies come from its folder and the system folder only). A relative path is
// refused. Null with a reason in error on failure.
void* loadLibrary(const QString& absolutePath, QString* error = nullptr);
void* librarySymbol(void* library, const char* name);
void unloadLibrary(void* library);

// ---- the desktop ----

// Opens folder in the desktop's file manager; the path is passed as one argument, never
// through a shell. False when it is not a folder or nothing could be started.
bool openFolder(const QString& folder);

// Whether the system asks applications for a dark look; none when it does not say.
std::optional<bool> systemPrefersDark();

}  // namespace platform
