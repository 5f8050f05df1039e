// A list re-issued after the run that took the newest Friday's list.
//
// A network that finds a fault in a list it published sends a new edition
// of it under the same name, in a newer archive of the same day. Under
// /BRIDGE the run that finds the newest Friday's list in place looks into
// that archive when it is newer than the list, and takes the new edition
// when its checksum is good.
#ifndef TOLVANE_RUN_REISSUE_H_
#define TOLVANE_RUN_REISSUE_H_

// Looks for a re-issue of the newest Friday's list, which stands in the new
// list's directory: its archive beside it (the archive letter of the
// settings) written later than the list. Extracts the archive's list of
// that day into a temporary folder of the tool's beside the list and
// compares it with the list in place. Returns true when it differs and its
// checksum is good: it then replaces the list in place in one step (a
// link under that name is replaced itself, never written through),
// having written the progress line and the reason line that say so; the
// list's DOS path goes into |path| (kPathSize bytes) and its day number
// into |day|. Returns false, the list in place left as it is, in every
// other case: without such an archive, or with the same bytes in it,
// nothing is written; a re-issue with a bad checksum, one that cannot be
// extracted or cannot take the list's name is named in one reason line.
// The temporary folder is gone on return either way.
bool take_reissued_list(char* path, int* day);

#endif  // TOLVANE_RUN_REISSUE_H_
