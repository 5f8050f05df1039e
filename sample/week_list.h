// One week's node list as the sample generator holds it: every line lives
// once in a shared arena and a list is a row of references into it, so that
// the lists of following weeks share the lines they keep.
#ifndef TOLVANE_SAMPLE_WEEK_LIST_H_
#define TOLVANE_SAMPLE_WEEK_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sample/generate.h"
#include "sample/node_text.h"

// A line in the arena: its offset shifted up by 8 bits, its size (CR LF
// included, at most 254) in the low 8 bits.
using LineRef = uint64_t;

// One week's list. The first line is kept apart; |body| is every later line.
struct WeekList {
  SampleDate date;
  std::string first_line;
  std::vector<LineRef> body;
  size_t copyright;    // the ";A Copyright" line
  size_t notes_begin;  // the first ";S" note
  size_t notes_end;    // one past the last note
  size_t nodes_begin;  // the first node line; node lines run to the end
};

// What every week's list is made from. |settings| is the caller's and must
// outlive the generator.
struct Generator {
  const SampleSettings* settings;
  SampleRandom random;
  std::string arena;    // every line made, old and new, each with CR LF
  uint32_t node_count;  // the count the next "We now have our" note announces
  int first_year;       // the first year of the copyright line
};

// Returns the text of the line |ref| in |arena|, CR LF included; the view
// holds while the arena does not grow.
std::string_view line_text(const std::string& arena, LineRef ref);

// Returns the reference to the line appended to the arena of |g| since the
// arena size |start|.
LineRef line_since(const Generator& g, size_t start);

// Returns the first line of the list of the Friday |date| for |network|,
// with |crc| as its checksum, CR LF included.
std::string first_line_text(const std::string& network, const SampleDate& date, uint16_t crc);

// Appends to the arena of |g| the copyright line running from the first year
// to |year| and returns it.
LineRef add_copyright_line(Generator* g, int year);

// Appends |count| notes dated on days of the week that ends on |friday|,
// oldest first, to the arena of |g| and their references to |*out|.
void add_notes(Generator* g, const SampleDate& friday, uint32_t count, std::vector<LineRef>* out);

// Fills |*list| (empty) with the body of the oldest list, dated |date|: the
// comment block, then zones, regions and nets until the list holds about
// the size of the settings. Sets the first year and the node count of |g|;
// leaves the first line to the caller.
void build_first_list(Generator* g, const SampleDate& date, WeekList* list);

// Returns the CRC-16/XMODEM of the lines |body|, the checksum the first
// line carries.
uint16_t body_crc(const Generator& g, const std::vector<LineRef>& body);

#endif  // TOLVANE_SAMPLE_WEEK_LIST_H_
