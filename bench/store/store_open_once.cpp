// Opens the store on one data folder once, in a process of its own, and prints what the
// open cost: "wall_ms cpu_ms page_faults". A first open in a fresh process touches all
// of its memory for the first time, as the program's start does; store_bench runs this
// beside the same for the simdjson yardstick ("--simdjson <folder>").
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#if NIMBREL_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "data/store.h"
#include "support/run_task.h"

namespace {

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

#if NIMBREL_HAVE_SIMDJSON
// The yardstick as store_bench runs it: every month file into one buffer, parsed, every
// record's distance read.
double simdjsonOpen(const QString& folder) {
  const QDir daily(QDir(folder).filePath("daily"));
  simdjson::dom::parser parser;
  std::string buffer;
  double sum = 0;
  for (const QString& name : daily.entryList({"*.json"}, QDir::Files, QDir::Name)) {
    QFile f(daily.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(name));
    const size_t size = size_t(f.size());
    if (buffer.size() < size + simdjson::SIMDJSON_PADDING)
      buffer.resize(size + simdjson::SIMDJSON_PADDING);
    const size_t n = size_t(f.read(buffer.data(), qint64(size)));
    simdjson::dom::element doc;
    if (parser.parse(buffer.data(), n, false).get(doc)) qFatal("simdjson failed");
    for (auto [member, record] : doc["days"].get_object()) {
      double cm = 0;
      if (!record["cm"].get(cm)) sum += cm;
    }
  }
  return sum;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const bool yardstick = args.size() == 3 && args[1] == "--simdjson";
  if (args.size() != 2 && !yardstick) {
    std::fprintf(stderr, "usage: store_open_once [--simdjson] <data folder>\n");
    return 2;
  }
  const QString folder = args.back();
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = cpuMs();
  const long f0 = faults();
  size_t dates = 0;
  if (yardstick) {
#if NIMBREL_HAVE_SIMDJSON
    dates = size_t(simdjsonOpen(folder) != 0);
#else
    return 3;
#endif
  } else {
    // On a thread of its own, as the program opens it.
    std::thread([&] {
      auto opened = runTask(OdrixStore::open(folder));
      if (opened.error) qFatal("%s", opened.what().c_str());
      dates = (*opened.value)->dayCount();
    }).join();
  }
  const double wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%.3f %.3f %ld %zu\n", wall, cpuMs() - c0, faults() - f0, dates);
  return 0;
}
