// Other devices' day records from the service, kept in cloud_mirror.json. Never read for
// display.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "data/json_fwd.h"
#include "data/models.h"
#include "data/ordered_map.h"

class CloudMirror {
 public:
  // One day record object as the service sent it (an object with text keys).
  using Record = std::shared_ptr<const jsonio::Json>;
  // Device id → record, in the order first seen; never empty inside `days`.
  using Devices = OrderedMap<Record>;

  // Reads cloud_mirror.json in `dataDir`; a missing or unreadable file gives an empty (or
  // partial) mirror and never fails. A file that cannot be read whole is first copied aside
  // as "cloud_mirror.json.broken", so the next save does not lose it unseen.
  static QCoro::Task<CloudMirror> load(QString dataDir);

  // Stores every entry {"date", "device_id", "record"} of a pull that is an object, names
  // a date and a device other than `ownDeviceId` and carries an object record; a later
  // entry of the same date and device replaces the earlier one. Nothing is removed.
  void merge(const std::vector<jsonio::Json>& entries, const std::string& ownDeviceId);
  // Same, for the answer's list as it came (elements of any kind).
  void mergeList(const jsonio::Json& list, const std::string& ownDeviceId);

  // Writes {"schema": 1, "days": …} to cloud_mirror.json atomically; failures reach the caller.
  QCoro::Task<void> save(QString dataDir) const;

  // The file text that save writes.
  std::string fileText() const;

  bool empty() const { return days.empty(); }
  void clear() {
    days.clear();
    accountId.clear();
  }

  QString dataDir{};
  OrderedMap<Devices> days{};  // by date key
  // The account whose pulls filled this mirror in this run ("" when only loaded).
  std::string accountId{};

 private:
  static QString _file(const QString& dataDir);
};
