// The folder that holds the running executable: where the engine library and the
// default data folder live.
#pragma once

#include <QString>

QString executableFolder();
