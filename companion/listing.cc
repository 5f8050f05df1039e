#include "companion/listing.h"

#include <cctype>
#include <cstring>
#include <string>

#include "companion/size_limit.h"

namespace {

// The fields of a listing line before the name, and their places; a line
// without the version field has one field fewer, each after the mode one
// place to the left.
constexpr int kEntryFields = 8;
constexpr int kModeField = 0;
constexpr int kVersionField = 1;
constexpr int kSizeField = 3;
constexpr int kKindField = 4;
constexpr size_t kKindLength = 2;
// arc's listing: the name, the length, and the date as day, month, year.
constexpr int kArcEntryFields = 5;
constexpr int kArcLengthField = 1;
constexpr int kArcDayField = 2;
constexpr int kArcMonthField = 3;
constexpr int kArcYearField = 4;
constexpr size_t kMonthLength = 3;
// What arc shows for a month out of range.
constexpr char kArcUnknownMonth[] = "???";
// The lines around the members.
constexpr char kZipHeading[] = "Archive:";
constexpr char kZipCountStart[] = "Zip file size: ";
constexpr char kZipCountLabel[] = ", number of entries: ";
constexpr char kZipSummaryWord[] = " file";
constexpr char kArcHeading[] = "Name Length Date";
constexpr char kArcCountLabel[] = "Total";

// Splits off the first |count| fields of |line|, each ended by spaces;
// the name follows the last one after exactly one space. False when the
// line has fewer fields or no name.
bool split_entry(const std::string& line, int count, std::string* fields, std::string* name) {
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos || end == at) return false;
    fields[i] = line.substr(at, end - at);
    at = end + 1;
    if (i + 1 < count) at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) return false;
  }
  if (at >= line.size()) return false;
  *name = line.substr(at);
  return true;
}

// The words of |line| joined by single spaces.
std::string words_of(const std::string& line) {
  std::string joined;
  size_t at = line.find_first_not_of(' ');
  while (at != std::string::npos) {
    size_t end = line.find(' ', at);
    if (!joined.empty()) joined += ' ';
    joined += line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
  }
  return joined;
}

bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// True for unzip's version field: digits, a period, digits.
bool is_version(const std::string& text) {
  size_t period = text.find('.');
  return period != std::string::npos && all_digits(text.substr(0, period)) && all_digits(text.substr(period + 1));
}

// True for a VMS protection as unzip shows it: the letters R, W, E and D of
// each group, the groups separated by commas.
bool is_vms_protection(const std::string& mode) {
  return !mode.empty() && mode.find_first_not_of("RWED,") == std::string::npos;
}

bool is_month(const std::string& month) {
  if (month == kArcUnknownMonth) return true;
  return month.size() == kMonthLength && std::isalpha(static_cast<unsigned char>(month[0])) &&
         std::isalpha(static_cast<unsigned char>(month[1])) && std::isalpha(static_cast<unsigned char>(month[2]));
}

// The count after |label| at the end of |line|, when the rest is digits.
bool count_after(const std::string& line, size_t label_end, unsigned long long* count) {
  std::string digits = line.substr(label_end);
  if (!all_digits(digits) || digits.size() > std::to_string(kExtractedFileMax).size()) return false;
  *count = std::stoull(digits);
  return true;
}

ListingLine read_zip_frame(const std::string& line, unsigned long long* count) {
  if (line.rfind(kZipHeading, 0) == 0) return ListingLine::kFrame;
  size_t label = line.find(kZipCountLabel);
  if (line.rfind(kZipCountStart, 0) == 0 && label != std::string::npos &&
      count_after(line, label + std::strlen(kZipCountLabel), count)) {
    return ListingLine::kCount;
  }
  size_t word = line.find(kZipSummaryWord);
  if (word != std::string::npos && all_digits(line.substr(0, word))) return ListingLine::kFrame;
  return ListingLine::kUnknown;
}

ListingLine read_arc_frame(const std::string& line, unsigned long long* count) {
  std::string words = words_of(line);
  if (words == kArcHeading || words.find_first_not_of("= ") == std::string::npos) return ListingLine::kFrame;
  std::string label = std::string(kArcCountLabel) + " ";
  size_t end = words.find(' ', label.size());
  if (words.rfind(label, 0) == 0 && end != std::string::npos &&
      count_after(words.substr(0, end), label.size(), count) && all_digits(words.substr(end + 1))) {
    return ListingLine::kCount;
  }
  return ListingLine::kUnknown;
}

// The size that the digits |digits| state; one past the limit for any
// size past it, which need not be read exactly.
unsigned long long stated_size(const std::string& digits) {
  if (digits.size() > std::to_string(kExtractedFileMax).size()) return kExtractedFileMax + 1;
  return std::stoull(digits);
}

}  // namespace

bool parse_zip_entry(const std::string& line, ArchiveEntry* entry) {
  std::string fields[kEntryFields];
  std::string name;
  // The version field is missing only after a VMS protection.
  int shift = 0;
  if (!split_entry(line, kEntryFields, fields, &name) || !is_version(fields[kVersionField])) {
    shift = 1;
    if (!split_entry(line, kEntryFields - shift, fields, &name) || !is_vms_protection(fields[kModeField])) return false;
  }
  const std::string& kind = fields[kKindField - shift];
  const std::string& size = fields[kSizeField - shift];
  if (!all_digits(size) || kind.size() != kKindLength || std::strchr("tTbB", kind[0]) == nullptr) {
    return false;
  }
  // A name with a zero byte could not be handed to unzip whole.
  if (name.find('\0') != std::string::npos) return false;
  entry->name = name;
  // "?": no file type recorded, which unzip writes as a regular file; VMS
  // protections belong to files alone.
  const std::string& mode = fields[kModeField];
  entry->regular = mode[0] == '-' || mode[0] == '?' || is_vms_protection(mode);
  entry->encrypted = kind[0] == 'T' || kind[0] == 'B';
  entry->size = stated_size(size);
  return true;
}

bool parse_arc_entry(const std::string& line, ArchiveEntry* entry) {
  std::string fields[kArcEntryFields];
  size_t at = line.find_first_not_of(' ');
  for (int i = 0; i < kArcEntryFields; ++i) {
    if (at == std::string::npos) return false;
    size_t end = line.find(' ', at);
    fields[i] = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
  }
  if (at != std::string::npos || !all_digits(fields[kArcLengthField]) || !all_digits(fields[kArcDayField]) ||
      !is_month(fields[kArcMonthField]) || !all_digits(fields[kArcYearField])) {
    return false;
  }
  // A name with a zero byte could not be handed to arc whole.
  if (fields[0].find('\0') != std::string::npos) return false;
  entry->name = fields[0];
  entry->regular = true;
  entry->encrypted = false;
  entry->size = stated_size(fields[kArcLengthField]);
  return true;
}

ListingLine read_listing_line(const std::string& line, bool arc, ArchiveEntry* entry, unsigned long long* count) {
  if (arc ? parse_arc_entry(line, entry) : parse_zip_entry(line, entry)) return ListingLine::kMember;
  if (line.find_first_not_of(' ') == std::string::npos) return ListingLine::kFrame;
  return arc ? read_arc_frame(line, count) : read_zip_frame(line, count);
}
