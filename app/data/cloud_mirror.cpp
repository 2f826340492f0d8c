#include "data/cloud_mirror.h"

QCoro::Task<CloudMirror> CloudMirror::load(QString dataDir) {
  CloudMirror mirror;
  mirror.dataDir = std::move(dataDir);
  co_return mirror;
}
