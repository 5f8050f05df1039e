// What each way of never taking a list cut short by a power cut for whole
// costs, for one list: flushing the new list's data to disk before it takes
// its name (what the run does), against judging a list found under the
// newest Friday's name by its checksum (reading it back and checksumming
// it, the way a run would judge it). Prints the medians over the turns, in
// milliseconds: the copy of the list as the run writes it (768 KiB writes,
// unbuffered), the flush of that copy, and the judging read.
//   durability_cost LIST [TURNS]    exit status 0 when every step worked
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/checksum.h"
#include "platform/platform.h"

namespace {

constexpr size_t kBufferSize = 768 * 1024;
constexpr int kDefaultTurns = 7;

char buffer[kBufferSize];

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Copies |from| into the new file |to| and flushes it; stores the time of
// each step. False when a step failed.
bool copy_and_flush(const char* from, const char* to, double* copy_ms, double* flush_ms) {
  FILE* in = std::fopen(from, "rb");
  FILE* out = std::fopen(to, "wb");
  if (in == nullptr || out == nullptr) return false;
  std::setvbuf(out, nullptr, _IONBF, 0);
  Clock::time_point start = Clock::now();
  size_t got;
  bool written = true;
  while (written && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) written = std::fwrite(buffer, 1, got, out) == got;
  *copy_ms = milliseconds_since(start);
  start = Clock::now();
  bool flushed = written && platform_flush_stream(out);
  *flush_ms = milliseconds_since(start);
  std::fclose(in);
  std::fclose(out);
  return flushed;
}

// Reads |path| through and checksums it; stores the time. False when it
// cannot be read.
bool judge(const char* path, double* judge_ms) {
  Clock::time_point start = Clock::now();
  FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  std::setvbuf(in, nullptr, _IONBF, 0);
  CrcStream crc;
  crc_stream_start(&crc, 0);
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) crc_stream_add(&crc, buffer, got);
  volatile uint16_t value = crc_stream_value(&crc);
  (void)value;
  bool read = std::ferror(in) == 0;
  std::fclose(in);
  *judge_ms = milliseconds_since(start);
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: durability_cost LIST [TURNS]\n");
    return 1;
  }
  int turns = argc == 3 ? std::atoi(argv[2]) : kDefaultTurns;
  if (turns < 1) turns = kDefaultTurns;
  std::string copy = std::string(argv[1]) + ".flushed";
  std::vector<double> copies, flushes, judges;
  for (int turn = 0; turn < turns; ++turn) {
    double copy_ms = 0, flush_ms = 0, judge_ms = 0;
    bool done = copy_and_flush(argv[1], copy.c_str(), &copy_ms, &flush_ms) && judge(copy.c_str(), &judge_ms);
    std::remove(copy.c_str());
    if (!done) {
      std::fprintf(stderr, "durability_cost: a step failed on %s\n", argv[1]);
      return 1;
    }
    copies.push_back(copy_ms);
    flushes.push_back(flush_ms);
    judges.push_back(judge_ms);
  }
  std::printf("%s: copy %.1f ms, flush %.1f ms, judge %.1f ms (medians of %d turns)\n", argv[1], median(copies),
              median(flushes), median(judges), turns);
  return 0;
}
