// The new list's file: it gets its name only when it is whole, and only one
// run at a time writes in a directory.
//
// The list is written under the unfinished name (STEM.$$$, which no search
// of the tool fits) in the new list's directory and renamed over the new
// list's name once it is closed. A run that ends before that leaves what it
// wrote under the unfinished name, where no later run takes it for a list.
#ifndef TOLVANE_RUN_NEW_LIST_FILE_H_
#define TOLVANE_RUN_NEW_LIST_FILE_H_

#include <cstdint>
#include <cstdio>

// Takes the lock of the new list's directory |new_dir| (empty: the current
// directory) for the rest of the run, and clears the directory of the
// temporaries that stopped runs left there. Returns false when another run
// holds the lock; true when this run holds it now, or when the directory
// cannot be locked at all: the run then goes on, but never removes or
// renames a file it did not create itself.
bool lock_new_list_directory(const char* new_dir);

// True when the new list can take the name |new_list_path|: nothing stands
// there, or something that a rename replaces (a file, a link, a pipe), but
// not a directory.
bool new_list_name_usable(const char* new_list_path);

// Writes into |unfinished_path| (kPathSize bytes) the unfinished name of
// the new list |new_list_path| and creates that file, after removing what an
// earlier run left there; without the lock of the directory, what stands
// there may be another run's and is kept: then one line says so and no
// file is created. The file is created only where nothing stands under its
// name, and never through a link; disk room for |expected_size| bytes (the
// old list's size; 0 for none) is set aside in it where the host can, and
// what is not used is given back when it is finished. Returns the stream,
// owned by the caller, or null when it cannot be created.
FILE* create_unfinished_list(const char* new_list_path, char* unfinished_path, int64_t expected_size);

// How finish_new_list_file ended.
enum class ListFileEnd { kNamed, kNotWritten, kNotNamed };

// Closes |stream|, the whole list written under |unfinished_path|, and
// renames it over |new_list_path|, when the unfinished name still stands
// for the file that create_unfinished_list made. Returns kNamed when the
// list now stands under its name (not yet flushed to disk: the run does
// that before it deletes any input); kNotWritten when closing failed;
// kNotNamed when the name stands for another file (one line says so) or
// the rename failed (the list then stays under its unfinished name).
ListFileEnd finish_new_list_file(FILE* stream, const char* unfinished_path, const char* new_list_path);

#endif  // TOLVANE_RUN_NEW_LIST_FILE_H_
