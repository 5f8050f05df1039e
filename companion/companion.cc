#include "companion/companion.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/archiver.h"
#include "cmdline/options.h"
#include "cmdline/paths.h"
#include "platform/platform.h"

namespace {

constexpr size_t kPathRoom = 65;     // a DOS path of at most 64 characters
constexpr size_t kFoundNameRoom = 13;
constexpr size_t kHeadLength = 4;
constexpr unsigned char kArcMark = 26;
constexpr const char kUnzip[] = "unzip";
constexpr const char kMessageLead[] = "tolvane-archiver: ";

constexpr const char kUsage[] =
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

bool equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void report(const std::string& why) {
  std::fprintf(stderr, "%s%s\n", kMessageLead, why.c_str());
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The position in |path| where its last component starts: behind the last
// "\" or "/", or behind a drive.
size_t last_component_start(const std::string& path) {
  size_t start = (path.size() >= 2 && path[1] == ':') ? 2 : 0;
  size_t separator = path.find_last_of("\\/");
  return (separator == std::string::npos || separator < start) ? start : separator + 1;
}

// True when |name| is a DOS file name: splitting it into stem and extension
// and joining them again gives it back unchanged.
bool is_dos_file_name(const char* name) {
  char stem[9];
  char ext[4];
  split_path(name, nullptr, nullptr, stem, ext);
  char joined[kPathRoom];
  return compose_path(joined, nullptr, nullptr, stem, ext) && equal(joined, name);
}

std::string name_problem(const char* name) {
  if (name[0] == '\0') return "no file name to extract";
  if (std::strpbrk(name, "\\/:?*") != nullptr || std::strstr(name, "..") != nullptr) {
    return std::string("not a bare file name: ") + name;
  }
  if (!is_dos_file_name(name)) return std::string("not a DOS file name (8 and 3 characters): ") + name;
  return std::string();
}

// Composes DIR\NAME into |target| (kPathRoom bytes). False when it does not fit.
bool compose_target(const CompanionRequest& request, char* target) {
  return compose_path(target, nullptr, request.dir, request.name, nullptr);
}

bool fits_dos_path(const char* path) {
  char copy[kPathRoom];
  return compose_path(copy, nullptr, nullptr, path, nullptr);
}

std::string status_text(int status) { return std::to_string(status); }

// Why a program run by run_program or run_program_captured did not succeed.
std::string run_failure(const char* program, int status) {
  if (status == -1) return std::string("cannot run ") + program;
  if (status == kRunOutputTooLong) return std::string(program) + " gave more than 64 MiB";
  return std::string(program) + " ended with status " + status_text(status);
}

// The number of lines of |listing| that are exactly |member|.
int count_lines(const std::string& listing, const std::string& member) {
  int count = 0;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    size_t stop = (end > start && listing[end - 1] == '\r') ? end - 1 : end;
    if (listing.compare(start, stop - start, member) == 0) ++count;
    start = end + 1;
  }
  return count;
}

// The archive's path as unzip is to get it: the host form, and not taken for
// an option when it starts with "-".
std::string unzip_archive_argument(const char* archive) {
  char host[kHostPathSize];
  platform_host_path(archive, host);
  return host[0] == '-' ? std::string("./") + host : std::string(host);
}

// Writes |data| into the file |target| (a DOS path). On failure deletes what
// was written and returns false.
bool write_target(const char* target, const std::string& data) {
  std::FILE* out = platform_open(target, "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  if (std::fclose(out) != 0) written = false;
  if (!written) platform_delete(target);
  return written;
}

// Extracts the member of the ZIP archive |archive| whose bare name is
// |name| into |target|: unzip lists the members and then writes the one
// member to a pipe; the bytes are written here, under |target| alone.
// Returns an empty text on success, else why not.
std::string extract_zip(const char* archive, const char* name, const char* target) {
  std::string host = unzip_archive_argument(archive);
  const char* list_args[] = {"-Z1", host.c_str()};
  std::string listing;
  int status = run_program_captured(kUnzip, list_args, 2, kMaxMemberBytes, &listing);
  if (status != 0) return run_failure(kUnzip, status) + " listing " + archive;
  std::string member;
  if (!choose_zip_member(listing, name, &member)) return std::string(name) + " is not in " + archive;
  if (count_lines(listing, member) > 1) return archive + std::string(" holds ") + member + " more than once";
  std::string pattern = zip_member_pattern(member);
  const char* extract_args[] = {"-p", host.c_str(), pattern.c_str()};
  std::string data;
  status = run_program_captured(kUnzip, extract_args, 3, kMaxMemberBytes, &data);
  if (status != 0) return run_failure(kUnzip, status) + " extracting " + member + " from " + archive;
  if (!write_target(target, data)) return std::string("cannot write ") + target;
  return std::string();
}

// Extracts |name| from the ARC archive |archive| into |dir| exactly as the
// tool does without /PK. Returns an empty text on success, else why not.
std::string extract_arc(const char* archive, const char* dir, const char* name) {
  char stem[9];
  char ext[4];
  split_path(name, nullptr, nullptr, stem, ext);
  int status = unpack_file(archive, dir, stem, ext);
  if (status != 0) return run_failure("arc", status) + " extracting " + name + " from " + archive;
  return std::string();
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
  char name[kFoundNameRoom];
  return platform_find_first(path, name);
}

int extract(const CompanionRequest& request) {
  char archive[kPathRoom];
  if (!find_companion_archive(request.archive, archive)) {
    report(std::string("no archive ") + request.archive + " (nor with Z in its extension)");
    return kCompanionFailed;
  }
  char target[kPathRoom];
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
      failure = extract_arc(archive, request.dir, request.name);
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

int pack(const CompanionRequest& request) {
  int status = pack_list(request.archive, request.list);
  if (status != 0) {
    report(run_failure("arc", status) + " packing " + request.list + " into " + request.archive);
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
  if (request.archive[0] == '\0') return "no archive named";
  if (!fits_dos_path(request.archive)) return std::string("archive path longer than 64 characters: ") + request.archive;
  if (request.job == CompanionJob::kPack) {
    return request.list[0] == '\0' ? std::string("no file to pack") : std::string();
  }
  std::string problem = name_problem(request.name);
  if (!problem.empty()) return problem;
  char target[kPathRoom];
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
  if (is_there(found)) return true;
  std::string path(found);
  size_t period = path.find_last_of('.');
  if (period == std::string::npos || period < last_component_start(path) || period + 1 == path.size()) {
    return false;
  }
  found[period + 1] = 'Z';
  return is_there(found);
}

bool choose_zip_member(const std::string& listing, const char* name, std::string* member) {
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A name with a zero byte could not be handed to unzip whole.
    if (line.find('\0') == std::string::npos && equal_ignoring_case(line.substr(last_component_start(line)), name)) {
      *member = line;
      return true;
    }
    start = end + 1;
  }
  return false;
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
  reset_options();  // arc's own command lines: pk_mode off
  CompanionRequest request = parse_companion_arguments(count, args);
  if (request.job == CompanionJob::kHelp) {
    std::fputs(kUsage, stdout);
    return kCompanionDone;
  }
  if (request.job == CompanionJob::kWrongArguments) {
    std::fputs(kUsage, stderr);
    return kCompanionBadUsage;
  }
  std::string problem = companion_request_problem(request);
  if (!problem.empty()) {
    report(problem);
    return kCompanionBadUsage;
  }
  return run_companion_job(request);
}
