// The line scan alone, over node-list-like lines in a buffer that stays in
// the cache: a whole buffer at once, and in spans of a few lines as a run
// after weeks of difference files hands them out.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/line_scan.h"
#include "engine/list_source.h"

namespace {

std::string node_lines(size_t size) {
  static const char kLine[] = ",171,Rusty_Planet,Lincs_UK,Timothy_Gibson,64-09-8959031,300,CM,MNP,V32T,LO\r\n";
  std::string bytes;
  while (bytes.size() < size) bytes.append(kLine, sizeof kLine - 1 - bytes.size() % 7);
  bytes.resize(size);
  return bytes;
}

void scan_whole(benchmark::State& state) {
  std::string bytes = node_lines(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    size_t lines = 0;
    benchmark::DoNotOptimize(scan_lines(bytes.data(), bytes.size(), kLineLimit, static_cast<size_t>(-1), true, &lines));
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(scan_whole)->Arg(256 * 1024);

void scan_in_spans(benchmark::State& state) {
  std::string bytes = node_lines(256 * 1024);
  size_t span_lines = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    size_t at = 0;
    size_t lines = 1;
    while (lines > 0) at += scan_lines(bytes.data() + at, bytes.size() - at, kLineLimit, span_lines, false, &lines);
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256 * 1024);
}
BENCHMARK(scan_in_spans)->Arg(1)->Arg(14)->Arg(1000);

}  // namespace
