// Compressing a 24-megapixel camera JPEG (6000×4000) into the 256×256 avatar: the work
// itself, and the longest stretch the event loop goes without turning while the work
// runs on the worker pool (a 1 ms timer records the gaps between its ticks).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QTimer>
#include <algorithm>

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

QCoro::Task<int> compressWhileTicking(const QByteArray& bytes, qint64* longestGapMs) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    *longestGapMs = std::max(*longestGapMs, now - last);
    last = now;
  });
  tick.start();
  const QByteArray jpeg = co_await compressAvatarOffThread(bytes);
  const qint64 now = clock.elapsed();
  *longestGapMs = std::max(*longestGapMs, now - last);
  co_return int(jpeg.size());
}

void BM_CompressOffTheEventLoop(benchmark::State& state) {
  app();
  const QByteArray& bytes = photo();
  qint64 worst = 0;
  for (auto _ : state) {
    qint64 gap = 0;
    auto out = runTask(compressWhileTicking(bytes, &gap));
    if (out.error) state.SkipWithError(out.what().c_str());
    worst = std::max(worst, gap);
  }
  state.counters["longest_loop_gap_ms"] = double(worst);
}
BENCHMARK(BM_CompressOffTheEventLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
