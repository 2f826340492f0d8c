// Other devices' day records from the service, kept in cloud_mirror.json. Never read for
// display.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <map>
#include <string>

#include "data/models.h"

class CloudMirror {
 public:
  // Reads cloud_mirror.json in `dataDir`; a missing or unreadable file gives an empty mirror.
  static QCoro::Task<CloudMirror> load(QString dataDir);

  bool empty() const { return days.empty(); }

  QString dataDir{};
  std::map<std::string, DayRecord> days{};  // by date key
};
