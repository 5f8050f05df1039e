// The least that a one-thread program which looks at every byte of a list
// must do: reads the file through a 768 KiB buffer (the size of the old
// list's read buffer), touches one byte of every 64 (each cache line once)
// and writes the buffer out, until the file ends. bench/run times it beside
// tolvane and dd as the second yardstick.
//   plain_copy FROM TO     exit status 0 when every byte was copied, 1 if not
#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t kBufferSize = 768 * 1024;
constexpr size_t kCacheLine = 64;
// On a page boundary, as tolvane's reads and dd's buffer are: the kernel
// copies between a file's pages and a buffer at another alignment at about
// half the speed on the build machine's CPU.
constexpr size_t kPageSize = 4096;

alignas(kPageSize) unsigned char buffer[kBufferSize];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: plain_copy FROM TO\n");
    return 1;
  }
  FILE* from = fopen(argv[1], "rb");
  FILE* to = fopen(argv[2], "wb");
  if (from == nullptr || to == nullptr) {
    perror("plain_copy");
    return 1;
  }
  // Unbuffered: each fread and fwrite is one system call on the whole buffer.
  setvbuf(from, nullptr, _IONBF, 0);
  setvbuf(to, nullptr, _IONBF, 0);
  unsigned touched = 0;
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, from)) > 0) {
    for (size_t i = 0; i < got; i += kCacheLine) touched += buffer[i];
    if (fwrite(buffer, 1, got, to) != got) {
      perror("plain_copy");
      return 1;
    }
  }
  bool failed = ferror(from) != 0;
  failed |= fclose(to) != 0;
  fclose(from);
  // Stored where the compiler must leave it, so the touching is kept.
  volatile unsigned sink = touched;
  (void)sink;
  return failed ? 1 : 0;
}
