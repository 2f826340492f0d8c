#include "data/cloud_mirror.h"

#include <QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>

#include "data/data_location.h"
#include "data/json.h"
#include "data/json_util.h"
#include "data/store.h"

using Json = jsonio::Json;

namespace {

struct JobOutcome {
  std::exception_ptr error;
};

QCoro::Task<void> awaitJob(QFuture<void> future, std::shared_ptr<JobOutcome> outcome) {
  co_await future;
  if (outcome->error) std::rethrow_exception(outcome->error);
}

// Runs job on the worker pool; completes on the calling thread with job's error.
QCoro::Task<void> offThread(std::function<void()> job) {
  auto outcome = std::make_shared<JobOutcome>();
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([job = std::move(job), outcome, promise]() {
    try {
      job();
    } catch (...) {
      outcome->error = std::current_exception();
    }
    promise->finish();
  });
  return awaitJob(std::move(future), std::move(outcome));
}

void keepAside(const QString& file) {
  const QString aside = file + QStringLiteral(".broken");
  QFile::remove(aside);
  QFile::copy(file, aside);
}

// Reads days in file order; false at the first value that cannot be read.
bool readDays(const Json& doc, OrderedMap<CloudMirror::Devices>& days) {
  if (!doc.is_object()) return false;
  const auto it = doc.find("days");
  if (it == doc.end()) return true;
  if (!it->is_object()) return false;
  for (const auto& [date, devices] : it->items()) {
    if (devices.is_null()) continue;
    if (!devices.is_object()) return false;
    CloudMirror::Devices kept;
    for (const auto& [device, record] : devices.items())
      if (record.is_object()) kept.put(device, std::make_shared<const Json>(record));
    if (!kept.empty()) days.put(date, std::move(kept));
  }
  return true;
}

}  // namespace

QString CloudMirror::_file(const QString& dataDir) {
  return joinPath(dataDir, QStringLiteral("cloud_mirror.json"));
}

QCoro::Task<CloudMirror> CloudMirror::load(QString dataDir) {
  CloudMirror mirror;
  mirror.dataDir = dataDir;
  const QString file = _file(dataDir);
  QFile f(file);
  if (!f.exists()) co_return mirror;
  // Far more than years of other devices' days: not read, and renamed aside rather than
  // copied, since it may be a gigabyte.
  if (f.size() > OdrixStore::kMaxMonthFileBytes) {
    const QString aside = file + QStringLiteral(".broken");
    QFile::remove(aside);
    QFile::rename(file, aside);
    co_return mirror;
  }
  bool whole = false;
  if (f.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = f.readAll();
    f.close();
    try {
      const Json doc = jsonio::parseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
      whole = readDays(doc, mirror.days);
    } catch (...) {
      whole = false;
    }
  }
  if (!whole) keepAside(file);
  co_return mirror;
}

namespace {

// Figures no mouse makes (a damaged or hostile answer) are not kept; a record of another
// shape is kept as it came, as before.
bool withinBounds(const std::string& date, const Json& record) {
  try {
    return DayRecord::fromJson(date, record).plausible();
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace

void CloudMirror::merge(const std::vector<Json>& entries, const std::string& ownDeviceId) {
  for (const Json& e : entries) {
    if (!e.is_object()) continue;
    const auto textOf = [&](const char* key) -> std::string {
      const auto it = e.find(key);
      return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string date = textOf("date");
    const std::string device = textOf("device_id");
    const auto record = e.find("record");
    if (date.empty() || device.empty() || device == ownDeviceId) continue;
    if (record == e.end() || !record->is_object()) continue;
    if (!withinBounds(date, *record)) continue;
    days[date].put(device, std::make_shared<const Json>(*record));
  }
}

void CloudMirror::mergeList(const Json& list, const std::string& ownDeviceId) {
  if (!list.is_array()) return;
  merge(std::vector<Json>(list.begin(), list.end()), ownDeviceId);
}

std::string CloudMirror::fileText() const {
  Json doc = Json::object();
  doc["schema"] = 1;
  Json out = Json::object();
  for (const auto& [date, devices] : days) {
    Json d = Json::object();
    for (const auto& [device, record] : devices) d[device] = *record;
    out[date] = std::move(d);
  }
  doc["days"] = std::move(out);
  return jsonio::dumpJson(doc);
}

// Not a coroutine: a lambda built inside a co_await expression is destroyed twice by this
// compiler.
QCoro::Task<void> CloudMirror::save(QString dataDir) const {
  std::function<void()> job = [file = _file(dataDir), text = fileText()] {
    OdrixStore::atomicWriteFile(file, text);
  };
  return offThread(std::move(job));
}
