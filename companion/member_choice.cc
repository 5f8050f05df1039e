/*
 * Decides which archive member an extraction takes by reading an archiver's listing, which may
 * arrive in pieces of any size. feed_listing joins the pieces into whole lines in the choice's
 * partial buffer, drops a trailing CR and hands each line to take_line. take_line sorts the line
 * with read_listing_line, tallies members, records the count line and the first unknown line, and
 * notes the members whose last path component equals the wanted name ignoring case. The calls go
 * start_member_choice, then any number of feed_listing, then end_listing, then
 * member_choice_problem.
 */
#include "companion/member_choice.h"

#include <cstring>
#include <string>

#include "companion/messages.h"
#include "companion/size_limit.h"
#include "dos/path.h"

namespace {

// A ZIP archive stores a name's length in 16 bits; a listing line holds
// that and the fields before it.
constexpr size_t kZipNameMax = 0xffff;
// The longest line kept is 0xffff + 256 = 65791 bytes; a member with a 70000-character name goes
// past it and sets overlong.
constexpr size_t kListingFieldsRoom = 256;

// The most of an unknown line that a message shows.
constexpr size_t kShownLineMax = 60;

// Takes one whole listing line into |choice|.
void take_line(MemberChoice* choice, const std::string& line) {
  // Filled only on a member line, and read only then.
  ArchiveEntry entry;
  unsigned long long count = 0;
  // Only a member line falls through to the name test below the switch; every other kind returns
  // here.
  switch (read_listing_line(line, choice->arc, &entry, &count)) {
    case ListingLine::kMember:
      ++choice->members;
      break;
    case ListingLine::kCount:
      choice->counted = true;
      choice->count = count;
      return;
    case ListingLine::kFrame:
      return;
    case ListingLine::kUnknown:
      // Only the first unknown line is kept, cut to 60 bytes for the message.
      if (!choice->any_unknown) choice->unknown = line.substr(0, kShownLineMax);
      choice->any_unknown = true;
      return;
  }
  // The folders a member is stored under are ignored, so "week/79/NodeDiff.079" fits
  // "NODEDIFF.079".
  if (!equal_ignoring_case(last_component(entry.name.c_str()), choice->wanted.c_str())) return;
  // The first fit is stored and later ones are only counted, so a second fit can be refused.
  if (choice->matches++ == 0) choice->first = entry;
}

// Why the listing cannot be read whole, or "".
std::string listing_problem(const MemberChoice& choice, const char* archive) {
  // The first of these checks that holds gives the reason. An overlong line comes first because
  // dropped lines make every later tally unreliable.
  std::string listing = std::string("the listing of ") + archive;
  if (choice.overlong) return listing + " has a line longer than a member's";
  if (choice.any_unknown) return listing + " has a line of no known form: " + shown_text(choice.unknown);
  if (!choice.counted) return listing + " does not say how many members it holds";
  // "number of entries: 2" with one member line gives "says 2 members but shows 1".
  if (choice.count != choice.members) {
    return listing + " says " + std::to_string(choice.count) + " members but shows " +
           std::to_string(choice.members);
  }
  return std::string();
}

}  // namespace

// Every counter and flag is set here; partial and unknown start empty.
MemberChoice start_member_choice(const char* name, bool arc) {
  MemberChoice choice;
  choice.arc = arc;
  choice.wanted = name;
  choice.matches = 0;
  choice.first = ArchiveEntry{std::string(), false, false, 0};
  choice.members = 0;
  choice.counted = false;
  choice.count = 0;
  choice.any_unknown = false;
  choice.overlong = false;
  return choice;
}

void feed_listing(MemberChoice* choice, const char* bytes, size_t length) {
  const char* end = bytes + length;
  while (bytes < end) {
    const char* line_end = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<size_t>(end - bytes)));
    const char* stop = line_end != nullptr ? line_end : end;
    // Once a line is overlong, nothing more is kept: overlong stays set, so no later line is taken
    // either.
    if (!choice->overlong) choice->partial.append(bytes, stop);
    if (choice->partial.size() > kZipNameMax + kListingFieldsRoom) {
      choice->overlong = true;
      choice->partial.clear();
    }
    // Bytes without a line end stay in partial until a later call or end_listing completes them.
    if (line_end == nullptr) return;
    // Dropping the CR makes CRLF listings read like LF ones.
    if (!choice->partial.empty() && choice->partial.back() == '\r') choice->partial.pop_back();
    if (!choice->overlong) take_line(choice, choice->partial);
    choice->partial.clear();
    bytes = line_end + 1;
  }
}

void end_listing(MemberChoice* choice) {
  // A last line without a line end is finished by feeding one newline; an empty partial means
  // nothing is pending.
  if (!choice->partial.empty()) feed_listing(choice, "\n", 1);
}

// Listing problems come first, then the number of fits, then the fit's kind, encryption and size.
// A size of exactly kExtractedFileMax passes, and kExtractedFileMax + 1 is refused.
std::string member_choice_problem(const MemberChoice& choice, const char* archive) {
  const std::string& wanted = choice.wanted;
  std::string problem = listing_problem(choice, archive);
  if (!problem.empty()) return problem;
  if (choice.matches == 0) return wanted + " is not in " + archive;
  if (choice.matches > 1) {
    return std::string(archive) + " holds " + wanted + " more than once (ignoring case, in any folder)";
  }
  const ArchiveEntry& entry = choice.first;
  if (!entry.regular) return member_in(entry.name, archive) + " is not a regular file";
  if (entry.encrypted) return member_in(entry.name, archive) + " is encrypted";
  if (entry.size > kExtractedFileMax) return member_in(entry.name, archive) + " holds more than " + size_limit_text();
  return std::string();
}

std::string zip_member_pattern(const std::string& member) {
  std::string pattern;
  for (size_t i = 0; i < member.size(); ++i) {
    char c = member[i];
    // NUL is excluded because strchr would find the terminator for it. For example, "-d" becomes
    // "\-d" and "a*b" becomes "a\*b".
    if ((c != '\0' && std::strchr("*?[]\\", c) != nullptr) || (i == 0 && c == '-')) pattern += '\\';
    pattern += c;
  }
  return pattern;
}
