// Cost of counting one relative packet (lock, device lookup, arithmetic) and of reading a
// snapshot through the export.
#include <benchmark/benchmark.h>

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
