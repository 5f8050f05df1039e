// Running the outside archiver programs that pack the new list into its
// archive and extract a missing list or difference file from one. The tool
// fixes only their command lines and reads only their exit status.
#ifndef TOLVANE_ARCHIVER_ARCHIVER_H_
#define TOLVANE_ARCHIVER_ARCHIVER_H_

#include <cstddef>
#include <string>

// Which programs do the work: "arc" both jobs, or with |pk_mode| the packer
// and the unpacker named here. The names are not owned.
struct ArchiverChoice {
  bool pk_mode;
  const char* unpacker_name;
  const char* packer_name;
};

// Packs the file |list_path| into the archive |archive_path| (both DOS
// paths): "arc aw <archive> <list>", or with pk_mode "<packer> oc a
// <archive> <list>", "oc a" being one argument. Returns the status of
// run_program: 0 on success, -1 when the packer could not be run.
int pack_list(const ArchiverChoice& choice, const char* archive_path, const char* list_path);

// Extracts from the archive |archive_path| the file named by |dir| (DOS
// form, possibly empty), |stem| and |extension|, which the unpacker is to
// leave under that composed name: "arc ew <archive> <dir\stem.ext>", or with
// pk_mode "<unpacker> /r <archive> <dir> <stem.ext>", the directory exactly
// as given (an empty one stays an empty argument). When the archive is on
// disk under an all-lower-case name, the wanted file's name (its last
// component) is passed in lower case, as archives made on such hosts hold
// their members. The archive is handed over as the regular file that its
// name stands for; when only something else stands there (a directory, a
// pipe, a device), nothing is run, and when it is a regular file that
// cannot be read, nothing is run and one line names it with the system's
// reason ("tolvane: cannot read NODEDIFF.Z79: Permission denied").
// Returns the status of run_program, or -1 when nothing was run.
int unpack_file(const ArchiverChoice& choice, const char* archive_path, const char* dir, const char* stem,
                const char* extension);

// Extracts the file named by |dir|, |stem| and |extension| from
// |archive_path| as unpack_file does, but only into a name under which
// nothing stands, in any case; otherwise nothing is run. The unpacker
// writes into a temporary folder of the tool's own beside that name (its
// arguments name the folder where they would name the directory), and the
// file is moved to its name only when the unpacker ended with 0 and left
// that one regular file there, flushed to disk and with the permissions of
// a new file, and only while nothing stands under the name; so a run
// stopped at any moment leaves nothing under the name. The command line
// is counted as composed, without the folder. When it fails, only what
// the unpacker wrote into the folder is removed: whatever stands under the
// name (a file delivered meanwhile) stays as it is. With |kept_folder|
// the file is not moved: it stays in the folder, whose DOS path is stored
// there, for the caller to judge, then move with platform_take_from_folder
// and remove with platform_remove_temporary_folder. Returns 0 when a
// regular file now stands under the name (or in the kept folder), a
// non-zero status otherwise.
int extract_file(const ArchiverChoice& choice, const char* archive_path, const char* dir, const char* stem,
                 const char* extension, std::string* kept_folder = nullptr);

// Extracts the file named by |dir|, |stem| and |extension| from
// |archive_path| as unpack_file does, but into the temporary folder
// |folder| (made with platform_create_temporary_folder beside that name),
// whatever stands under the name itself, which is left as it is. The
// command line is counted as composed, without the folder. The caller
// judges what the folder holds, moves it with platform_take_from_folder
// and removes the folder. Returns the unpacker's status as unpack_file does.
int extract_into_folder(const ArchiverChoice& choice, const char* archive_path, const char* dir, const char* stem,
                        const char* extension, const std::string& folder);

// Packs |list_path| into |archive_path| as pack_list does, but whole or not
// at all: the packer works on an archive of that name in a temporary folder
// beside it (a copy of the archive when there is one, so that the packer
// adds to it as before), and the result replaces the archive only when the
// packer ended with 0 and left that one regular file, flushed to disk and
// with the permissions of a new file. A failed pack leaves the archive as
// it was and writes one line that says why (report_error). Returns 0 when
// the archive was made, else a non-zero status.
//
// When the packer failed and the list's size does not fit beside the
// archive, the line ends with the system's reason, as in "NODELIST.A72 not
// made: arc ended with exit code 1: No space left on device".
int make_archive_file(const ArchiverChoice& choice, const char* archive_path, const char* list_path);

// Tries to write |room| bytes into a hidden file beside |path|, which is
// then removed. Returns an empty text when they fit, else the system's
// reason why not.
std::string room_problem(const char* path, unsigned long long room);

// One argument of a program: a plain word, a DOS path, which the program
// receives in the host's form, or the DOS path of a file to be read, which
// it receives as the regular file that the name stands for.
enum class ArgumentKind { kWord, kDosPath, kDosInput };
struct ProgramArgument {
  const char* text;
  ArgumentKind kind;
};

// Flushes standard output and standard error, then runs the program |name|
// with the |count| arguments |args| (the program name not among them) and
// waits for it. The command line is counted in the DOS form: one space, then
// the arguments joined by single spaces; one longer than kCommandLineMax
// runs nothing. Returns 0 when the program ended normally with exit code 0,
// its exit code or a non-zero value telling how it ended otherwise, and -1
// when it could not be run at all; then one line on standard error
// (report_error) names the program and says why: "cannot run arc: not found
// in the current directory or along PATH".
int run_program(const char* name, const ProgramArgument* args, int count);

#endif  // TOLVANE_ARCHIVER_ARCHIVER_H_
