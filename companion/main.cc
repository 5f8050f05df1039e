// tolvane-archiver: the unpacker and packer for tolvane's /PK switch.
#include "companion/companion.h"

int main(int argc, char** argv) { return companion_main(argc - 1, argv + 1); }
