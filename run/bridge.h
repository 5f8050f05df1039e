// Carrying the chain of difference files across Fridays that have none.
//
// A network that publishes no difference file in a week without changes
// makes the next one against a list some weeks older, so its header is that
// list's first line. Such a file is stacked only when its header equals the
// first line of the list the chain below it produces: that line carries the
// list's checksum, so a file made against any other list is not taken.
#ifndef TOLVANE_RUN_BRIDGE_H_
#define TOLVANE_RUN_BRIDGE_H_

#include "engine/list_source.h"
#include "run/update.h"

// The Fridays without a difference file since the last one stacked.
struct Gap {
  int count;
  int days[kBridgeWeeksBack];  // their day numbers, oldest first
};

// Notes that the Friday of day number |day| has no difference file.
void note_missing_friday(Gap* gap, int day);

// Decides whether the difference file |source|, found after the Fridays in
// |gap|, may be stacked on the chain from |chain_head| down. Returns true at
// once for an empty gap. Otherwise reads the start of |source| and of each
// difference file below whose first line it needs from a stream of its own,
// and the old list's first line without taking it, so the chain still reads
// every file from its start. Returns true, having written the progress line
// that names the Fridays of the gap and emptied it, when the header of
// |source| equals the first line the chain produces. Returns false when it
// does not or that line cannot be told, having written the reason line that
// names the file and shows both first lines; |source| is then closed,
// deleted when it was extracted from its archive, and freed, and the caller
// passes over its Friday as one without a difference file.
bool bridge_gap(Gap* gap, ListSource* source, ListSource* chain_head);

#endif  // TOLVANE_RUN_BRIDGE_H_
