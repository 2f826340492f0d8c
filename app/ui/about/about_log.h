// The about page's lines in the debug log, tagged "[关于]". They go to the sink when one
// is set (tests read them), else to qDebug, which the program's entry point silences.
#pragma once

#include <QString>
#include <functional>

void aboutLog(const QString& line);
void setAboutLogSink(std::function<void(const QString&)> sink);
