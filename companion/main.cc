// Placeholder for tolvane-archiver: shows its usage and does nothing else.
#include <cstdio>
#include <cstring>

namespace {

const char usage_text[] =
    "usage: tolvane-archiver /r ARCHIVE DIR NAME\n"
    "       tolvane-archiver \"oc a\" ARCHIVE LIST\n"
    "As the unpacker and packer of tolvane:\n"
    "    tolvane /PK=tolvane-archiver,tolvane-archiver\n";

enum Status { status_help = 0, status_usage = 2 };

}  // namespace

int main(int argc, char** argv) {
  bool help = argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0);
  std::fputs(usage_text, help ? stdout : stderr);
  return help ? status_help : status_usage;
}
