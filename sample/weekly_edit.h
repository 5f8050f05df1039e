// The weekly edit of the sample generator: from one week's list to the next,
// noting the commands of the difference file on the way.
#ifndef TOLVANE_SAMPLE_WEEKLY_EDIT_H_
#define TOLVANE_SAMPLE_WEEKLY_EDIT_H_

#include <cstddef>
#include <vector>

#include "sample/generate.h"
#include "sample/week_list.h"

// One command of a difference file: 'C' copies, 'D' deletes and 'A' adds
// |count| lines; |first| is, for "A", the index in the new body of the first
// line it adds. |count| may exceed what one command line can carry.
struct EditCommand {
  char letter;
  size_t count;
  size_t first;
};

// Makes in |*next| (empty) the list of |date| from |old_list|: the copyright
// year, the oldest notes out and this week's news in, and the node lines
// changed at random places by the share of the settings; then its first
// line. Stores the commands that turn the old body into the new one in
// |*commands|. New lines go to the arena of |g|.
void edit_week(Generator* g, const WeekList& old_list, const SampleDate& date, WeekList* next,
               std::vector<EditCommand>* commands);

#endif  // TOLVANE_SAMPLE_WEEKLY_EDIT_H_
