#include "sample/weekly_edit.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "sample/node_text.h"

namespace {

// Notes kept in the comment block; older ones drop out as new ones come.
constexpr size_t kNotesKept = 12;

// Turns the old body into the new one, line by line, noting the commands.
struct Edit {
  const std::vector<LineRef>* old_body;
  std::vector<LineRef>* new_body;
  // Index into the old body; each step only moves it forward.
  size_t position;  // the next old line
  std::vector<EditCommand> commands;
};

void put_command(Edit* edit, char letter, size_t count) {
  if (count == 0) return;
  // Same-letter steps merge, so copying 3 then 5 lines yields one C8; a zero count records
  // nothing.
  if (!edit->commands.empty() && edit->commands.back().letter == letter) {
    edit->commands.back().count += count;
    return;
  }
  // first is the new-body index where the command's lines begin; merged 'A' lines are pushed
  // directly after, so it stays valid.
  edit->commands.push_back(EditCommand{letter, count, edit->new_body->size()});
}

void copy_lines(Edit* edit, size_t count) {
  put_command(edit, 'C', count);
  auto from = edit->old_body->begin() + static_cast<std::ptrdiff_t>(edit->position);
  edit->new_body->insert(edit->new_body->end(), from, from + static_cast<std::ptrdiff_t>(count));
  edit->position += count;
}

void drop_lines(Edit* edit, size_t count) {
  put_command(edit, 'D', count);
  edit->position += count;
}

void add_line(Edit* edit, LineRef ref) {
  put_command(edit, 'A', 1);
  edit->new_body->push_back(ref);
}

// Copyright year, the oldest notes out and this week's news in.
void edit_comments(Generator* g, const WeekList& old_list, WeekList* next, Edit* edit) {
  copy_lines(edit, old_list.copyright);
  next->copyright = next->body.size();
  if (old_list.date.year != next->date.year) {
    drop_lines(edit, 1);
    add_line(edit, add_copyright_line(g, next->date.year));
  } else {
    copy_lines(edit, 1);
  }
  copy_lines(edit, old_list.notes_begin - edit->position);
  next->notes_begin = next->body.size();
  const size_t old_notes = old_list.notes_end - old_list.notes_begin;
  const uint32_t fresh = random_between(&g->random, 1, 3);
  // Notes run oldest first, so dropping at notes_begin removes the oldest: 12 old and 2 fresh drop
  // 2, while 8 old and 3 fresh drop none.
  if (old_notes + fresh > kNotesKept) {
    drop_lines(edit, std::min(old_notes, old_notes + fresh - kNotesKept));
  }
  copy_lines(edit, old_list.notes_end - edit->position);
  std::vector<LineRef> notes;
  add_notes(g, next->date, fresh, &notes);
  // Fresh notes go after the kept ones, before the closing rule.
  for (LineRef ref : notes) add_line(edit, ref);
  next->notes_end = next->body.size();
  // Copies the closing rule and the lone ";".
  copy_lines(edit, old_list.nodes_begin - edit->position);
  next->nodes_begin = next->body.size();
}

// A run of changed lines: 'D' deletes, 'A' adds, 'X' replaces lines.
struct ChurnRun {
  char kind;
  size_t size;
};

// Mostly one to three lines, sometimes tens, rarely hundreds.
size_t random_run_size(SampleRandom* random) {
  uint32_t roll = random_between(random, 0, 999);
  // 850 in a thousand runs are 1 to 3 lines, 135 tens and 15 hundreds.
  if (roll < 850) return random_between(random, 1, 3);
  if (roll < 985) return random_between(random, 10, 99);
  return random_between(random, 100, 499);
}

std::vector<ChurnRun> plan_churn(SampleRandom* random, size_t lines) {
  std::vector<ChurnRun> runs;
  for (size_t left = lines; left > 0;) {
    // The last run is cut to what is left, so the sizes sum to exactly |lines|; zero lines give no
    // runs.
    size_t size = std::min(random_run_size(random), left);
    uint32_t roll = random_between(random, 0, 99);
    // 32 in a hundred runs delete, 33 add and 35 replace.
    runs.push_back(ChurnRun{roll < 32 ? 'D' : roll < 65 ? 'A' : 'X', size});
    left -= size;
  }
  return runs;
}

// The number that added nodes continue from: that of the node line above,
// or 0 below a host, region or zone line.
uint32_t number_above(const Generator& g, const std::vector<LineRef>& body) {
  if (body.empty()) return 0;
  std::string_view line = line_text(g.arena, body.back());
  // Numbering restarts below a host, region or zone line; a comment line also gives 0 through
  // node_number.
  if (line.rfind("Host,", 0) == 0 || line.rfind("Region,", 0) == 0 || line.rfind("Zone,", 0) == 0) {
    return 0;
  }
  return node_number(line);
}

void apply_run(Generator* g, const ChurnRun& run, Edit* edit) {
  if (run.kind == 'D') {
    drop_lines(edit, run.size);
    return;
  }
  if (run.kind == 'A') {
    uint32_t number = number_above(*g, *edit->new_body);
    for (size_t i = 0; i < run.size; ++i) {
      // Each added node climbs one or two above the one before; one in ten is private.
      number += random_between(&g->random, 1, 2);
      size_t start = g->arena.size();
      append_node_line(&g->random, random_chance(&g->random, 10) ? "Pvt" : "", number, &g->arena);
      add_line(edit, line_since(*g, start));
    }
    return;
  }
  // A replacement drops the old lines, then adds a changed copy of each.
  const size_t first = edit->position;
  drop_lines(edit, run.size);
  std::string old_line;  // a copy: the arena may move while it grows
  for (size_t i = first; i < first + run.size; ++i) {
    old_line.assign(line_text(g->arena, (*edit->old_body)[i]));
    size_t start = g->arena.size();
    append_changed_node_line(&g->random, old_line, &g->arena);
    add_line(edit, line_since(*g, start));
  }
}

// Spreads this week's runs over the node lines at random places.
void edit_nodes(Generator* g, const WeekList& old_list, Edit* edit) {
  const SampleSettings& settings = *g->settings;
  const size_t nodes = old_list.body.size() - old_list.nodes_begin;
  // Churn 1-3 may draw 250 hundredths, so 20000 node lines give 20000 * 250 / 10000 = 500 changed
  // lines.
  const uint32_t hundredths = random_between(&g->random, static_cast<uint32_t>(settings.churn_min) * 100,
                                             static_cast<uint32_t>(settings.churn_max) * 100);
  const std::vector<ChurnRun> runs = plan_churn(&g->random, nodes * hundredths / 10000);
  size_t consumed = 0;
  // Delete and replace runs use up old lines; add runs use none.
  for (const ChurnRun& run : runs) consumed += run.kind == 'A' ? 0 : run.size;
  std::vector<size_t> places;
  for (size_t i = 0; i < runs.size(); ++i) {
    // Places lie among the old lines left after the consumed ones, so copies plus consumed lines
    // never pass the body's end; equal places put runs back to back.
    places.push_back(random_between(&g->random, 0, static_cast<uint32_t>(nodes - consumed)));
  }
  std::sort(places.begin(), places.end());
  size_t copied = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    // places[i] - copied untouched lines precede each run, counted from nodes_begin, where
    // edit_comments left the position.
    copy_lines(edit, places[i] - copied);
    copied = places[i];
    apply_run(g, runs[i], edit);
  }
  copy_lines(edit, old_list.body.size() - edit->position);
}

}  // namespace

void edit_week(Generator* g, const WeekList& old_list, const SampleDate& date, WeekList* next,
               std::vector<EditCommand>* commands) {
  next->date = date;
  Edit edit{&old_list.body, &next->body, 0, {}};
  // Reserves room for ten percent growth.
  next->body.reserve(old_list.body.size() + old_list.body.size() / 10);
  edit_comments(g, old_list, next, &edit);
  edit_nodes(g, old_list, &edit);
  // The checksum covers the finished body, so it is computed last.
  next->first_line = first_line_text(g->settings->network, date, body_crc(*g, next->body));
  *commands = std::move(edit.commands);
}
