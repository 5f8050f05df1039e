/*
 * Turns the companion's arguments into a CompanionRequest and checks it. parse_companion_arguments
 * accepts help, version, extraction ("/r" with archive, optional folder and name) and packing ("oc
 * a" as one or two arguments, then archive and list); any other form stays kWrongArguments with
 * every text empty. companion_request_problem rejects control characters and a missing or too-long
 * archive path. For an extraction it also checks the name and whether the joined target path fits,
 * using compose_target.
 */
#include "companion/request.h"

#include <cstring>
#include <string>

#include "companion/messages.h"
#include "dos/path.h"

namespace {

bool equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// True when |name| is a DOS file name: splitting it into stem and extension
// and joining them again gives it back unchanged.
bool is_dos_file_name(const char* name) {
  // One byte beyond each limit is left for the terminator.
  char stem[kStemMax + 1];
  char ext[kExtensionMax + 1];
  split_path(name, nullptr, nullptr, stem, ext);
  char joined[kPathSize];
  // Any name the split changes, or that cannot be joined again, fails the comparison.
  return compose_path(joined, nullptr, nullptr, stem, ext) && equal(joined, name);
}

bool has_control_character(const char* text) {
  for (; *text != '\0'; ++text) {
    if (is_control(*text)) return true;
  }
  return false;
}

std::string name_problem(const char* name) {
  if (name[0] == '\0') return "no file name to extract";
  // Folder separators, a drive colon, wildcards and ".." are refused before the DOS-form test.
  if (std::strpbrk(name, "\\/:?*") != nullptr || std::strstr(name, "..") != nullptr) {
    return std::string("not a bare file name: ") + name;
  }
  if (!is_dos_file_name(name)) return std::string("not a DOS file name (8 and 3 characters): ") + name;
  return std::string();
}

bool fits_dos_path(const char* path) {
  char copy[kPathSize];
  // Composing is used only for its success: it fails when the path does not fit kPathSize.
  return compose_path(copy, nullptr, nullptr, path, nullptr);
}

}  // namespace

CompanionRequest parse_companion_arguments(int count, const char* const* args) {
  // Unmatched forms keep kWrongArguments with every text empty.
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
  // A pack request ends here, so its name and folder go unchecked.
  if (request.job == CompanionJob::kPack) {
    return request.list[0] == '\0' ? std::string("no file to pack") : std::string();
  }
  std::string problem = name_problem(request.name);
  if (!problem.empty()) return problem;
  // The target buffer only measures the joined path; the result is discarded.
  char target[kPathSize];
  if (!compose_target(request, target)) {
    return std::string("path longer than 64 characters: ") + request.dir + "\\" + request.name;
  }
  return std::string();
}

bool compose_target(const CompanionRequest& request, char* target) {
  return compose_path(target, nullptr, request.dir, request.name, nullptr);
}
