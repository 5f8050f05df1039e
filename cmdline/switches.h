// The command-line switches: the switch table, splitting an argument into
// name and value, and applying each switch to the process-wide options.
#ifndef TOLVANE_CMDLINE_SWITCHES_H_
#define TOLVANE_CMDLINE_SWITCHES_H_

#include <cstdint>
#include <cstdio>

// The action code of a switch row: the character code of the switch's
// letter. PK and X share one code; kNoSwitch stands for no switch.
enum SwitchCode : int16_t {
  kNoSwitch = -1,
  kArchiveSwitch = 'A',
  kBridgeSwitch = 'B',
  kCleanSwitch = 'C',
  kEditSwitch = 'E',
  kKillSwitch = 'K',
  kNewSwitch = 'N',
  kOldSwitch = 'O',
  kPkSwitch = 'X',
  kZipSwitch = 'Z',
};

// One row of a switch table. The end row has a null name and the code -1.
struct SwitchEntry {
  const char* name;    // the full switch name, upper case, at most 15 characters
  int16_t min_length;  // the fewest characters an abbreviation must have
  int16_t code;        // the action code this row yields
};

// The tool's switches in the order that decides which row wins: ARCHIVE,
// BRIDGE, CLEAN, EDIT, KILL, NEW, OLD, PK and X (PK and X share one code),
// ZIP, then the end row.
extern const SwitchEntry switch_table[];

// Splits |argument| (slash or hyphen, name, optionally "=" and a value),
// upper-cases the name and returns lookup_switch's code for it. Stores in
// |*value| the text after the first "=" (possibly empty), or null when there
// is none; the value points into |argument|. An argument that does not start
// with a slash or a hyphen returns -1 with |*value| set to the whole
// argument. A name longer than every name in |table| returns -1.
// |value| may be null when the caller does not want it.
int16_t parse_switch(const char* argument, const SwitchEntry* table, const char** value);

// Returns the code of the first row of |table| whose name starts with the
// upper-case |name| and whose minimum length |name| reaches, or the end
// row's code (-1) when no row is taken. An empty name is taken only by a
// row whose minimum length is 0; switch_table has none, so "/" or "-"
// alone names no switch.
int16_t lookup_switch(const char* name, const SwitchEntry* table);

// The word that asks for a plan instead of a run (options.plan), taken
// only as spelled here, anywhere among the switches: no shortened or
// mistyped switch turns a run into a plan, and the usage screen stays as
// it is.
inline constexpr char kPlanWord[] = "--plan";

// Parses |argument| against switch_table and applies it to options: flags,
// path values through apply_path_spec, the /PK program names, and /ZIP
// (the archive letter Z, pk_mode, and the companion as the unpacker and
// the packer that /PK does not name, in either order; a value is ignored).
// kPlanWord sets options.plan. Returns
// true when the switch was applied, false for an argument that names no
// switch; the caller then writes the usage screen and ends the run. Never
// ends the process. |argument| must outlive the run: the /PK names may point
// into it.
bool apply_switch(const char* argument);

// Writes the usage screen (cmdline/usage.txt) to |stream| in one write:
// standard error for an argument that names no switch, standard output for
// --help.
void write_usage(std::FILE* stream);

#endif  // TOLVANE_CMDLINE_SWITCHES_H_
