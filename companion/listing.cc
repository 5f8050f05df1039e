#include "companion/listing.h"

#include <cctype>
#include <cstring>
#include <string>

#include "companion/size_limit.h"

namespace {

// The fields of a listing line before the name, and their places.
constexpr int kEntryFields = 8;
constexpr int kModeField = 0;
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

// Splits off the first |kEntryFields| fields of |line|, each ended by spaces;
// the name follows the last one after exactly one space. False when the
// line has fewer fields or no name.
bool split_entry(const std::string& line, std::string* fields, std::string* name) {
  size_t at = 0;
  for (int i = 0; i < kEntryFields; ++i) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos || end == at) return false;
    fields[i] = line.substr(at, end - at);
    at = end + 1;
    if (i + 1 < kEntryFields) at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) return false;
  }
  if (at >= line.size()) return false;
  *name = line.substr(at);
  return true;
}

bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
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
  if (!split_entry(line, fields, &name)) return false;
  const std::string& kind = fields[kKindField];
  if (!all_digits(fields[kSizeField]) || kind.size() != kKindLength || std::strchr("tTbB", kind[0]) == nullptr) {
    return false;
  }
  // A name with a zero byte could not be handed to unzip whole.
  if (name.find('\0') != std::string::npos) return false;
  entry->name = name;
  // "?": no file type recorded, which unzip writes as a regular file.
  entry->regular = fields[kModeField][0] == '-' || fields[kModeField][0] == '?';
  entry->encrypted = kind[0] == 'T' || kind[0] == 'B';
  entry->size = stated_size(fields[kSizeField]);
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
  const std::string& month = fields[kArcMonthField];
  bool is_month = month.size() == kMonthLength && std::isalpha(static_cast<unsigned char>(month[0])) &&
                  std::isalpha(static_cast<unsigned char>(month[1])) && std::isalpha(static_cast<unsigned char>(month[2]));
  if (at != std::string::npos || !all_digits(fields[kArcLengthField]) || !all_digits(fields[kArcDayField]) ||
      !is_month || !all_digits(fields[kArcYearField])) {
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
