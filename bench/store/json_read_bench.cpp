// Reading wide JSON objects: a backup of 20,000 days (ten years for five owners would be
// 18,250) through readBackup, and an answer object of 100,000 members (under the 1 MB cap)
// through jsonio::parseJson, each beside a bare simdjson parse of the same text.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#if NIMBREL_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "core/format.h"
#include "data/backup.h"
#include "data/json.h"
#include "data/json_util.h"
#include "data/models.h"
#include "support/run_task.h"

namespace {

using namespace std::chrono;
using jsonio::Json;

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "json_read_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

// A backup as the program writes it, of n days of two owners with key counts.
const std::string& backupText() {
  static const std::string text = [] {
    constexpr int n = 20000;
    Json members = Json::object();
    const sys_days last = sys_days{year{2026} / 12 / 16};
    for (int i = 0; i < n; ++i) {
      const std::string date = dateKeyOfDay(last - days{i / 2});
      DayRecord r{.date = date, .counts = 40000.0 + i, .cm = 1234.5, .wheel = -30, .clicks = 800};
      r.ownerId = i % 2 ? "acc_7" : "";
      for (size_t h = 8; h < 20; ++h) r.byHour[h] = 100.25;
      r.keys.add("A", 120);
      r.keys.add("空格", 300);
      members[recordMemberName(r.ownerId, date)] = r.toJson();
    }
    Json root = Json::object();
    root["app"] = "nimbrel";
    root["schema"] = 1;
    root["days"] = std::move(members);
    return jsonio::dumpJson(root);
  }();
  return text;
}

// {"0":0,"1":0,…} with 100,000 members.
const std::string& answerText() {
  static const std::string text = [] {
    std::string t = "{";
    for (int i = 0; i < 100000; ++i) t += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    return t + "}";
  }();
  return text;
}

void BM_ReadBackup20000Days(benchmark::State& state) {
  app();
  QTemporaryDir dir;
  const QString path = dir.filePath("backup_2026-12-16_1200.json");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write(backupText().data(), qint64(backupText().size()));
  f.close();
  size_t records = 0;
  for (auto _ : state) {
    auto out = runTask(readBackup(path));
    if (out.error || !*out.value) qFatal("the backup was not read");
    records = (*out.value)->records.size();
  }
  state.counters["records"] = double(records);
  state.counters["MB"] = double(backupText().size()) / 1e6;
}
BENCHMARK(BM_ReadBackup20000Days)->Unit(benchmark::kMillisecond)->UseRealTime();

// The backup's text alone through the general reader, without the file and the worker.
void BM_ParseBackup20000Days(benchmark::State& state) {
  for (auto _ : state) {
    const Json backup = jsonio::parseJson(backupText());
    benchmark::DoNotOptimize(jsonio::member(backup, "days"));
  }
}
BENCHMARK(BM_ParseBackup20000Days)->Unit(benchmark::kMillisecond);

void BM_ParseAnswer100000Members(benchmark::State& state) {
  for (auto _ : state) {
    const Json answer = jsonio::parseJson(answerText());
    benchmark::DoNotOptimize(jsonio::member(answer, "99999"));
  }
  state.counters["MB"] = double(answerText().size()) / 1e6;
}
BENCHMARK(BM_ParseAnswer100000Members)->Unit(benchmark::kMillisecond);

#if NIMBREL_HAVE_SIMDJSON
// The yardstick: the same text parsed by simdjson into its tree, nothing built from it.
void simdjsonParse(benchmark::State& state, const std::string& text) {
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  for (auto _ : state) {
    simdjson::dom::element doc;
    if (parser.parse(padded).get(doc)) qFatal("simdjson failed");
    benchmark::DoNotOptimize(doc);
  }
}
void BM_SimdjsonBackup20000Days(benchmark::State& state) { simdjsonParse(state, backupText()); }
BENCHMARK(BM_SimdjsonBackup20000Days)->Unit(benchmark::kMillisecond);
void BM_SimdjsonAnswer100000Members(benchmark::State& state) { simdjsonParse(state, answerText()); }
BENCHMARK(BM_SimdjsonAnswer100000Members)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
