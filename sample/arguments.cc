/*
 * Reads the sample generator's command line as pairs of an option name and its value. Each name
 * must be in the known list, and take_value stores the value by name after checking only its form.
 * The loop also notes whether --out and --friday were seen. Numbers are plain decimal digits with
 * an upper bound, so no sign or exponent passes.
 */
#include "sample/arguments.h"

#include <cstdint>
#include <string_view>

const char kSampleUsage[] =
    "usage: tolvane-sample --out DIR --friday YYYY-MM-DD [--weeks N] [--size BYTES]\n"
    "                      [--churn MIN-MAX] [--seed N] [--list-stem NAME] [--diff-stem NAME]\n"
    "                      [--expected DIR] [--network TEXT]\n";

namespace {

// These are the names is_option accepts; take_value needs a branch for each, or the value is
// accepted and dropped.
const char* const kOptionNames[] = {"--out",       "--friday",    "--weeks",    "--size",
                                    "--churn",     "--seed",      "--list-stem", "--diff-stem",
                                    "--expected",  "--network"};

bool is_option(std::string_view name) {
  for (const char* option : kOptionNames) {
    if (name == option) return true;
  }
  return false;
}

// Reads |text| as decimal digits and nothing else. Returns false when it is
// empty, holds another byte, or is greater than |max|.
bool read_number(std::string_view text, uint64_t max, uint64_t* value) {
  if (text.empty()) return false;
  uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Refuses before number * 10 + digit could pass |max|, which also keeps the sum from wrapping
    // at UINT64_MAX; with max 1000000, number 100000 and digit 1, 100000 > 99999, so 1000001 is
    // refused.
    if (number > (max - digit) / 10) return false;
    number = number * 10 + digit;
  }
  *value = number;
  return true;
}

bool read_int(std::string_view text, int* value) {
  uint64_t number = 0;
  // The bound of 1000000 keeps the cast to int exact; as no sign is read, a value from here is
  // never negative.
  if (!read_number(text, 1000000, &number)) return false;
  *value = static_cast<int>(number);
  return true;
}

// YYYY-MM-DD, exactly four, two and two digits.
bool read_date(std::string_view text, SampleDate* date) {
  // Only the length and the two dashes are checked here; read_int refuses any other byte, so
  // "2026/12/11" and "2026-1a-11" fail, while "2026-13-01" passes and is left for generate_sample
  // to judge.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  return read_int(text.substr(0, 4), &date->year) && read_int(text.substr(5, 2), &date->month) &&
         read_int(text.substr(8, 2), &date->day);
}

// MIN-MAX, two numbers.
bool read_churn(std::string_view text, int* min, int* max) {
  // Splits at the first dash, so "1-2-3" leaves "2-3" as the maximum, which read_int refuses;
  // "5-1" passes, its order judged later.
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return false;
  return read_int(text.substr(0, dash), min) && read_int(text.substr(dash + 1), max);
}

// Stores |value| of the option |name|. Returns false when the value is not
// of the option's form.
bool take_value(std::string_view name, std::string_view value, SampleSettings* s, std::string* error) {
  bool good = true;
  if (name == "--out") {
    s->out_dir = std::string(value);
  } else if (name == "--expected") {
    s->expected_dir = std::string(value);
  } else if (name == "--list-stem") {
    s->list_stem = std::string(value);
  } else if (name == "--diff-stem") {
    s->diff_stem = std::string(value);
  } else if (name == "--network") {
    s->network = std::string(value);
  } else if (name == "--friday") {
    good = read_date(value, &s->friday);
  } else if (name == "--weeks") {
    good = read_int(value, &s->weeks);
  } else if (name == "--size") {
    good = read_number(value, UINT64_MAX, &s->size);
  } else if (name == "--seed") {
    good = read_number(value, UINT64_MAX, &s->seed);
  } else if (name == "--churn") {
    good = read_churn(value, &s->churn_min, &s->churn_max);
  }
  if (!good) {
    const char* form = name == "--friday" ? "YYYY-MM-DD" : name == "--churn" ? "MIN-MAX" : "a number";
    *error = std::string(name) + " " + std::string(value) + ": the value must be " + form;
  }
  return good;
}

}  // namespace

bool parse_sample_arguments(int argc, const char* const* argv, SampleSettings* settings,
                            std::string* error) {
  bool have_out = false;
  bool have_friday = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (!is_option(name)) {
      *error = "unknown option " + std::string(name);
      return false;
    }
    if (i + 1 >= argc) {
      *error = std::string(name) + " needs a value";
      return false;
    }
    // The pre-increment consumes the value, so whatever follows a name is taken as its value, even
    // text that begins with "--".
    if (!take_value(name, argv[++i], settings, error)) return false;
    have_out = have_out || name == "--out";
    have_friday = have_friday || name == "--friday";
  }
  // With both missing, the message names --out.
  if (!have_out || !have_friday) {
    *error = have_out ? "--friday YYYY-MM-DD is required" : "--out DIR is required";
    return false;
  }
  return true;
}
