// Compressing a 24-megapixel camera JPEG (6000×4000) into the 256×256 avatar: the work
// itself, and the longest stretch the event loop goes without turning while the work
// runs on the worker pool (a precise 1 ms timer records the gaps between its ticks). The
// same ticking beside a worker that only counts, for as long, is the baseline: the gaps a
// busy machine's scheduler alone makes.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "data/avatar.h"
#include "data/off_thread.h"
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

void BM_Compress24Megapixels(benchmark::State& state) {
  app();
  const QByteArray& bytes = photo();
  for (auto _ : state) benchmark::DoNotOptimize(compressAvatar(bytes));
  state.counters["file_MB"] = bytes.size() / 1e6;
}
BENCHMARK(BM_Compress24Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs work on the worker pool while a 1 ms timer ticks on this thread; the longest gap.
template <typename Work>
QCoro::Task<int> whileTicking(Work work, qint64* longestGapMs) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    *longestGapMs = std::max(*longestGapMs, now - last);
    last = now;
  });
  tick.start();
  const int size = co_await work();
  const qint64 now = clock.elapsed();
  *longestGapMs = std::max(*longestGapMs, now - last);
  co_return size;
}

// Every iteration's longest gap: the worst and the median of them.
template <typename Work>
void tickBeside(benchmark::State& state, Work work) {
  app();
  std::vector<double> gaps;
  for (auto _ : state) {
    qint64 gap = 0;
    auto out = runTask(whileTicking(work, &gap));
    if (out.error) state.SkipWithError(out.what().c_str());
    gaps.push_back(double(gap));
  }
  if (gaps.empty()) return;
  std::sort(gaps.begin(), gaps.end());
  state.counters["longest_loop_gap_ms"] = gaps.back();
  state.counters["median_loop_gap_ms"] = gaps[gaps.size() / 2];
}

void BM_CompressOffTheEventLoop(benchmark::State& state) {
  const QByteArray& bytes = photo();
  tickBeside(state, [&bytes]() -> QCoro::Task<int> {
    const QByteArray jpeg = co_await compressAvatarOffThread(bytes);
    co_return int(jpeg.size());
  });
}
BENCHMARK(BM_CompressOffTheEventLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The baseline: a worker that counts for about as long as the compression takes.
void BM_CountingOffTheEventLoop(benchmark::State& state) {
  tickBeside(state, []() -> QCoro::Task<int> {
    auto count = [] {
      QElapsedTimer t;
      t.start();
      volatile uint64_t n = 0;
      while (t.elapsed() < 90) n = n + 1;
      return int(n & 1);
    };
    co_return co_await runOffThread(std::move(count));
  });
}
BENCHMARK(BM_CountingOffTheEventLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);


}  // namespace
