// Cost of counting one relative packet (lock, device lookup, arithmetic) and of reading a
// snapshot through the export.
#include <benchmark/benchmark.h>

#include "capture_engine.h"
#include "odrix_engine.h"

namespace {

std::u16string name(uint64_t) { return u"\\\\?\\HID#VID_046D&PID_C52B"; }

void BM_CountRelativePacket(benchmark::State& state) {
  odrix::CaptureEngine engine;
  // A typical desk: a few devices seen, the moving one last in the list.
  for (uint64_t device = 1; device <= 3; ++device) {
    odrix::MousePacket p;
    p.device = device;
    engine.countMouse(p, name);
  }
  odrix::MousePacket packet;
  packet.device = 3;
  packet.x = 3;
  packet.y = -4;
  for (auto _ : state) {
    engine.countMouse(packet, name);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(engine.snapshot());
}
BENCHMARK(BM_CountRelativePacket);

void BM_CountRelativePacketWhileMeasuring(benchmark::State& state) {
  odrix::CaptureEngine engine;
  engine.measureStart();
  odrix::MousePacket packet;
  packet.device = 1;
  packet.x = 3;
  packet.y = -4;
  for (auto _ : state) {
    engine.countMouse(packet, name);
    benchmark::ClobberMemory();
  }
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
