#include "companion/extract.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "companion/archive_file.h"
#include "companion/member_choice.h"
#include "companion/messages.h"
#include "companion/programs.h"
#include "companion/stream.h"
#include "diag/report.h"
#include "dos/path.h"
#include "platform/platform.h"

namespace {

// arc's print mode ends each member with a form feed.
constexpr const char kArcPrintEnd[] = "\f";

// Reads the listing of |archive| (with arc's when |arc|, else unzip's) and
// judges the member |name|. Returns the chosen member's full name in
// |member| and the size the archive states for it in |size|, and an empty
// text, or why none can be taken.
std::string choose_member(bool arc, const std::string& archive_arg, const char* archive, const char* name,
                          std::string* member, unsigned long long* size) {
  const char* zip_args[] = {"-Z", "-s", archive_arg.c_str()};
  const char* arc_args[] = {"l", archive_arg.c_str()};
  const char* program = arc ? kArc : kUnzip;
  std::string why;
  PlatformChild* child = arc ? start_program(kArc, arc_args, 2, &why) : start_program(kUnzip, zip_args, 3, &why);
  if (child == nullptr) return why;
  MemberChoice choice = start_member_choice(name, arc);
  char buffer[kCopyBufferSize];
  long got;
  while ((got = platform_read_child(child, buffer, sizeof buffer)) > 0) {
    feed_listing(&choice, buffer, static_cast<size_t>(got));
  }
  end_listing(&choice);
  int status = platform_finish_reading(child);
  if (got < 0) return failure_reason("cannot read the listing of", archive, platform_error_text().c_str());
  if (status != 0) return run_failure(program, status) + " listing " + archive;
  why = member_choice_problem(choice, archive);
  if (why.empty()) {
    *member = choice.first.name;
    *size = choice.first.size;
  }
  return why;
}

// Extracts the member of the ZIP archive |archive| whose bare name is
// |name| into |target|: unzip lists the members, one is chosen and checked,
// and unzip writes it to a pipe. Returns an empty text on success, else why
// not.
std::string extract_zip(const char* archive, const char* name, const char* target) {
  std::string archive_arg = host_argument(archive);
  std::string member;
  unsigned long long size = 0;
  std::string why = choose_member(false, archive_arg, archive, name, &member, &size);
  if (!why.empty()) return why;
  std::string pattern = zip_member_pattern(member);
  const char* args[] = {"-p", archive_arg.c_str(), pattern.c_str()};
  std::string what = member_in(member, archive);
  return write_program_output(kUnzip, args, 3, "", target, what.c_str(), ("extracting " + what).c_str(),
                              static_cast<long long>(size));
}

// Extracts the member of the ARC archive |archive| whose name is |name|
// ignoring case into |target|: arc lists the members, one is chosen and
// asked for under its own spelling (arc matches names exactly), and arc's
// print mode writes it, ending it with a form feed. Returns an empty text
// on success, else why not.
std::string extract_arc(const char* archive, const char* name, const char* target) {
  std::string archive_arg = host_argument(archive);
  std::string member;
  unsigned long long size = 0;
  std::string why = choose_member(true, archive_arg, archive, name, &member, &size);
  if (!why.empty()) return why;
  const char* args[] = {"p", archive_arg.c_str(), member.c_str()};
  std::string what = member_in(member, archive);
  return write_program_output(kArc, args, 3, kArcPrintEnd, target, what.c_str(), ("extracting " + what).c_str(),
                              static_cast<long long>(size));
}

}  // namespace

std::string extract_requested_member(const CompanionRequest& request) {
  char archive[kPathSize];
  if (!find_companion_archive(request.archive, archive)) {
    return std::string("no archive ") + request.archive + " (nor with Z in its extension)";
  }
  char target[kPathSize];
  compose_target(request, target);
  ArchiveKind kind = ArchiveKind::kUnknown;
  std::string failure = read_archive_kind(archive, &kind);
  if (!failure.empty()) return failure;
  switch (kind) {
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
  return failure;
}
