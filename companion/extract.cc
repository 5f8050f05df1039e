#include "companion/extract.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "companion/archive_file.h"
#include "companion/member_choice.h"
#include "companion/messages.h"
#include "companion/programs.h"
#include "companion/size_limit.h"
#include "dos/path.h"
#include "platform/platform.h"

namespace {

// arc's print mode ends each member with a form feed.
constexpr const char kArcPrintEnd[] = "\f";
constexpr size_t kTrailerRoom = sizeof kArcPrintEnd;

// Reads the listing of |archive| (with arc's when |arc|, else unzip's) and
// judges the member |name|. Returns the chosen member's full name in
// |member|, and an empty text, or why none can be taken.
std::string choose_member(bool arc, const std::string& archive_arg, const char* archive, const char* name,
                          std::string* member) {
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
    if (written > kExtractedFileMax) return std::string(what) + " holds more than " + size_limit_text();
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
  PlatformChild* child = start_program(program, args, count, &why);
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

}  // namespace

std::string extract_requested_member(const CompanionRequest& request) {
  char archive[kPathSize];
  if (!find_companion_archive(request.archive, archive)) {
    return std::string("no archive ") + request.archive + " (nor with Z in its extension)";
  }
  char target[kPathSize];
  compose_target(request, target);
  std::string failure;
  switch (archive_kind(archive)) {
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
