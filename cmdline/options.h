// The settings of a run, taken from the command line and only read afterwards.
#ifndef TOLVANE_CMDLINE_OPTIONS_H_
#define TOLVANE_CMDLINE_OPTIONS_H_

#include <cstdint>

#include "dos/path.h"

// Every setting the switches can change. Directory texts hold at most 65
// characters; an empty one stands for the current directory.
struct RunOptions {
  char old_dir[kPathSize];          // directory of the old list
  char new_dir[kPathSize];          // directory of the new list
  char edit_dir[kPathSize];         // directory of the difference files
  char archive_own_dir[kPathSize];  // directory given with an /ARCHIVE value
  // The directory of the output archive: new_dir itself until an /ARCHIVE
  // value names a directory, archive_own_dir from then on. Never owns text.
  char* archive_dir;
  char list_stem[kStemSize];  // stem of the old and the new list, "NODELIST." by default
  char diff_stem[kStemSize];  // stem of the difference files, "NODEDIFF." by default
  int16_t pk_mode;         // 1: use the unpacker and packer named below instead of arc
  int16_t make_archive;    // 1: pack the new list into its archive
  int16_t kill_extracted;  // 1: delete the files the run extracted
  int16_t clean_old;       // 1: delete every consumed old file and its archive
  int16_t bridge;          // 1: carry the chain of difference files across Fridays without one
  int16_t plan;            // 1: only say what a run would find and do; touch nothing
  // The letter that marks a day's archive in place of the first character
  // of its extension: kArchiveLetter ("A"), with /ZIP kZipArchiveLetter.
  char archive_letter;
  // The unpacker's program name, kDefaultUnpacker by default. Points into
  // the /PK argument itself when the whole value names it, or is
  // kCompanionProgram after /ZIP; never owned by options.
  const char* unpacker_name;
  // The packer's program name, kDefaultPacker by default. Points into the
  // /PK argument behind its first comma, or is kCompanionProgram after
  // /ZIP; never owned by options.
  const char* packer_name;
};

// The default program names. A name still pointing at one of them was not
// given with /PK.
inline constexpr char kDefaultUnpacker[] = "PKXARC";
inline constexpr char kDefaultPacker[] = "PKARC";

// The process-wide settings. They hold their defaults before any switch is
// applied, reset_options() or not.
extern RunOptions options;

// Puts every setting of options back to its default: empty directories,
// archive_dir referring to new_dir, the two default stems, all flags 0, the
// archive letter A and the names PKXARC and PKARC.
void reset_options();

#endif  // TOLVANE_CMDLINE_OPTIONS_H_
