// Conversions between Qt path texts and std::filesystem paths in the platform's own
// encoding (UTF-16 on Windows, the locale's file-name bytes elsewhere).
#pragma once

#include <QFile>
#include <QString>
#include <filesystem>

inline std::filesystem::path toFsPath(const QString& path) {
#if defined(_WIN32)
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

inline QString fromFsPath(const std::filesystem::path& path) {
#if defined(_WIN32)
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}
