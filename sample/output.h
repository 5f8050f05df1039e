// The files of a sample set: their names, their directories and their bytes
// as published.
#ifndef TOLVANE_SAMPLE_OUTPUT_H_
#define TOLVANE_SAMPLE_OUTPUT_H_

#include <string>
#include <vector>

#include "sample/generate.h"
#include "sample/week_list.h"
#include "sample/weekly_edit.h"

// Returns DIR/STEM.ddd for |dir| and |stem|, ddd the day of the year of the
// real date |date| in three digits.
std::string sample_file_path(const std::string& dir, const std::string& stem, const SampleDate& date);

// Creates the directory |path| and any missing parents. Returns true when it
// exists afterwards; otherwise false with a one-line reason in |*error|.
bool make_directory(const std::string& path, std::string* error);

// Writes |list| to |path| as published: its first line, its body, then one
// byte 26; prints a line saying so when the settings of |g| ask for a report.
// Returns true on success; otherwise false with a one-line reason in |*error|.
bool write_list(const Generator& g, const std::string& path, const WeekList& list, std::string* error);

// Writes to |path| the difference file from the list whose first line is
// |old_first_line| to |next|: that header, the new first line in place of the
// old, then |commands| over the body, a count longer than one command line
// takes split over several; no byte 26 at the end. Reports and fails as
// write_list does.
bool write_diff(const Generator& g, const std::string& path, const std::string& old_first_line,
                const WeekList& next, const std::vector<EditCommand>& commands, std::string* error);

#endif  // TOLVANE_SAMPLE_OUTPUT_H_
