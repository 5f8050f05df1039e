// Running the outside archiver programs that pack the new list into its
// archive and extract a missing list or difference file from one. The tool
// fixes only their command lines and reads only their exit status.
//
// By default one program, "arc", does both jobs; with options.pk_mode on,
// options.packer_name packs and options.unpacker_name extracts. The settings
// are read at each call.
#ifndef TOLVANE_ARCHIVER_ARCHIVER_H_
#define TOLVANE_ARCHIVER_ARCHIVER_H_

#include <cstddef>
#include <string>

// The longest command line a program may be given, counted in the DOS form:
// one space, then the arguments joined by single spaces.
constexpr int kMaxCommandLine = 125;

// Packs the file |list_path| into the archive |archive_path| (both DOS
// paths): "arc aw <archive> <list>", or with pk_mode "<packer> oc a
// <archive> <list>", "oc a" being one argument. Returns the status of
// run_program: 0 on success, -1 when the packer could not be run.
int pack_list(const char* archive_path, const char* list_path);

// Extracts from the archive |archive_path| the file named by |dir| (DOS
// form, possibly empty), |stem| and |extension|, which the unpacker is to
// leave under that composed name: "arc ew <archive> <dir\stem.ext>", or with
// pk_mode "<unpacker> /r <archive> <dir> <stem.ext>", the directory exactly
// as given (an empty one stays an empty argument). When the archive is on
// disk under an all-lower-case name, the wanted file's name (its last
// component) is passed in lower case, as archives made on such hosts hold
// their members. Returns the status of run_program.
int unpack_file(const char* archive_path, const char* dir, const char* stem,
                const char* extension);

// Flushes standard output and standard error, then runs the program |name|
// with the |count| texts |args| (the program name not among them) by
// platform_run, and waits for it. A command line longer than kMaxCommandLine
// runs nothing. The arguments are handed over as they are. Returns 0 when the
// program ended normally with exit code 0, its exit code or a non-zero value
// telling how it ended otherwise, and -1 when it could not be run at all.
int run_program(const char* name, const char* const* args, int count);

// Runs the program |name| as run_program does, with the same search and the
// same command-line limit, but with its standard output read into |output|
// (platform_run_captured; at most |limit| bytes are kept). Returns the
// status as run_program does, or kRunOutputTooLong when the program wrote
// more than |limit| bytes.
int run_program_captured(const char* name, const char* const* args, int count, size_t limit,
                         std::string* output);

#endif  // TOLVANE_ARCHIVER_ARCHIVER_H_
