// Random but plausible lines of a node list: node lines of every kind, their
// weekly changes, and the ";S" notes of the comment block.
//
// Every line is appended with its CR LF, is shorter than 255 bytes and holds
// printable ASCII only (no zero byte, no byte 26).
#ifndef TOLVANE_SAMPLE_NODE_TEXT_H_
#define TOLVANE_SAMPLE_NODE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A pseudo-random sequence (splitmix64). The same seed gives the same
// sequence on every host and with every compiler.
struct SampleRandom {
  uint64_t state;
};

// Advances |random| and returns the next 64 random bits.
uint64_t next_random(SampleRandom* random);

// Returns a number from |low| to |high|, both included; |low| <= |high|.
uint32_t random_between(SampleRandom* random, uint32_t low, uint32_t high);

// Returns true with a chance of |percent| in a hundred.
bool random_chance(SampleRandom* random, uint32_t percent);

// A node line, CR LF included, is always this long at least and at most.
constexpr size_t kNodeLineMin = 40;
constexpr size_t kNodeLineMax = 160;

// Appends to |out| a new node line: |keyword| ("" for a plain node, or "Pvt",
// "Hold", "Down", "Hub", "Host", "Region", "Zone"), |number|, then a random
// name, place, sysop, phone (always "-Unpublished-" for "Pvt"), speed and
// flags, and CR LF.
void append_node_line(SampleRandom* random, std::string_view keyword, uint32_t number,
                      std::string* out);

// Appends to |out| a changed version of the node line |line| (CR LF
// included), as a week's update would make it: the number and usually the
// keyword stay, and one or two of the other fields are replaced. |line| must
// not point into |out|.
void append_changed_node_line(SampleRandom* random, std::string_view line, std::string* out);

// Returns the number in the second field of the node line |line|, or 0 when
// |line| is a comment or has no number there.
uint32_t node_number(std::string_view line);

// Appends to |out| a ";S" note dated |day|/|month|/|year| (two, two and four
// digits) with a random piece of news, and CR LF. |node_count| is the count
// that a "We now have our ... node" note announces; *|node_count| grows by
// one when that kind of note is chosen.
void append_note_line(SampleRandom* random, int year, int month, int day, uint32_t* node_count,
                      std::string* out);

#endif  // TOLVANE_SAMPLE_NODE_TEXT_H_
