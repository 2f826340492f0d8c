// Path helpers of the data layer: conversions to std::filesystem paths in the system's
// own encoding, and joining a folder and a name.
#pragma once

#include <QString>
#include <filesystem>

#include "core/platform.h"

using platform::fromFsPath;
using platform::toFsPath;

// Joins a folder path and a name with one native separator; the folder is written with
// native separators, and one it already ends with is not doubled.
QString joinPath(const QString& folder, const QString& name);
