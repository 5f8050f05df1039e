#include "run/bridge.h"

#include <cstdio>
#include <cstdlib>

#include "diag/report.h"
#include "engine/first_line.h"
#include "platform/platform.h"

namespace {

// What becomes of a file after a gap that does not follow the chain.
constexpr char kPassedOver[] = "passed over as a Friday without a difference file";

// Reads the start of the difference file |source| from a stream of its own.
// Returns false when the file cannot be opened again.
bool read_start(const ListSource* source, DifferenceStart* start) {
  FILE* stream = platform_open(source->path, "rb");
  if (stream == nullptr) return false;
  read_difference_start(stream, source->path, start);
  fclose(stream);
  return true;
}

// The first line of the list that the chain from |top| down produces.
FirstLine chain_first_line(ListSource* top) {
  if (!top->is_diff) return first_line_of_old_list(top);
  DifferenceStart start;
  if (!read_start(top, &start)) return FirstLine{};
  // Only a file that copies its first line needs the one below it.
  FirstLine below = start.from == kFirstLineCopied ? chain_first_line(top->next) : FirstLine{};
  return first_line_after(start, below);
}

void write_bridged(const Gap& gap) {
  printf("Bridging days without a difference file:");
  for (int i = 0; i < gap.count; ++i) printf("%s %03d", i == 0 ? "" : ",", gap.days[i]);
  printf("\n");
}

// A file not taken: it goes as if it had never been found.
void drop_source(ListSource* source) {
  close_source(source);
  if (source->extracted) platform_delete(source->path);
  free(source);
}

}  // namespace

void note_missing_friday(Gap* gap, int day) {
  if (gap->count < kBridgeWeeksBack) gap->days[gap->count++] = day;
}

bool bridge_gap(Gap* gap, ListSource* source, ListSource* chain_head) {
  if (gap->count == 0) return true;
  DifferenceStart start;
  if (!read_start(source, &start)) {
    std::string reason = platform_error_text();  // before naming the file, which may set the error anew
    report_failure("cannot read", platform_disk_name(source->path).c_str(), reason.c_str());
    drop_source(source);
    return false;
  }
  FirstLine below = chain_first_line(chain_head);
  if (!follows(start, below)) {
    if (below.known && start.has_header) {
      report_header_mismatch(source->path, start.header, chain_head->path, chain_head->is_diff != 0, below.text,
                             below.size, kPassedOver);
    } else {
      report_error("%s: whether it follows the chain cannot be told; %s", platform_disk_name(source->path).c_str(),
                   kPassedOver);
    }
    drop_source(source);
    return false;
  }
  write_bridged(*gap);
  gap->count = 0;
  return true;
}
