// Fuzzes the companion's argument checks, its listing readers and its
// choice of a member. The input is a control byte, then an argument vector
// (the arguments separated by zero bytes), the bytes 1E 1E 1E, and a
// listing as unzip ("unzip -Z -s") or, with the control byte's lowest bit,
// arc ("arc l") would write it. The listing is fed whole and again in pieces
// of a size taken from the control byte: both verdicts must be the same. A
// request that passes the checks names a bare DOS file in a path of at most
// 64 characters; a member that is taken fits the wanted name ignoring case,
// is regular, unencrypted and within the size limit, comes from a listing
// without a line of unknown form whose count line matches its member lines,
// and unzip's pattern for it stands for exactly its name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "companion/member_choice.h"
#include "companion/request.h"
#include "companion/size_limit.h"
#include "dos/path.h"

namespace {

constexpr size_t kMaxArguments = 8;
constexpr char kSeparator[] = "\x1e\x1e\x1e";
constexpr size_t kSeparatorLength = 3;
constexpr char kDefaultName[] = "NODEDIFF.079";

// Splits |text| at its zero bytes.
std::vector<std::string> split_arguments(const std::string& text) {
  std::vector<std::string> args;
  size_t start = 0;
  while (start <= text.size() && args.size() < kMaxArguments) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// A passed extraction request writes a bare DOS name inside its directory.
void check_request(const CompanionRequest& request) {
  if (request.job != CompanionJob::kExtract && request.job != CompanionJob::kPack) return;
  if (!companion_request_problem(request).empty()) return;
  char target[kPathSize];
  if (!compose_path(target, nullptr, nullptr, request.archive, nullptr)) abort();
  for (const char* value : {request.archive, request.dir, request.name, request.list}) {
    for (const char* p = value; *p != '\0'; ++p) {
      if (static_cast<unsigned char>(*p) < ' ' || *p == '\x7f') abort();
    }
  }
  if (request.job == CompanionJob::kPack) return;
  const char* name = request.name;
  if (name[0] == '\0' || std::strpbrk(name, "\\/:?*") != nullptr || std::strstr(name, "..") != nullptr) abort();
  if (std::strlen(name) > kFileNameSize - 1) abort();
  if (!compose_path(target, nullptr, request.dir, name, nullptr)) abort();
}

// The verdict on |listing| fed in pieces of |piece| bytes.
struct Verdict {
  std::string problem;
  int matches;
  ArchiveEntry first;
  bool whole_listing;  // no line of unknown form, and the count line matches the member lines
};

Verdict judge(const std::string& listing, const char* name, bool arc, size_t piece) {
  MemberChoice choice = start_member_choice(name, arc);
  for (size_t at = 0; at < listing.size(); at += piece) {
    feed_listing(&choice, listing.data() + at, std::min(piece, listing.size() - at));
  }
  end_listing(&choice);
  bool whole_listing = !choice.any_unknown && choice.counted && choice.count == choice.members;
  return Verdict{member_choice_problem(choice, "X.ZIP"), choice.matches, choice.first, whole_listing};
}

// Undoes zip_member_pattern's escapes; a lone escape at the end is kept.
std::string unescaped(const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
    out += pattern[i];
  }
  return out;
}

void check_choice(const std::string& listing, const char* name, bool arc, size_t piece) {
  Verdict whole = judge(listing, name, arc, listing.size() + 1);
  Verdict pieces = judge(listing, name, arc, piece);
  if (whole.problem != pieces.problem || whole.matches != pieces.matches || whole.first.name != pieces.first.name) {
    abort();
  }
  if (whole.problem.find('\n') != std::string::npos) abort();
  if (!whole.problem.empty()) return;
  const ArchiveEntry& member = whole.first;
  // A member is taken only from a listing read whole, so none can hide.
  if (!whole.whole_listing) abort();
  if (whole.matches != 1 || !member.regular || member.encrypted || member.size > kExtractedFileMax) abort();
  if (!equal_ignoring_case(last_component(member.name.c_str()), name)) abort();
  if (member.name.find('\0') != std::string::npos) abort();
  std::string pattern = zip_member_pattern(member.name);
  if (unescaped(pattern) != member.name || (!pattern.empty() && pattern[0] == '-')) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  unsigned control = data[0];
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t separator = rest.find(std::string(kSeparator, kSeparatorLength));
  std::string arguments = rest.substr(0, separator);
  std::string listing = separator == std::string::npos ? std::string() : rest.substr(separator + kSeparatorLength);

  std::vector<std::string> args = split_arguments(arguments);
  std::vector<const char*> texts;
  for (const std::string& arg : args) texts.push_back(arg.c_str());
  CompanionRequest request = parse_companion_arguments(static_cast<int>(texts.size()), texts.data());
  check_request(request);

  bool usable = request.job == CompanionJob::kExtract && companion_request_problem(request).empty();
  const char* name = usable ? request.name : kDefaultName;
  check_choice(listing, name, (control & 1) != 0, (control >> 1) + 1);
  return 0;
}
