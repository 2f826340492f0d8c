// Which data folder the store uses: the NIMBREL_DATA variable, else the folder named by
// the pointer file "datadir.txt" in Nimbrel under LOCALAPPDATA (the XDG data home where
// LOCALAPPDATA is unset, on systems other than Windows) when that folder exists, else
// "odrix_data" beside the executable.
#pragma once

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <optional>
#include <stdexcept>

#include "core/errors.h"
#include "data/fs_path.h"

// What the choice reads: the environment and the executable's folder. Tests pass their own.
struct DataLocationContext {
  QProcessEnvironment environment;
  QString executableFolder;

  static DataLocationContext system();
};

// The pointer file cannot be placed: LOCALAPPDATA (and any stand-in) is missing or blank.
using DataLocationError = UserError;

QCoro::Task<QString> resolveDataDir(DataLocationContext context = DataLocationContext::system());
QCoro::Task<QString> defaultDataDir(DataLocationContext context = DataLocationContext::system());
// Throw DataLocationError when there is no folder to put the pointer file in.
QString pointerDir(const DataLocationContext& context = DataLocationContext::system());
QString pointerFile(const DataLocationContext& context = DataLocationContext::system());
// The trimmed content of the pointer file; nullopt when there is none or on any failure.
QCoro::Task<std::optional<QString>> readDataDirOverride(
    DataLocationContext context = DataLocationContext::system());
