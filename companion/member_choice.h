// Choosing the one member of an archive that an extraction takes, from the
// archiver's listing, and naming it to unzip.
#ifndef TOLVANE_COMPANION_MEMBER_CHOICE_H_
#define TOLVANE_COMPANION_MEMBER_CHOICE_H_

#include <cstddef>
#include <string>

#include "companion/listing.h"

// What a listing says of the wanted bare name, gathered as the listing
// arrives in pieces of any size: the members whose name without the folders
// it is stored under equals the wanted one ignoring ASCII case, how many
// members the listing shows and how many it says the archive holds, and
// the first line it holds of no known form.
struct MemberChoice {
  bool arc;             // arc's listing rather than unzip's
  std::string wanted;
  int matches;          // how many members fit
  ArchiveEntry first;       // the first that fits
  unsigned long long members;  // how many member lines came
  bool counted;                // the count line came
  unsigned long long count;    // what the count line says
  std::string unknown;  // the first line of no known form, "" when none came
  bool any_unknown;
  std::string partial;  // the start of a line still to come whole
  bool overlong;        // a line longer than any member's line can be
};

// Starts a choice of the member named |name| in the listing of unzip, or
// with |arc| in that of arc.
MemberChoice start_member_choice(const char* name, bool arc);

// Takes the next |length| bytes of the listing.
void feed_listing(MemberChoice* choice, const char* bytes, size_t length);

// Takes the end of the listing (a last line without line end counts).
void end_listing(MemberChoice* choice);

// Judges a finished choice. The archive is refused whenever the listing
// cannot be read whole: a line of no known form, no count line, or a count
// other than the member lines that came; so no member the listing hides
// can be written joined to the chosen one. Returns an empty text when
// exactly one member fits and it is a regular, unencrypted file of at most
// kExtractedFileMax bytes, else a one-line reason naming |archive|.
std::string member_choice_problem(const MemberChoice& choice, const char* archive);

// The pattern under which unzip matches exactly the member |member|, and no
// other: its wildcard characters escaped, and a leading "-" too.
std::string zip_member_pattern(const std::string& member);

#endif  // TOLVANE_COMPANION_MEMBER_CHOICE_H_
