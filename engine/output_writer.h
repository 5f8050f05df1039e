// Writing the new list from where its bytes already lie.
//
// The body's lines are not copied: the writer keeps a list of spans that
// point into the readers' buffers (and at the writer's own constant texts),
// checksums each span as it comes, and writes the list with one gathering
// write when it is full, when a reader is about to reuse a buffer that holds
// many of its bytes, and at the end. A few bytes in a buffer about to be
// reused are copied into the writer's own room instead. The writer neither
// creates nor closes the file: it is handed an open stream and gives it back.
#ifndef TOLVANE_ENGINE_OUTPUT_WRITER_H_
#define TOLVANE_ENGINE_OUTPUT_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct CrcStream;

// The message that ends the run when the new list cannot be written.
extern const char kCannotWriteList[];

// Starts writing the new list to |stream|, an unbuffered stream opened for
// writing that stays the caller's. The body's register starts at 0. When the
// process ends before output_stop (an aborted run), the bytes handed over so
// far are written to the stream on the way out, as a buffered stream would
// have flushed them; a failure there is not reported.
void output_start(FILE* stream);

// Names the file being written, |path| (a DOS path, not copied; it must
// outlive the writing), for the reason line of a failed write.
void output_name(const char* path);

// Hands over |size| bytes of the list's body at |data|, which the checksum
// covers. The bytes are written later, from where they lie: they must stay
// unchanged until the next output_flush (a reader flushes before it reuses
// its buffer).
void output_body(const char* data, size_t size);

// The stream that the checksum of the body is taken in. A reader that adds
// the bytes of lines to it while it finds them (next_lines) hands them over
// with output_checksummed_body, so that no byte is checksummed twice.
CrcStream* output_body_checksum();

// Hands over |size| bytes of the list's body at |data| that are already in
// output_body_checksum(); otherwise as output_body.
void output_checksummed_body(const char* data, size_t size);

// Hands over |size| bytes at |data| that the checksum leaves out (the first
// line, the warning, the end mark); they must stay as output_body's do.
void output_text(const char* data, size_t size);

// Writes every byte handed over so far. A failed write ends the run with
// "Unable to write new node list.", after a reason line that names the file
// (output_name) and gives the system's reason. Does nothing when no list is being
// written.
void output_flush();

// Makes the waiting bytes that lie in [|begin|, |end|) safe from change: a
// reader calls it before it reuses that part of its buffer. Few bytes are
// copied into the writer's own room; many are written, as output_flush.
void output_release(const char* begin, const char* end);

// The register of every body byte handed over so far.
uint16_t output_checksum();

// Writes every byte handed over and ends the writing; the stream goes back
// to the caller, who closes it.
void output_stop();

#endif  // TOLVANE_ENGINE_OUTPUT_WRITER_H_
