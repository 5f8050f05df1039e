// Makes a sample set of files for trying the tool: an old node list, the
// weekly difference files that follow it, and the list that applying them
// must give.
#ifndef TOLVANE_SAMPLE_GENERATE_H_
#define TOLVANE_SAMPLE_GENERATE_H_

#include <cstdint>
#include <string>

// A calendar date (Gregorian).
struct SampleDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// What to generate. The defaults are those of the command line.
struct SampleSettings {
  std::string out_dir;         // the old list and the difference files go here
  std::string expected_dir;    // the expected new list; empty means out_dir/expected
  SampleDate friday{0, 0, 0};  // the date of the newest difference file
  int weeks = 1;               // difference files, 1 to 6
  uint64_t size = 30000;       // approximate size of the old list in bytes
  int churn_min = 1;           // share of the node lines changed each week,
  int churn_max = 5;           //   in per cent, drawn from churn_min..churn_max
  uint64_t seed = 1;           // the same seed gives the same files
  std::string list_stem = "NODELIST";
  std::string diff_stem = "NODEDIFF";
  std::string network = "Sample Network";  // named in the first line
  bool report = false;         // print a line for each file written
};

// The most bytes --size accepts.
constexpr uint64_t kSampleSizeMax = 2000000000;
// The network text is at most this long, so that a first line stays within
// the 131 bytes that the header of a difference file may take.
constexpr size_t kNetworkTextMax = 60;

// Writes, after checking |settings|, the old list (list stem and the day
// number of the Friday |weeks| weeks before |friday|) and one difference file
// per following Friday into out_dir, and the newest list into expected_dir,
// creating the directories when missing. The files are the same for the same
// settings. Returns true on success; on failure returns false with a
// one-line reason in |*error| (files already written stay).
bool generate_sample(const SampleSettings& settings, std::string* error);

#endif  // TOLVANE_SAMPLE_GENERATE_H_
