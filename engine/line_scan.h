// Finding many line ends at once in a run of bytes.
#ifndef TOLVANE_ENGINE_LINE_SCAN_H_
#define TOLVANE_ENGINE_LINE_SCAN_H_

#include <cstddef>

struct CrcStream;

// Walks over up to |max_lines| whole lines at the start of |data| (|size|
// bytes). A line runs up to and including its line feed, but is never longer
// than |limit| bytes: a longer one counts as pieces of |limit| bytes. A last
// line without line feed counts only when |at_end| says nothing follows
// |data|. Stores the number of lines in |*lines| and returns the number of
// bytes they cover. Zero bytes are ordinary bytes here.
size_t scan_lines(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end, size_t* lines);

// The same as scan_lines, but the data ends at its first zero byte: the
// result is that of scan_lines over the bytes before it, where |at_end| holds
// only when there is no zero byte. The zero bytes are found in the same pass.
// With a |checksum| stream, the bytes of the lines found (those the result
// covers) are added to it as crc_stream_add would add them, in the same walk
// over the data while it is in the cache; null adds them nowhere.
size_t scan_lines_before_zero(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end,
                              size_t* lines, CrcStream* checksum);

// Names the walk that scan_lines_before_zero takes with a checksum on this
// processor: the width of its compares and of its folding, chosen by the
// processor's features. The text is constant.
const char* walk_path_name();

#endif  // TOLVANE_ENGINE_LINE_SCAN_H_
