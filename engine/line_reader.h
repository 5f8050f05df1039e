// Reading an input's lines: a large buffer filled from the stream, lines
// found in it a block at a time and handed out as views into it.
#ifndef TOLVANE_ENGINE_LINE_READER_H_
#define TOLVANE_ENGINE_LINE_READER_H_

#include <cstddef>

// A line is at most this many bytes, line end included; a longer one is
// delivered in pieces of this size, and every piece counts as a line.
constexpr size_t kLineLimit = 255;
// The header copy of a difference file takes at most this many bytes.
constexpr size_t kHeaderLimit = 131;

// A run of bytes in a reader's buffer: one line, or several whole lines in a
// row. It stays valid until the source it came from is pulled again; bytes
// handed to the output writer stay until it has written them.
struct LineView {
  const char* data;
  size_t size;
};

// The read side of one open input: a large buffer filled from the stream,
// lines found in it a block at a time and handed out as views into it. The
// bytes of a line not yet complete move to just before the read area, so
// that every read lands on the same aligned place.
struct LineReader {
  char* storage;     // the allocation, made on the first read; owns the buffer
  char* buffer;      // room for a carried line, then the aligned read area
  size_t begin;      // first byte not yet handed out
  size_t end;        // one past the last byte read from the stream
  bool at_eof;       // the stream has no more bytes
};

struct ListSource;
struct CrcStream;

// Hands out up to |max_lines| (at least 1) lines of |limit| bytes at most
// from the file of |source| as one span in |*span|, which stays valid until
// the next read from that source. A line whose text a zero byte cuts is
// handed out alone, its span ending at that byte, and lines after a zero
// byte never join a span. With a |checksum| stream, the span's bytes are
// added to it in the same walk that finds the lines (null: to none).
// Returns the number of lines, 0 at the end of the file; a read error counts
// as the end. The first read allocates the reader's buffer; when it cannot,
// the run ends with "Not enough memory to read <path>".
size_t read_lines(ListSource* source, size_t limit, size_t max_lines, LineView* span, CrcStream* checksum);

// Hands out the next line of at most |limit| bytes from the file of
// |source| in |*line| as read_lines does, but leaves it to be read again:
// the next read starts with the same line. Returns 1, or 0 at the end of
// the file. The bytes are read once; nothing is read twice from the file.
size_t peek_line(ListSource* source, size_t limit, LineView* line);

// Frees the buffer of |reader| and leaves it as a reader that never read.
void release_reader(LineReader* reader);

#endif  // TOLVANE_ENGINE_LINE_READER_H_
