/*
 * Works out the data folder from a DataLocationContext, a snapshot of the environment and the
 * executable's folder. pointerDir builds the pointer's folder, pointerFile adds the file name,
 * readDataDirOverride reads that file, and resolveDataDir weighs the result against the variable
 * and the default. pointerDir throws when it has no base folder; the reader turns that into
 * nullopt, so resolving goes on to the default.
 */
#include "data/data_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "core/executable_folder.h"
#include "core/platform.h"

namespace {

QString trimmedVar(const QProcessEnvironment& env, const char* name) {
  return env.value(QString::fromLatin1(name)).trimmed();
}

// The folder standing in for LOCALAPPDATA where the system has none.
QString localAppDataOf(const QProcessEnvironment& env) {
  const QString local = trimmedVar(env, "LOCALAPPDATA");
  if (!local.isEmpty()) return local;
  return platform::localAppDataFallback(env);
}

}  // namespace

DataLocationContext DataLocationContext::system() {
  // The leading :: reaches the free function; without it the name would mean the struct's own
  // field.
  return DataLocationContext{QProcessEnvironment::systemEnvironment(), ::executableFolder()};
}

QString pointerDir(const DataLocationContext& context) {
  const QString local = localAppDataOf(context.environment);
  if (local.isEmpty())
    throw DataLocationError(QStringLiteral("拿不到 LOCALAPPDATA，无法定位数据目录指针文件"));
  return joinPath(local, QStringLiteral("Nimbrel"));
}

QString pointerFile(const DataLocationContext& context) {
  return joinPath(pointerDir(context), QStringLiteral("datadir.txt"));
}

QCoro::Task<std::optional<QString>> readDataDirOverride(DataLocationContext context) {
  QString path;
  try {
    path = pointerFile(context);
  } catch (const DataLocationError&) {
    co_return std::nullopt;
  }
  QFile file(path);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) co_return std::nullopt;
  // One path: anything larger is not one, and is not read into memory.
  constexpr qint64 kMaxBytes = 64 * 1024;
  if (file.size() > kMaxBytes) co_return std::nullopt;
  // One byte over the limit is asked for, so a file that grew after the size check shows up as
  // 65537 bytes and is turned down; exactly 65536 is accepted.
  const QByteArray bytes = file.read(kMaxBytes + 1);
  if (file.error() != QFileDevice::NoError || bytes.size() > kMaxBytes) co_return std::nullopt;
  // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
  // input. hasError() tells something only after QString(...) has run the conversion.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = QString(utf8(bytes)).trimmed();
  if (utf8.hasError() || text.isEmpty()) co_return std::nullopt;
  co_return text;
}

QCoro::Task<QString> defaultDataDir(DataLocationContext context) {
  co_return joinPath(context.executableFolder, QStringLiteral("odrix_data"));
}

QCoro::Task<QString> resolveDataDir(DataLocationContext context) {
  const QString fromEnv = trimmedVar(context.environment, "NIMBREL_DATA");
  if (!fromEnv.isEmpty()) co_return fromEnv;
  const std::optional<QString> pointed = co_await readDataDirOverride(context);
  // A pointer to a folder that is gone, say on an unmounted drive, falls through to the default;
  // the variable above is taken without such a check.
  if (pointed && QFileInfo(*pointed).isDir()) co_return *pointed;
  co_return co_await defaultDataDir(context);
}
