// Moving the data folder: a verified copy of the whole folder to an empty new place, and
// the pointer file that makes the new place stick across restarts. The old folder is
// only read, never changed.
#pragma once

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <exception>

#include "core/errors.h"
#include "data/data_location.h"

struct DataMoveResult {
  int fileCount = 0;
  int64_t totalBytes = 0;  // as measured in the new place

  // "512 B", "1.5 KB", "2.0 MB".
  QString sizeText() const;
};

// A refused move; its message is shown to the user unchanged.
using DataMoveException = UserError;

// Copies source into target and verifies every copied file. Fails with a
// DataMoveException for the refusals and the verification, and with an InternalError
// naming the file and the system's reason when creating, listing or copying fails. Files
// ending ".tmp" and links are left out.
QCoro::Task<DataMoveResult> copyDataDir(QString source, QString target);

// Writes the trimmed path into the pointer file, atomically. Fails with DataLocationError
// when there is no pointer folder or writing fails.
QCoro::Task<void> writeDataDirOverride(QString path,
                                       DataLocationContext context = DataLocationContext::system());
