#include "companion/companion.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diag/report.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "platform/platform.h"

namespace {

constexpr size_t kHeadLength = 4;
constexpr unsigned char kArcMark = 26;
constexpr const char kUnzip[] = "unzip";
constexpr const char kArc[] = "arc";
constexpr const char kProgramName[] = "tolvane-archiver";
// The variables through which unzip and zipinfo take options that change
// what they write; the programs are run without them.
constexpr const char* kOptionVariables[] = {"UNZIP", "UNZIPOPT", "ZIPINFO", "ZIPINFOOPT"};
constexpr int kOptionVariableCount = sizeof kOptionVariables / sizeof kOptionVariables[0];
// arc's print mode ends each member with a form feed.
constexpr const char kArcPrintEnd[] = "\f";
constexpr size_t kTrailerRoom = sizeof kArcPrintEnd;
// A member flows through one buffer of this size.
constexpr size_t kCopyBufferSize = 64 * 1024;
constexpr int kMebibyteShift = 20;
constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kDelete = 127;
// A ZIP archive stores a name's length in 16 bits; a listing line holds
// that and the fields before it.
constexpr size_t kZipNameMax = 0xffff;
constexpr size_t kListingFieldsRoom = 256;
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

constexpr const char kUsageText[] =
    "usage: tolvane-archiver /r ARCHIVE DIR NAME\n"
    "       tolvane-archiver \"oc a\" ARCHIVE LIST\n"
    "\n"
    "Extracts the file NAME from ARCHIVE into the directory DIR (empty: the\n"
    "current one), or packs the file LIST into the ARC archive ARCHIVE. A ZIP\n"
    "archive is read with unzip, an ARC archive with arc. When ARCHIVE is\n"
    "missing, the same name with Z as the first character of its extension is\n"
    "used (NODEDIFF.Z79 for NODEDIFF.A79). It is the unpacker and packer of\n"
    "tolvane's /PK switch:\n"
    "\n"
    "    tolvane /PK=tolvane-archiver,tolvane-archiver ...\n";

// Networks publish their ZIP archives with "Z" in place of the "A".
constexpr char kZipArchiveLetter = 'Z';

bool equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void report(const std::string& why) {
  report_error("%s", why.c_str());
}

// True when |name| is a DOS file name: splitting it into stem and extension
// and joining them again gives it back unchanged.
bool is_dos_file_name(const char* name) {
  char stem[kStemMax + 1];
  char ext[kExtensionMax + 1];
  split_path(name, nullptr, nullptr, stem, ext);
  char joined[kPathSize];
  return compose_path(joined, nullptr, nullptr, stem, ext) && equal(joined, name);
}

// True for a byte below 32 or DEL, which no DOS name holds and which would
// break a message into lines or reach the terminal.
bool is_control(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte < kFirstPrintable || byte == kDelete;
}

bool has_control_character(const char* text) {
  for (; *text != '\0'; ++text) {
    if (is_control(*text)) return true;
  }
  return false;
}

std::string name_problem(const char* name) {
  if (name[0] == '\0') return "no file name to extract";
  if (std::strpbrk(name, "\\/:?*") != nullptr || std::strstr(name, "..") != nullptr) {
    return std::string("not a bare file name: ") + name;
  }
  if (!is_dos_file_name(name)) return std::string("not a DOS file name (8 and 3 characters): ") + name;
  return std::string();
}

// Composes DIR\NAME into |target| (kPathSize bytes). False when it does not fit.
bool compose_target(const CompanionRequest& request, char* target) {
  return compose_path(target, nullptr, request.dir, request.name, nullptr);
}

bool fits_dos_path(const char* path) {
  char copy[kPathSize];
  return compose_path(copy, nullptr, nullptr, path, nullptr);
}

std::string status_text(int status) { return std::to_string(status); }

// Why a program did not succeed, by the status platform_run gives.
std::string run_failure(const char* program, int status) {
  if (status == -1) return std::string("cannot run ") + program;
  return std::string(program) + " ended with status " + status_text(status);
}

// "MEMBER in ARCHIVE" for a message, the member's control characters
// (which an archive may hold in a name) shown as "?" so that the message
// stays one line and sends nothing to the terminal.
std::string member_in(const std::string& member, const char* archive) {
  std::string shown = member;
  std::replace_if(shown.begin(), shown.end(), is_control, '?');
  return shown + " in " + archive;
}

// The size limit as a sysop reads it.
std::string limit_text() { return std::to_string(kExtractedFileMax >> kMebibyteShift) + " MiB"; }

// A path as a program is to get it: the host form, and not
// taken for an option when it starts with "-".
std::string host_argument(const char* dos_path) {
  char host[kHostPathSize];
  platform_host_path(dos_path, host);
  return host[0] == '-' ? std::string("./") + host : std::string(host);
}

// Starts |program| with the |count| texts |args| apart from the tool (see
// platform_start_reading), without the settings through which unzip and
// zipinfo take options from the environment. Null, with |why| set, when it
// cannot be run.
PlatformChild* start(const char* program, const char* const* args, int count, std::string* why) {
  PlatformChild* child = platform_start_reading(program, args, count, kOptionVariables, kOptionVariableCount);
  if (child == nullptr) *why = std::string("cannot run ") + program + " (looked for along PATH): " + platform_error_text();
  return child;
}

// Reads the listing of |archive| (with arc's when |arc|, else unzip's) and
// judges the member |name|. Returns the chosen member's full name in
// |member|, and an empty text, or why none can be taken.
std::string choose_member(bool arc, const std::string& archive_arg, const char* archive, const char* name,
                          std::string* member) {
  const char* zip_args[] = {"-Z", "-s", archive_arg.c_str()};
  const char* arc_args[] = {"l", archive_arg.c_str()};
  const char* program = arc ? kArc : kUnzip;
  std::string why;
  PlatformChild* child = arc ? start(kArc, arc_args, 2, &why) : start(kUnzip, zip_args, 3, &why);
  if (child == nullptr) return why;
  MemberChoice choice = start_member_choice(name, arc);
  char buffer[kCopyBufferSize];
  long got;
  while ((got = platform_read_child(child, buffer, sizeof buffer)) > 0) {
    feed_listing(&choice, buffer, static_cast<size_t>(got));
  }
  end_listing(&choice);
  int status = platform_finish_reading(child);
  if (got < 0) return std::string("cannot read the listing of ") + archive + ": " + platform_error_text();
  if (status != 0) return run_failure(program, status) + " listing " + archive;
  why = member_choice_problem(choice, archive);
  if (why.empty()) *member = choice.first.name;
  return why;
}

// Copies what |child| writes into |out| through one fixed buffer. The last
// |trailer_length| bytes are not the member's: they must equal |trailer|
// and are not written. Sets |complete| once the output ended. Returns an
// empty text when all came as expected, else why not (and then |child| may
// still be running).
std::string copy_member(PlatformChild* child, std::FILE* out, const char* trailer, size_t trailer_length,
                        const char* what, bool* complete) {
  char buffer[kCopyBufferSize + kTrailerRoom];
  size_t held = 0;  // bytes at the start of |buffer| not yet written
  unsigned long long written = 0;
  while (true) {
    long got = platform_read_child(child, buffer + held, kCopyBufferSize);
    if (got < 0) return std::string("cannot read ") + what + ": " + platform_error_text();
    if (got == 0) break;
    held += static_cast<size_t>(got);
    size_t ready = held - std::min(held, trailer_length);
    written += ready;
    if (written > kExtractedFileMax) return std::string(what) + " holds more than " + limit_text();
    if (std::fwrite(buffer, 1, ready, out) != ready) return std::string("cannot write: ") + platform_error_text();
    std::memmove(buffer, buffer + ready, held - ready);
    held -= ready;
  }
  *complete = true;
  if (held != trailer_length || std::memcmp(buffer, trailer, trailer_length) != 0) {
    return std::string(what) + " did not end as the archiver ends it";
  }
  return std::string();
}

// Runs |program| with |args|, which writes the member alone to its standard
// output, and leaves its bytes under |target| only when all came, within the
// size limit, and the program ended with status 0. |trailer| is what the
// program writes after the member. Returns an empty text on success, else
// why not; nothing is left behind then.
std::string extract_member(const char* program, const char* const* args, int count, const char* trailer,
                           const char* target, const char* what) {
  std::string temporary;
  std::FILE* out = platform_create_temporary(target, &temporary);
  if (out == nullptr) return std::string("cannot write ") + target + ": " + platform_error_text();
  std::string why;
  PlatformChild* child = start(program, args, count, &why);
  if (child != nullptr) {
    bool complete = false;
    why = copy_member(child, out, trailer, std::strlen(trailer), what, &complete);
    int status = platform_finish_reading(child);
    // A program that ended by itself and failed says more than its output.
    if (complete && status != 0) why = run_failure(program, status) + " extracting " + what;
  }
  if (std::fclose(out) != 0 && why.empty()) why = std::string("cannot write ") + target + ": " + platform_error_text();
  if (!why.empty()) {
    platform_discard_file(temporary);
    return why;
  }
  if (!platform_install_file(temporary, target)) return std::string("cannot write ") + target + ": " + platform_error_text();
  return std::string();
}

// Extracts the member of the ZIP archive |archive| whose bare name is
// |name| into |target|: unzip lists the members, one is chosen and checked,
// and unzip writes it to a pipe. Returns an empty text on success, else why
// not.
std::string extract_zip(const char* archive, const char* name, const char* target) {
  std::string archive_arg = host_argument(archive);
  std::string member;
  std::string why = choose_member(false, archive_arg, archive, name, &member);
  if (!why.empty()) return why;
  std::string pattern = zip_member_pattern(member);
  const char* args[] = {"-p", archive_arg.c_str(), pattern.c_str()};
  return extract_member(kUnzip, args, 3, "", target, member_in(member, archive).c_str());
}

// Extracts the member of the ARC archive |archive| whose name is |name|
// ignoring case into |target|: arc lists the members, one is chosen and
// asked for under its own spelling (arc matches names exactly), and arc's
// print mode writes it, ending it with a form feed. Returns an empty text
// on success, else why not.
std::string extract_arc(const char* archive, const char* name, const char* target) {
  std::string archive_arg = host_argument(archive);
  std::string member;
  std::string why = choose_member(true, archive_arg, archive, name, &member);
  if (!why.empty()) return why;
  const char* args[] = {"p", archive_arg.c_str(), member.c_str()};
  return extract_member(kArc, args, 3, kArcPrintEnd, target, member_in(member, archive).c_str());
}

// Reads up to kHeadLength bytes of |archive| and judges them.
ArchiveKind kind_of(const char* archive) {
  std::FILE* in = platform_open(archive, "rb");
  if (in == nullptr) return ArchiveKind::kUnknown;
  unsigned char head[kHeadLength];
  size_t got = std::fread(head, 1, sizeof head, in);
  std::fclose(in);
  return sniff_archive(head, got);
}

bool is_there(const char* path) {
  char name[kFileNameSize];
  return platform_find_first(path, name);
}

int extract(const CompanionRequest& request) {
  char archive[kPathSize];
  if (!find_companion_archive(request.archive, archive)) {
    report(std::string("no archive ") + request.archive + " (nor with Z in its extension)");
    return kCompanionFailed;
  }
  char target[kPathSize];
  compose_target(request, target);
  std::string failure;
  switch (kind_of(archive)) {
    case ArchiveKind::kZip:
      failure = extract_zip(archive, request.name, target);
      break;
    case ArchiveKind::kEmptyZip:
      failure = std::string(request.name) + " is not in " + archive + " (an empty ZIP archive)";
      break;
    case ArchiveKind::kArc:
      failure = extract_arc(archive, request.name, target);
      break;
    case ArchiveKind::kUnknown:
      failure = std::string(archive) + " is neither a ZIP nor an ARC archive";
      break;
  }
  if (failure.empty() && !is_there(target)) failure = std::string(target) + " is not there after extracting";
  if (failure.empty()) return kCompanionDone;
  report(failure);
  return kCompanionFailed;
}

// Packs LIST into ARCHIVE with "arc aw", found along PATH only; what arc
// prints is passed on to standard output.
int pack(const CompanionRequest& request) {
  std::string archive_arg = host_argument(request.archive);
  std::string list_arg = host_argument(request.list);
  const char* args[] = {"aw", archive_arg.c_str(), list_arg.c_str()};
  std::string why;
  PlatformChild* child = start(kArc, args, 3, &why);
  if (child == nullptr) {
    report(why);
    return kCompanionFailed;
  }
  char buffer[kCopyBufferSize];
  long got;
  while ((got = platform_read_child(child, buffer, sizeof buffer)) > 0) {
    std::fwrite(buffer, 1, static_cast<size_t>(got), stdout);
  }
  std::fflush(stdout);
  int status = platform_finish_reading(child);
  if (status != 0) {
    report(run_failure(kArc, status) + " packing " + request.list + " into " + request.archive);
    return kCompanionFailed;
  }
  if (!is_there(request.archive)) {
    report(std::string(request.archive) + " is not there after packing");
    return kCompanionFailed;
  }
  return kCompanionDone;
}

}  // namespace

CompanionRequest parse_companion_arguments(int count, const char* const* args) {
  CompanionRequest request = {CompanionJob::kWrongArguments, "", "", "", ""};
  if (count == 1 && (equal(args[0], "-h") || equal(args[0], "--help"))) {
    request.job = CompanionJob::kHelp;
  } else if (count == 1 && equal(args[0], "--version")) {
    request.job = CompanionJob::kVersion;
  } else if (count == 4 && equal(args[0], "/r")) {
    request = {CompanionJob::kExtract, args[1], args[2], args[3], ""};
  } else if (count == 3 && equal(args[0], "/r")) {
    request = {CompanionJob::kExtract, args[1], "", args[2], ""};
  } else if (count == 3 && equal(args[0], "oc a")) {
    request = {CompanionJob::kPack, args[1], "", "", args[2]};
  } else if (count == 4 && equal(args[0], "oc") && equal(args[1], "a")) {
    request = {CompanionJob::kPack, args[2], "", "", args[3]};
  }
  return request;
}

std::string companion_request_problem(const CompanionRequest& request) {
  for (const char* value : {request.archive, request.dir, request.name, request.list}) {
    if (has_control_character(value)) return "a control character in an argument";
  }
  if (request.archive[0] == '\0') return "no archive named";
  if (!fits_dos_path(request.archive)) return std::string("archive path longer than 64 characters: ") + request.archive;
  if (request.job == CompanionJob::kPack) {
    return request.list[0] == '\0' ? std::string("no file to pack") : std::string();
  }
  std::string problem = name_problem(request.name);
  if (!problem.empty()) return problem;
  char target[kPathSize];
  if (!compose_target(request, target)) {
    return std::string("path longer than 64 characters: ") + request.dir + "\\" + request.name;
  }
  return std::string();
}

ArchiveKind sniff_archive(const unsigned char* head, size_t length) {
  if (length >= kHeadLength && std::memcmp(head, "PK\3\4", kHeadLength) == 0) return ArchiveKind::kZip;
  if (length >= kHeadLength && std::memcmp(head, "PK\5\6", kHeadLength) == 0) return ArchiveKind::kEmptyZip;
  if (length >= 1 && head[0] == kArcMark) return ArchiveKind::kArc;
  return ArchiveKind::kUnknown;
}

bool find_companion_archive(const char* archive, char* found) {
  if (!compose_path(found, nullptr, nullptr, archive, nullptr)) return false;
  char name[kFileNameSize];
  if (!platform_find_first(found, name)) {
    const char* period = std::strrchr(last_component(found), '.');
    if (period == nullptr || std::strlen(period + 1) != kExtensionMax) return false;
    to_archive_name(found, kZipArchiveLetter);
    if (!platform_find_first(found, name)) return false;
  }
  // The name on disk, so that a file of the same name in another case (a
  // pipe, a directory) is never taken for it.
  char* last = last_component(found);
  if (std::strlen(last) == std::strlen(name)) std::memcpy(last, name, std::strlen(name));
  return true;
}

namespace {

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

// Takes one whole listing line into |choice|.
void take_line(MemberChoice* choice, const std::string& line) {
  ArchiveEntry entry;
  if (!(choice->arc ? parse_arc_entry(line, &entry) : parse_zip_entry(line, &entry))) return;
  if (!equal_ignoring_case(last_component(entry.name.c_str()), choice->wanted.c_str())) return;
  if (choice->matches++ == 0) choice->first = entry;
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

MemberChoice start_member_choice(const char* name, bool arc) {
  MemberChoice choice;
  choice.arc = arc;
  choice.wanted = name;
  choice.matches = 0;
  choice.first = ArchiveEntry{std::string(), false, false, 0};
  choice.overlong = false;
  return choice;
}

void feed_listing(MemberChoice* choice, const char* bytes, size_t length) {
  const char* end = bytes + length;
  while (bytes < end) {
    const char* line_end = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<size_t>(end - bytes)));
    const char* stop = line_end != nullptr ? line_end : end;
    if (!choice->overlong) choice->partial.append(bytes, stop);
    if (choice->partial.size() > kZipNameMax + kListingFieldsRoom) {
      choice->overlong = true;
      choice->partial.clear();
    }
    if (line_end == nullptr) return;
    if (!choice->partial.empty() && choice->partial.back() == '\r') choice->partial.pop_back();
    if (!choice->overlong) take_line(choice, choice->partial);
    choice->partial.clear();
    bytes = line_end + 1;
  }
}

void end_listing(MemberChoice* choice) {
  if (!choice->partial.empty()) feed_listing(choice, "\n", 1);
}

std::string member_choice_problem(const MemberChoice& choice, const char* archive) {
  const std::string& wanted = choice.wanted;
  if (choice.overlong) return std::string("the listing of ") + archive + " has a line longer than a member's";
  if (choice.matches == 0) return wanted + " is not in " + archive;
  if (choice.matches > 1) {
    return std::string(archive) + " holds " + wanted + " more than once (ignoring case, in any folder)";
  }
  const ArchiveEntry& entry = choice.first;
  if (!entry.regular) return member_in(entry.name, archive) + " is not a regular file";
  if (entry.encrypted) return member_in(entry.name, archive) + " is encrypted";
  if (entry.size > kExtractedFileMax) return member_in(entry.name, archive) + " holds more than " + limit_text();
  return std::string();
}

std::string zip_member_pattern(const std::string& member) {
  std::string pattern;
  for (size_t i = 0; i < member.size(); ++i) {
    char c = member[i];
    if ((c != '\0' && std::strchr("*?[]\\", c) != nullptr) || (i == 0 && c == '-')) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

int run_companion_job(const CompanionRequest& request) {
  return request.job == CompanionJob::kPack ? pack(request) : extract(request);
}

int companion_main(int count, const char* const* args) {
  set_program_name(kProgramName);
  CompanionRequest request = parse_companion_arguments(count, args);
  if (request.job == CompanionJob::kHelp) {
    std::fputs(kUsageText, stdout);
    return kCompanionDone;
  }
  if (request.job == CompanionJob::kVersion) {
    write_version(stdout, kProgramName);
    return kCompanionDone;
  }
  if (request.job == CompanionJob::kWrongArguments) {
    std::fputs(kUsageText, error_stream());
    return kCompanionBadUsage;
  }
  std::string problem = companion_request_problem(request);
  if (!problem.empty()) {
    report(problem);
    return kCompanionBadUsage;
  }
  return run_companion_job(request);
}
