#include "companion/companion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archiver/archiver.h"
#include "diag/report.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "platform/platform.h"

namespace {

constexpr size_t kHeadLength = 4;
constexpr unsigned char kArcMark = 26;
constexpr const char kUnzip[] = "unzip";
constexpr const char kProgramName[] = "tolvane-archiver";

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

// arc packs and extracts ARC archives with the tool's own command lines.
const ArchiverChoice kArcAlone = {false, nullptr, nullptr};
// Networks publish their ZIP archives with "Z" in place of the "A".
constexpr char kZipArchiveLetter = 'Z';

bool equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The failure text of a program that could not be run at all: run_program
// has written its line already, with the reason.
constexpr char kAlreadyReported[] = "\n";

void report(const std::string& why) {
  if (why != kAlreadyReported) report_error("%s", why.c_str());
}

// |what| followed by the system's reason for the last failed call.
std::string with_reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// True when |name| is a DOS file name: splitting it into stem and extension
// and joining them again gives it back unchanged.
bool is_dos_file_name(const char* name) {
  char stem[kStemMax + 1];
  char ext[kExtensionMax + 1];
  split_path(name, nullptr, nullptr, stem, ext);
  char joined[kPathSize];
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

// Composes DIR\NAME into |target| (kPathSize bytes). False when it does not fit.
bool compose_target(const CompanionRequest& request, char* target) {
  return compose_path(target, nullptr, request.dir, request.name, nullptr);
}

bool fits_dos_path(const char* path) {
  char copy[kPathSize];
  return compose_path(copy, nullptr, nullptr, path, nullptr);
}

std::string status_text(int status) { return std::to_string(status); }

// Why a program run by run_program or run_program_captured did not succeed
// while doing |job|.
std::string run_failure(const char* program, int status, const std::string& job) {
  if (status == -1) return kAlreadyReported;
  if (status == kRunOutputTooLong) return std::string(program) + " gave more than 64 MiB " + job;
  return std::string(program) + " ended with status " + status_text(status) + " " + job;
}

// The lines of unzip's listing |listing|, each without its line end.
std::vector<std::string> listing_lines(const std::string& listing) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    size_t stop = (end > start && listing[end - 1] == '\r') ? end - 1 : end;
    lines.push_back(listing.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

// The archive's path as unzip is to get it: the host form, and not taken for
// an option when it starts with "-".
std::string unzip_archive_argument(const char* archive) {
  char host[kHostPathSize];
  platform_host_path(archive, host);
  return host[0] == '-' ? std::string("./") + host : std::string(host);
}

// Writes |data| into the file |target| (a DOS path). On failure deletes what
// was written and returns false with the system's error number in |error|.
bool write_target(const char* target, const std::string& data, int* error) {
  errno = 0;
  std::FILE* out = platform_open(target, "wb");
  if (out == nullptr) {
    *error = errno;
    return false;
  }
  bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  if (!written) *error = errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    *error = errno;
  }
  if (!written) platform_delete(target);
  return written;
}

// Extracts the member of the ZIP archive |archive| whose bare name is
// |name| into |target|: unzip lists the members and then writes the one
// member to a pipe; the bytes are written here, under |target| alone.
// Returns an empty text on success, else why not.
std::string extract_zip(const char* archive, const char* name, const char* target) {
  std::string host = unzip_archive_argument(archive);
  const ProgramArgument list_args[] = {{"-Z1", ArgumentKind::kWord}, {host.c_str(), ArgumentKind::kWord}};
  std::string listing;
  int status = run_program_captured(kUnzip, list_args, 2, kMaxMemberBytes, &listing);
  if (status != 0) return run_failure(kUnzip, status, std::string("listing ") + archive);
  std::string member;
  if (!choose_zip_member(listing, name, &member)) return std::string(name) + " is not in " + archive;
  std::vector<std::string> lines = listing_lines(listing);
  if (std::count(lines.begin(), lines.end(), member) > 1) return archive + std::string(" holds ") + member + " more than once";
  std::string pattern = zip_member_pattern(member);
  const ProgramArgument extract_args[] = {
      {"-p", ArgumentKind::kWord}, {host.c_str(), ArgumentKind::kWord}, {pattern.c_str(), ArgumentKind::kWord}};
  std::string data;
  status = run_program_captured(kUnzip, extract_args, 3, kMaxMemberBytes, &data);
  if (status != 0) return run_failure(kUnzip, status, "extracting " + member + " from " + archive);
  int error = 0;
  if (!write_target(target, data, &error)) return with_reason(std::string("cannot write ") + target, error);
  return std::string();
}

// Extracts |name| from the ARC archive |archive| into |dir| exactly as the
// tool does without /PK. Returns an empty text on success, else why not.
std::string extract_arc(const char* archive, const char* dir, const char* name) {
  char stem[kStemMax + 1];
  char ext[kExtensionMax + 1];
  split_path(name, nullptr, nullptr, stem, ext);
  int status = unpack_file(kArcAlone, archive, dir, stem, ext);
  if (status != 0) return run_failure("arc", status, std::string("extracting ") + name + " from " + archive);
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
  int status = pack_list(kArcAlone, request.archive, request.list);
  if (status != 0) {
    report(run_failure("arc", status, std::string("packing ") + request.list + " into " + request.archive));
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
  if (is_there(found)) return true;
  const char* period = std::strrchr(last_component(found), '.');
  if (period == nullptr || std::strlen(period + 1) != kExtensionMax) return false;
  to_archive_name(found, kZipArchiveLetter);
  return is_there(found);
}

bool choose_zip_member(const std::string& listing, const char* name, std::string* member) {
  for (const std::string& line : listing_lines(listing)) {
    // A name with a zero byte could not be handed to unzip whole.
    if (line.find('\0') == std::string::npos && equal_ignoring_case(last_component(line.c_str()), name)) {
      *member = line;
      return true;
    }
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
  set_program_name(kProgramName);
  CompanionRequest request = parse_companion_arguments(count, args);
  if (request.job == CompanionJob::kHelp) {
    std::fputs(kUsageText, stdout);
    return kCompanionDone;
  }
  if (request.job == CompanionJob::kVersion) {
    std::printf("%s -- Version %s.%s\n", kProgramName, kVersionMajor, kVersionMinor);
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
