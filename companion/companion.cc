/*
 * Drives the companion program. companion_main sets the program name, then parses the arguments.
 * Help, version and wrong arguments are answered without a job. Values that
 * companion_request_problem refuses also get no job. Only then does run_companion_job pack or
 * extract. A nonempty reason becomes one reported line and kCompanionFailed.
 */
#include "companion/companion.h"

#include <cstdio>
#include <string>

#include "companion/extract.h"
#include "companion/pack.h"
#include "diag/report.h"
#include "platform/platform.h"

namespace {

// Help writes this to standard output and wrong arguments write it to error_stream(), so the tests
// find its /PK line in one stream only.
constexpr const char kUsageText[] =
    "usage: tolvane-archiver /r ARCHIVE DIR NAME\n"
    "       tolvane-archiver \"oc a\" ARCHIVE LIST\n"
    "\n"
    "Extracts the file NAME from ARCHIVE into the directory DIR (empty: the\n"
    "current one), or packs the file LIST into ARCHIVE: a ZIP archive made with\n"
    "zip when its extension starts with Z (NODELIST.Z79), an ARC archive made\n"
    "with arc otherwise. A ZIP archive is read with unzip, an ARC archive with\n"
    "arc. When ARCHIVE is missing, the same name with Z as the first character\n"
    "of its extension is used (NODEDIFF.Z79 for NODEDIFF.A79). It is the\n"
    "unpacker and packer of tolvane's /ZIP switch, and of /PK when named there:\n"
    "\n"
    "    tolvane /ZIP ...\n"
    "    tolvane /PK=tolvane-archiver,tolvane-archiver ...\n";

// The reason is passed to a "%s" format, so a percent sign in an archive or file name is printed
// as it stands.
void report(const std::string& why) {
  report_error("%s", why.c_str());
}

}  // namespace

int run_companion_job(const CompanionRequest& request) {
  // Any job but kPack is taken as extraction. companion_main has already returned for help,
  // version and wrong arguments.
  std::string failure =
      request.job == CompanionJob::kPack ? pack_requested_list(request) : extract_requested_member(request);
  if (failure.empty()) return kCompanionDone;
  report(failure);
  return kCompanionFailed;
}

int companion_main(int count, const char* const* args) {
  // Set first, so every line reported below carries the program's name.
  set_program_name(kCompanionProgram);
  CompanionRequest request = parse_companion_arguments(count, args);
  if (request.job == CompanionJob::kHelp) {
    std::fputs(kUsageText, stdout);
    return kCompanionDone;
  }
  if (request.job == CompanionJob::kVersion) {
    write_version(stdout, kCompanionProgram);
    return kCompanionDone;
  }
  if (request.job == CompanionJob::kWrongArguments) {
    std::fputs(kUsageText, error_stream());
    return kCompanionBadUsage;
  }
  // A refused value gets kCompanionBadUsage, like wrong arguments, but as a one-line reason
  // without the usage text.
  std::string problem = companion_request_problem(request);
  if (!problem.empty()) {
    report(problem);
    return kCompanionBadUsage;
  }
  // A temporary that a stopped extraction leaves is removed on the way out
  // where the signal can be caught, and by the next extraction otherwise.
  platform_remove_temporaries_on_signals();
  return run_companion_job(request);
}
