/*
 * Judges the generator settings before anything is written, checking the options in a fixed order
 * and reporting only the first that fails.
 */
#include "sample/settings.h"

#include <cstdio>

#include "sample/calendar.h"

namespace {

bool is_printable(const std::string& text) {
  for (char c : text) {
    // Where char is signed, bytes above 127 are negative, so they fail the first test.
    if (c < 32 || c > 126) return false;
  }
  return true;
}

bool is_stem(const std::string& stem) {
  // Without '.', '/' or '\\', a stem can neither name another directory nor carry an extension
  // before the ".ddd" one.
  return !stem.empty() && is_printable(stem) && stem.find_first_of("./\\") == std::string::npos;
}

}  // namespace

bool check_sample_settings(const SampleSettings& s, std::string* error) {
  char text[160];
  if (s.out_dir.empty()) {
    *error = "no output directory (--out DIR)";
  } else if (!is_real_date(s.friday)) {
    std::snprintf(text, sizeof text, "--friday %04d-%02d-%02d is no date", s.friday.year,
                  s.friday.month, s.friday.day);
    *error = text;
  } else if (weekday(s.friday) != kFriday) {
    std::snprintf(text, sizeof text, "--friday %04d-%02d-%02d is a %s, not a Friday",
                  s.friday.year, s.friday.month, s.friday.day, kDayNames[weekday(s.friday)]);
    *error = text;
  } else if (s.weeks < 1 || s.weeks > 6) {
    *error = "--weeks must be 1 to 6";
  } else if (s.size < 1 || s.size > kSampleSizeMax) {
    *error = "--size must be 1 to " + std::to_string(kSampleSizeMax);
  } else if (s.churn_min < 0 || s.churn_min > s.churn_max || s.churn_max > 100) {
    *error = "--churn must be MIN-MAX with 0 <= MIN <= MAX <= 100";
  } else if (!is_stem(s.list_stem) || !is_stem(s.diff_stem)) {
    *error = "--list-stem and --diff-stem must be printable names without '.', '/' or '\\'";
  } else if (s.network.size() > kNetworkTextMax || !is_printable(s.network)) {
    *error = "--network must be at most " + std::to_string(kNetworkTextMax) +
             " printable ASCII characters";
  } else {
    return true;
  }
  return false;
}
