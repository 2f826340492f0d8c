// Cost of counting one relative packet (lock, device lookup, arithmetic) and of reading a
// snapshot through the export. The yardstick beside it is a bare mutex around the same
// arithmetic; the engine's count should stay within 1.5x of it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <mutex>

#include "capture_engine.h"
#include "odrix_engine.h"

namespace {

std::u16string name(uint64_t) { return u"\\\\?\\HID#VID_046D&PID_C52B"; }

odrix::MousePacket relative(uint64_t device) {
  odrix::MousePacket packet;
  packet.device = device;
  packet.x = 3;
  packet.y = -4;
  return packet;
}

void countRepeatedly(benchmark::State& state, odrix::CaptureEngine& engine, uint64_t device) {
  const odrix::MousePacket packet = relative(device);
  for (auto _ : state) {
    engine.countMouse(packet, name);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(engine.snapshot());
}

void BM_CountRelativePacket(benchmark::State& state) {
  odrix::CaptureEngine engine;
  // A typical desk: a few devices seen, the moving one last in the list.
  for (uint64_t device = 1; device <= 3; ++device) engine.countMouse(relative(device), name);
  countRepeatedly(state, engine, 3);
}
BENCHMARK(BM_CountRelativePacket);

// The floor: the lock and the four sums and the count a relative move changes.
void BM_BareMutexSameArithmetic(benchmark::State& state) {
  struct Sums {
    double counts = 0, cm = 0, dx = 0, dy = 0;
    uint64_t events = 0;
  } sums;
  std::mutex lock;
  odrix::MousePacket packet = relative(3);
  double cpiX = 800.0, cpiY = 800.0;
  // Escaped, so the clobber below makes every pass read them again as the engine does.
  benchmark::DoNotOptimize(&packet);
  benchmark::DoNotOptimize(&cpiX);
  benchmark::DoNotOptimize(&cpiY);
  for (auto _ : state) {
    std::lock_guard guard(lock);
    const double cx = packet.x / cpiX;
    const double cy = packet.y / cpiY;
    sums.counts += std::sqrt(packet.x * packet.x + packet.y * packet.y);
    sums.cm += std::sqrt(cx * cx + cy * cy) * 2.54;
    sums.dx += std::fabs(packet.x);
    sums.dy += std::fabs(packet.y);
    sums.events += 1;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(sums);
}
BENCHMARK(BM_BareMutexSameArithmetic);

void BM_CountRelativePacketWhileMeasuring(benchmark::State& state) {
  odrix::CaptureEngine engine;
  engine.measureStart();
  countRepeatedly(state, engine, 1);
}
BENCHMARK(BM_CountRelativePacketWhileMeasuring);

void BM_Snapshot(benchmark::State& state) {
  OdrixCounters out;
  odrix_snapshot(&out);  // makes the engine
  for (auto _ : state) {
    odrix_snapshot(&out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Snapshot);

}  // namespace
