// Taking the newest Friday's full list out of its archive, for a run under
// /BRIDGE whose chain of difference files does not reach that Friday.
//
// Networks publish the whole list every week beside the difference file.
// When the difference file was damaged or never came, or no old list is
// left, the full list of the newest Friday makes the sysop current again.
#ifndef TOLVANE_RUN_FULL_LIST_H_
#define TOLVANE_RUN_FULL_LIST_H_

#include <cstdio>

// What became of the newest Friday's full list.
enum class FullList {
  kNone,  // not there in an archive, or not extracted; nothing was left behind
  kGood,  // extracted under its own name, its checksum good
  kBad,   // extracted, but its checksum is bad: deleted again, the archive kept
};

// Looks for the newest Friday's list in the old list's directory, when that
// is also the new list's directory and the list is there only in its
// archive, and extracts it with the chosen unpacker. Checks the checksum in
// its first line against its body (up to its end mark). On kGood writes
// the list's DOS path into |path| (kPathSize bytes) and its day number
// into |day|. On kBad writes the bad-checksum alarm and a reason line, and
// deletes the extracted list. Writes nothing on kNone beyond what opening
// the archive explained.
FullList take_newest_full_list(char* path, int* day);

// True when the list in |stream|, read from where the stream stands (its
// start), carries in its first line the checksum of the rest up to a
// final end mark; false when it does not, or cannot be read.
bool list_checksum_is_good(FILE* stream);

// What list_checksum_is_good says of the list file |path| (a DOS path),
// opened for the purpose: kUnreadable when it cannot be opened.
enum class ListVerdict { kGood, kBad, kUnreadable };
ListVerdict judge_list_file(const char* path);

#endif  // TOLVANE_RUN_FULL_LIST_H_
