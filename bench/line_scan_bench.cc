// The line scan alone, over node-list-like lines: a 256 KiB buffer at once,
// and in spans of a few lines as a run after weeks of difference files hands
// them out. Each pass takes the next 256 KiB of 8 MiB of lines, so that the
// branch predictor cannot learn the line lengths by heart.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/checksum.h"
#include "engine/line_scan.h"
#include "engine/list_source.h"

namespace {

// Lines of 40 to 140 bytes in an order that a branch predictor cannot learn.
std::string node_lines(size_t size) {
  static const char kLine[] =
      ",171,Rusty_Planet,Lincs_UK,Timothy_Gibson,64-09-8959031,300,CM,MNP,V32T,LO,INA:binkp.crimsonvault.de,IBN,"
      "XA,V34,PEP,U,ENC,V32B,V42B,XW,ZYX,MO,LMR\r\n";
  std::string bytes;
  uint32_t state = 1988;
  while (bytes.size() < size) {
    state = state * 1103515245 + 12345;
    size_t length = 40 + (state >> 16) % 101;
    bytes.append(kLine + sizeof kLine - 1 - length, length);
  }
  bytes.resize(size);
  return bytes;
}

constexpr size_t kWindow = 256 * 1024;
constexpr size_t kAllLines = 8 << 20;

void scan_whole(benchmark::State& state) {
  std::string bytes = node_lines(kAllLines);
  size_t window = 0;
  for (auto _ : state) {
    size_t lines = 0;
    const char* data = bytes.data() + window;
    benchmark::DoNotOptimize(scan_lines(data, kWindow, kLineLimit, static_cast<size_t>(-1), true, &lines));
    benchmark::DoNotOptimize(lines);
    window = (window + kWindow) % kAllLines;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWindow);
}
BENCHMARK(scan_whole);

void scan_in_spans(benchmark::State& state) {
  std::string bytes = node_lines(kAllLines);
  size_t span_lines = static_cast<size_t>(state.range(0));
  size_t window = 0;
  for (auto _ : state) {
    const char* data = bytes.data() + window;
    size_t at = 0;
    size_t lines = 1;
    while (lines > 0) at += scan_lines(data + at, kWindow - at, kLineLimit, span_lines, false, &lines);
    benchmark::DoNotOptimize(at);
    window = (window + kWindow) % kAllLines;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWindow);
}
BENCHMARK(scan_in_spans)->Arg(1)->Arg(14)->Arg(1000);

// The lines of each window found and checksummed, in spans of |range(0)|
// lines (0: the whole window at once) as the run hands them to the output:
// with |summed| in one walk, otherwise a scan and then a checksum of each
// span, the two trips of the earlier code.
void scan_and_checksum(benchmark::State& state, bool summed) {
  std::string bytes = node_lines(kAllLines);
  size_t span_lines = state.range(0) == 0 ? static_cast<size_t>(-1) : static_cast<size_t>(state.range(0));
  size_t window = 0;
  CrcStream checksum;
  crc_stream_start(&checksum, 0);
  for (auto _ : state) {
    const char* data = bytes.data() + window;
    size_t at = 0;
    size_t lines = 1;
    while (lines > 0) {
      size_t length = scan_lines_before_zero(data + at, kWindow - at, kLineLimit, span_lines, false, &lines,
                                             summed ? &checksum : nullptr);
      if (!summed) crc_stream_add(&checksum, data + at, length);
      at += length;
    }
    benchmark::DoNotOptimize(at);
    window = (window + kWindow) % kAllLines;
  }
  benchmark::DoNotOptimize(crc_stream_value(&checksum));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWindow);
}
BENCHMARK_CAPTURE(scan_and_checksum, one_walk, true)->Arg(0)->Arg(14)->Arg(1000);
BENCHMARK_CAPTURE(scan_and_checksum, two_trips, false)->Arg(0)->Arg(14)->Arg(1000);

}  // namespace
