// The checksum alone, over a buffer that stays in the cache.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/checksum.h"
#include "engine/line_scan.h"

namespace {

void checksum_block(benchmark::State& state) {
  std::string bytes(static_cast<size_t>(state.range(0)), '\0');
  // Repeats a 20-character list line across the buffer; i % 20 keeps the index inside the literal.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>("Host,100,Test_Net,\r\n"[i % 20]);
  uint16_t crc = 0;
  for (auto _ : state) {
    // Each pass starts from the previous pass's value, so passes depend on each other and cannot
    // be merged or dropped.
    crc = crc_block(bytes.data(), bytes.size(), crc);
    benchmark::DoNotOptimize(crc);
  }
  // Throughput is passes times the argument's length, e.g. 4096 bytes per pass.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(checksum_block)->Arg(80)->Arg(4096)->Arg(256 * 1024);

void checksum_byte_by_byte(benchmark::State& state) {
  std::string bytes(static_cast<size_t>(state.range(0)), 'x');
  uint16_t crc = 0;
  for (auto _ : state) {
    // Same 256 KiB as the largest block run, so the two figures compare block and per-byte
    // stepping.
    for (unsigned char byte : bytes) crc = crc_step(byte, crc);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(checksum_byte_by_byte)->Arg(256 * 1024);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Unrecognised flags end the run with status 1 before any benchmark starts.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // bench/run prints it beside the figures of the walk.
  benchmark::AddCustomContext("walk", walk_path_name());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
