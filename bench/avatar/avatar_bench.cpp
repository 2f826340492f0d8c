// Compressing a 24-megapixel camera JPEG (6000×4000) into the 256×256 avatar: the work
// itself, and the longest stretch the event loop goes without turning while the work
// runs off the user-interface thread (a precise 1 ms timer records the gaps between its
// ticks). Two kinds of ticking: empty, and converting a 512×512 picture as painting one
// does (this Qt splits that conversion over the shared worker pool and waits for it).
// The same ticking beside a worker of its own that only counts, for as long, is the
// baseline: the gaps a busy machine's scheduler alone makes. Each gap also reports how
// much of it the user-interface thread spent waiting for a processor (the kernel's
// run-queue delay) and running.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <vector>

#include "data/avatar.h"
#include "support/run_task.h"

namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "avatar_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

// A photo-like picture: smooth gradients with fine noise, so the JPEG is of camera size.
const QByteArray& photo() {
  static const QByteArray bytes = [] {
    app();  // the image writer's plugins
    QImage image(6000, 4000, QImage::Format_RGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int n = int(seed >> 28);
        line[x] = qRgb((x / 24 + n) & 255, (y / 16 + n) & 255, ((x + y) / 40 + n) & 255);
      }
    }
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, "jpeg");
    w.setQuality(92);
    w.write(image);
    return out;
  }();
  return bytes;
}

double threadCpuMs() {
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  return double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
}

// The work itself, on this thread; cpu_ms is its processor time per compression.
void BM_Compress24Megapixels(benchmark::State& state) {
  app();
  const QByteArray& bytes = photo();
  const double cpuStart = threadCpuMs();
  for (auto _ : state) benchmark::DoNotOptimize(compressAvatar(bytes));
  state.counters["cpu_ms"] = (threadCpuMs() - cpuStart) / double(state.iterations());
  state.counters["file_MB"] = bytes.size() / 1e6;
}
BENCHMARK(BM_Compress24Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The user-interface thread's processor time and run-queue wait so far, in ms.
struct ThreadTimes {
  double cpuMs = 0, waitMs = 0;
};
ThreadTimes threadTimes() {
  ThreadTimes t;
  t.cpuMs = threadCpuMs();
  QFile stat(QStringLiteral("/proc/thread-self/schedstat"));  // run ns, wait ns, slices
  if (stat.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> fields = stat.readAll().split(' ');
    if (fields.size() > 1) t.waitMs = fields[1].toDouble() / 1e6;
  }
  return t;
}

struct Gap {
  double ms = 0, waitMs = 0, cpuMs = 0;
};

// Runs work while a 1 ms timer ticks on this thread (converting a picture on each tick
// when painting); the longest gap between ticks.
template <typename Work>
QCoro::Task<int> whileTicking(Work work, bool painting, Gap* longest) {
  QImage picture(512, 512, QImage::Format_ARGB32);
  picture.fill(0x80336699);
  QElapsedTimer clock;
  clock.start();
  double last = 0;
  ThreadTimes lastTimes = threadTimes();
  auto note = [&] {
    const double now = clock.nsecsElapsed() / 1e6;
    const ThreadTimes times = threadTimes();
    if (now - last > longest->ms)
      *longest = {now - last, times.waitMs - lastTimes.waitMs, times.cpuMs - lastTimes.cpuMs};
    last = now;
    lastTimes = times;
  };
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (painting)
      benchmark::DoNotOptimize(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    note();
  });
  tick.start();
  const int size = co_await work();
  note();
  co_return size;
}

// Every iteration's longest gap: the worst and the median of them, and for the worst its
// run-queue wait and processor time.
template <typename Work>
void tickBeside(benchmark::State& state, bool painting, Work work) {
  app();
  std::vector<Gap> gaps;
  for (auto _ : state) {
    Gap gap;
    auto out = runTask(whileTicking(work, painting, &gap));
    if (out.error) state.SkipWithError(out.what().c_str());
    gaps.push_back(gap);
  }
  if (gaps.empty()) return;
  std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.ms < b.ms; });
  state.counters["longest_loop_gap_ms"] = gaps.back().ms;
  state.counters["its_cpu_wait_ms"] = gaps.back().waitMs;
  state.counters["its_cpu_ms"] = gaps.back().cpuMs;
  state.counters["median_loop_gap_ms"] = gaps[gaps.size() / 2].ms;
  state.counters["pool_threads"] = QThreadPool::globalInstance()->maxThreadCount();
}

QCoro::Task<int> compressOnce() {
  const QByteArray jpeg = co_await compressAvatarOffThread(photo());
  co_return int(jpeg.size());
}

// The baseline worker: its own thread, counting for about as long as the compression takes.
QCoro::Task<int> countOnce() {
  static QThreadPool own;
  own.setMaxThreadCount(1);
  auto promise = std::make_shared<QPromise<int>>();
  QFuture<int> done = promise->future();
  promise->start();
  own.start([promise] {
    QElapsedTimer t;
    t.start();
    volatile uint64_t n = 0;
    while (t.elapsed() < 90) n = n + 1;
    promise->addResult(int(n & 1));
    promise->finish();
  });
  co_return co_await done;
}

// The photo is made before the ticking: making it takes the user-interface thread a second.
void BM_CompressOffTheEventLoop(benchmark::State& state) {
  photo();
  tickBeside(state, false, compressOnce);
}
BENCHMARK(BM_CompressOffTheEventLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_CountingOffTheEventLoop(benchmark::State& state) { tickBeside(state, false, countOnce); }
BENCHMARK(BM_CountingOffTheEventLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_CompressBesidePainting(benchmark::State& state) {
  photo();
  tickBeside(state, true, compressOnce);
}
BENCHMARK(BM_CompressBesidePainting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_CountingBesidePainting(benchmark::State& state) { tickBeside(state, true, countOnce); }
BENCHMARK(BM_CountingBesidePainting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
