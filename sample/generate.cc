#include "sample/generate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/checksum.h"
#include "sample/node_text.h"

namespace {

// ---------------------------------------------------------------- calendar

int64_t days_from_civil(int year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_era_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_era_year;
  return era * 146097 + day_of_era - 719468;  // 0 is 1 January 1970
}

SampleDate civil_from_days(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  return SampleDate{static_cast<int>(year_of_era + era * 400 + (month <= 2)), month, day};
}

int64_t day_count(const SampleDate& date) {
  return days_from_civil(date.year, date.month, date.day);
}

bool is_real_date(const SampleDate& date) {
  if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > 31) {
    return false;
  }
  SampleDate back = civil_from_days(day_count(date));
  return back.month == date.month && back.day == date.day;
}

// 0 for Sunday; 1 January 1970 was a Thursday.
int weekday(const SampleDate& date) {
  return static_cast<int>(((day_count(date) + 4) % 7 + 7) % 7);
}

int day_of_year(const SampleDate& date) {
  return static_cast<int>(day_count(date) - days_from_civil(date.year, 1, 1) + 1);
}

SampleDate add_days(const SampleDate& date, int days) {
  return civil_from_days(day_count(date) + days);
}

const char* const kMonthNames[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// ---------------------------------------------------------------- lists

// A line in the arena: its offset shifted up by 8 bits, its size (CR LF
// included, at most 254) in the low 8 bits.
using LineRef = uint64_t;

// One week's list. The first line is kept apart; |body| is every later line.
struct WeekList {
  SampleDate date;
  std::string first_line;
  std::vector<LineRef> body;
  size_t copyright;    // the ";A Copyright" line
  size_t notes_begin;  // the first ";S" note
  size_t notes_end;    // one past the last note
  size_t nodes_begin;  // the first node line; node lines run to the end
};

struct Generator {
  const SampleSettings* settings;
  SampleRandom random;
  std::string arena;    // every line made, old and new, each with CR LF
  uint32_t node_count;  // the count the next "We now have our" note announces
  int first_year;       // the first year of the copyright line
};

// Notes kept in the comment block; older ones drop out as new ones come.
constexpr size_t kNotesKept = 12;
// The fewest node lines in a list, however small --size is.
constexpr size_t kNodeLinesMin = 10;
// A command's count is a 16-bit number.
constexpr size_t kCountMax = 65535;

std::string_view line_text(const std::string& arena, LineRef ref) {
  return std::string_view(arena.data() + (ref >> 8), ref & 0xFF);
}

// Returns the line appended to the arena since |start|.
LineRef line_since(const Generator& g, size_t start) {
  return (static_cast<uint64_t>(start) << 8) | (g.arena.size() - start);
}

LineRef add_text_line(Generator* g, std::string_view text) {
  size_t start = g->arena.size();
  g->arena.append(text.data(), text.size());
  g->arena.append("\r\n");
  return line_since(*g, start);
}

std::string first_line_text(const std::string& network, const SampleDate& date, uint16_t crc) {
  char line[256];
  int size = std::snprintf(line, sizeof line,
                           ";A %s Nodelist for Friday, %s %d, %d -- Day number %03d : %05u\r\n",
                           network.c_str(), kMonthNames[date.month - 1], date.day, date.year,
                           day_of_year(date), static_cast<unsigned>(crc));
  return std::string(line, static_cast<size_t>(size));
}

LineRef add_copyright_line(Generator* g, int year) {
  char line[160];
  int size = std::snprintf(line, sizeof line, ";A Copyright %d-%d, %s, All rights reserved",
                           g->first_year, year, g->settings->network.c_str());
  return add_text_line(g, std::string_view(line, static_cast<size_t>(size)));
}

// Appends |count| notes dated on days of the week that ends on |friday|,
// oldest first.
void add_notes(Generator* g, const SampleDate& friday, uint32_t count, std::vector<LineRef>* out) {
  std::vector<int> days_back;
  for (uint32_t i = 0; i < count; ++i) days_back.push_back(static_cast<int>(random_between(&g->random, 1, 6)));
  std::sort(days_back.rbegin(), days_back.rend());
  for (int back : days_back) {
    SampleDate day = add_days(friday, -back);
    size_t start = g->arena.size();
    append_note_line(&g->random, day.year, day.month, day.day, &g->node_count, &g->arena);
    out->push_back(line_since(*g, start));
  }
}

// The comment block: notice, copyright, the notes between two rules, and a
// lone ";" before the node lines.
void add_comment_block(Generator* g, WeekList* list) {
  std::vector<LineRef>& body = list->body;
  body.push_back(add_text_line(g, ";A"));
  list->copyright = body.size();
  body.push_back(add_copyright_line(g, list->date.year));
  body.push_back(add_text_line(g, ";A"));
  body.push_back(add_text_line(g, ";A This list is published every Friday together with a difference"));
  body.push_back(add_text_line(g, ";A file that turns the list of the week before into this one."));
  body.push_back(add_text_line(g, ";A"));
  const std::string rule = ";S " + std::string(78, '=');
  body.push_back(add_text_line(g, rule));
  list->notes_begin = body.size();
  for (int week = 8; week >= 1; --week) {
    add_notes(g, add_days(list->date, -7 * week), 1, &body);
  }
  list->notes_end = body.size();
  body.push_back(add_text_line(g, rule));
  body.push_back(add_text_line(g, ";"));
}

// Collects node lines until they hold |target| bytes (and at least
// kNodeLinesMin lines).
struct NodeSink {
  Generator* g;
  std::vector<LineRef>* lines;
  uint64_t target;
  uint64_t bytes;
  size_t count;
};

bool sink_full(const NodeSink& sink) {
  return sink.bytes >= sink.target && sink.count >= kNodeLinesMin;
}

void add_node(NodeSink* sink, std::string_view keyword, uint32_t number) {
  size_t start = sink->g->arena.size();
  append_node_line(&sink->g->random, keyword, number, &sink->g->arena);
  sink->lines->push_back(line_since(*sink->g, start));
  sink->bytes += sink->g->arena.size() - start;
  ++sink->count;
}

const char* plain_keyword(SampleRandom* random) {
  uint32_t roll = random_between(random, 0, 99);
  if (roll < 80) return "";
  if (roll < 90) return "Pvt";
  if (roll < 94) return "Hold";
  return "Down";
}

// A net: its host, then nodes numbered upwards with gaps, a hub now and then.
void add_net(NodeSink* sink, uint32_t net) {
  SampleRandom* random = &sink->g->random;
  add_node(sink, "Host", net);
  uint32_t number = 0;
  uint32_t until_hub = random_between(random, 0, 30);
  for (uint32_t left = random_between(random, 5, 200); left > 0 && !sink_full(*sink); --left) {
    number += random_between(random, 1, 4);
    if (until_hub-- == 0) {
      add_node(sink, "Hub", number);
      until_hub = random_between(random, 15, 40);
      continue;
    }
    add_node(sink, plain_keyword(random), number);
  }
}

void add_zone(NodeSink* sink, uint32_t zone) {
  SampleRandom* random = &sink->g->random;
  add_node(sink, "Zone", zone);
  for (uint32_t gate = 1, gates = random_between(random, 1, 4); gate <= gates; ++gate) {
    add_node(sink, "", gate);
  }
  uint32_t region = zone * 10;
  uint32_t net = 100;
  for (uint32_t regions = random_between(random, 3, 12); regions > 0 && !sink_full(*sink); --regions) {
    add_node(sink, "Region", region);
    for (uint32_t node = 1, alone = random_between(random, 0, 5); node <= alone; ++node) {
      add_node(sink, plain_keyword(random), node);
    }
    for (uint32_t nets = random_between(random, 2, 30); nets > 0 && !sink_full(*sink); --nets) {
      add_net(sink, net);
      net += random_between(random, 1, 3);
    }
    region += random_between(random, 1, 2);
  }
}

void build_first_list(Generator* g, const SampleDate& date, WeekList* list) {
  const SampleSettings& settings = *g->settings;
  list->date = date;
  g->first_year = date.year - static_cast<int>(random_between(&g->random, 3, 12));
  g->node_count = static_cast<uint32_t>(std::min<uint64_t>(settings.size / 110, 60000)) + 10;
  add_comment_block(g, list);
  list->nodes_begin = list->body.size();
  uint64_t used = first_line_text(settings.network, date, 0).size() + 1;
  for (LineRef ref : list->body) used += ref & 0xFF;
  NodeSink sink{g, &list->body, settings.size > used ? settings.size - used : 0, 0, 0};
  for (uint32_t zone = 1; !sink_full(sink); ++zone) add_zone(&sink, zone);
}

// The CRC-16/XMODEM of the body: the register over the bytes, then two zero
// bytes to finish the division.
uint16_t body_crc(const Generator& g, const std::vector<LineRef>& body) {
  uint16_t crc = 0;
  for (LineRef ref : body) {
    std::string_view line = line_text(g.arena, ref);
    crc = crc_block(line.data(), line.size(), crc);
  }
  crc = crc_step(0, crc);
  return crc_step(0, crc);
}

// ---------------------------------------------------------------- weekly edit

// One command of a difference file; |first| is, for "A", the index in the
// new body of the first line it adds.
struct EditCommand {
  char letter;
  size_t count;
  size_t first;
};

// Turns the old body into the new one, line by line, noting the commands.
struct Edit {
  const std::vector<LineRef>* old_body;
  std::vector<LineRef>* new_body;
  size_t position;  // the next old line
  std::vector<EditCommand> commands;
};

void put_command(Edit* edit, char letter, size_t count) {
  if (count == 0) return;
  if (!edit->commands.empty() && edit->commands.back().letter == letter) {
    edit->commands.back().count += count;
    return;
  }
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
  if (old_notes + fresh > kNotesKept) {
    drop_lines(edit, std::min(old_notes, old_notes + fresh - kNotesKept));
  }
  copy_lines(edit, old_list.notes_end - edit->position);
  std::vector<LineRef> notes;
  add_notes(g, next->date, fresh, &notes);
  for (LineRef ref : notes) add_line(edit, ref);
  next->notes_end = next->body.size();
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
  if (roll < 850) return random_between(random, 1, 3);
  if (roll < 985) return random_between(random, 10, 99);
  return random_between(random, 100, 499);
}

std::vector<ChurnRun> plan_churn(SampleRandom* random, size_t lines) {
  std::vector<ChurnRun> runs;
  for (size_t left = lines; left > 0;) {
    size_t size = std::min(random_run_size(random), left);
    uint32_t roll = random_between(random, 0, 99);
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
      number += random_between(&g->random, 1, 2);
      size_t start = g->arena.size();
      append_node_line(&g->random, random_chance(&g->random, 10) ? "Pvt" : "", number, &g->arena);
      add_line(edit, line_since(*g, start));
    }
    return;
  }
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
  const uint32_t hundredths = random_between(&g->random, static_cast<uint32_t>(settings.churn_min) * 100,
                                             static_cast<uint32_t>(settings.churn_max) * 100);
  const std::vector<ChurnRun> runs = plan_churn(&g->random, nodes * hundredths / 10000);
  size_t consumed = 0;
  for (const ChurnRun& run : runs) consumed += run.kind == 'A' ? 0 : run.size;
  std::vector<size_t> places;
  for (size_t i = 0; i < runs.size(); ++i) {
    places.push_back(random_between(&g->random, 0, static_cast<uint32_t>(nodes - consumed)));
  }
  std::sort(places.begin(), places.end());
  size_t copied = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    copy_lines(edit, places[i] - copied);
    copied = places[i];
    apply_run(g, runs[i], edit);
  }
  copy_lines(edit, old_list.body.size() - edit->position);
}

void edit_week(Generator* g, const WeekList& old_list, const SampleDate& date, WeekList* next,
               std::vector<EditCommand>* commands) {
  next->date = date;
  Edit edit{&old_list.body, &next->body, 0, {}};
  next->body.reserve(old_list.body.size() + old_list.body.size() / 10);
  edit_comments(g, old_list, next, &edit);
  edit_nodes(g, old_list, &edit);
  next->first_line = first_line_text(g->settings->network, date, body_crc(*g, next->body));
  *commands = std::move(edit.commands);
}

// ---------------------------------------------------------------- output

// A file written through one large buffer.
struct OutputFile {
  FILE* file;
  std::string path;
  std::string buffer;
  uint64_t size;
  int error_number;  // the first failed write's errno, 0 while all is well
};

constexpr size_t kOutputBuffer = 4 << 20;

bool open_output(const std::string& path, OutputFile* out, std::string* error) {
  out->path = path;
  out->file = std::fopen(path.c_str(), "wb");
  out->size = 0;
  out->error_number = 0;
  if (out->file == nullptr) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  out->buffer.reserve(kOutputBuffer);
  return true;
}

void flush_output(OutputFile* out) {
  if (!out->buffer.empty() && out->error_number == 0 &&
      std::fwrite(out->buffer.data(), 1, out->buffer.size(), out->file) != out->buffer.size()) {
    out->error_number = errno != 0 ? errno : EIO;
  }
  out->size += out->buffer.size();
  out->buffer.clear();
}

void put_bytes(OutputFile* out, std::string_view bytes) {
  out->buffer.append(bytes.data(), bytes.size());
  if (out->buffer.size() >= kOutputBuffer) flush_output(out);
}

bool close_output(OutputFile* out, bool report, std::string* error) {
  flush_output(out);
  if (std::fclose(out->file) != 0 && out->error_number == 0) out->error_number = errno != 0 ? errno : EIO;
  if (out->error_number != 0) {
    *error = "cannot write " + out->path + ": " + std::strerror(out->error_number);
    return false;
  }
  if (report) {
    std::printf("wrote %s (%llu bytes)\n", out->path.c_str(), static_cast<unsigned long long>(out->size));
  }
  return true;
}

// A list as published: its lines, then one byte 26.
bool write_list(const Generator& g, const std::string& path, const WeekList& list, std::string* error) {
  OutputFile out;
  if (!open_output(path, &out, error)) return false;
  put_bytes(&out, list.first_line);
  for (LineRef ref : list.body) put_bytes(&out, line_text(g.arena, ref));
  put_bytes(&out, "\x1a");
  return close_output(&out, g.settings->report, error);
}

void put_command_line(OutputFile* out, char letter, size_t count) {
  char line[32];
  int size = std::snprintf(line, sizeof line, "%c%zu\r\n", letter, count);
  put_bytes(out, std::string_view(line, static_cast<size_t>(size)));
}

// The header (the old first line), the new first line in place of the old,
// then the commands over the body; no byte 26 at the end.
bool write_diff(const Generator& g, const std::string& path, const std::string& old_first_line,
                const WeekList& next, const std::vector<EditCommand>& commands, std::string* error) {
  OutputFile out;
  if (!open_output(path, &out, error)) return false;
  put_bytes(&out, old_first_line);
  put_bytes(&out, "D1\r\nA1\r\n");
  put_bytes(&out, next.first_line);
  for (const EditCommand& command : commands) {
    for (size_t done = 0; done < command.count;) {
      const size_t count = std::min(kCountMax, command.count - done);
      put_command_line(&out, command.letter, count);
      if (command.letter == 'A') {
        for (size_t i = command.first + done; i < command.first + done + count; ++i) {
          put_bytes(&out, line_text(g.arena, next.body[i]));
        }
      }
      done += count;
    }
  }
  return close_output(&out, g.settings->report, error);
}

// ---------------------------------------------------------------- settings

bool is_printable(const std::string& text) {
  for (char c : text) {
    if (c < 32 || c > 126) return false;
  }
  return true;
}

bool is_stem(const std::string& stem) {
  return !stem.empty() && is_printable(stem) && stem.find_first_of("./\\") == std::string::npos;
}

bool check_settings(const SampleSettings& s, std::string* error) {
  char text[160];
  if (s.out_dir.empty()) {
    *error = "no output directory (--out DIR)";
  } else if (!is_real_date(s.friday)) {
    std::snprintf(text, sizeof text, "--friday %04d-%02d-%02d is no date", s.friday.year,
                  s.friday.month, s.friday.day);
    *error = text;
  } else if (weekday(s.friday) != 5) {
    std::snprintf(text, sizeof text, "--friday %04d-%02d-%02d is a %s, not a Friday",
                  s.friday.year, s.friday.month, s.friday.day, kDayNames[weekday(s.friday)]);
    *error = text;
  } else if (s.weeks < 1 || s.weeks > 6) {
    *error = "--weeks must be 1 to 6";
  } else if (s.size < 1 || s.size > kSampleSizeMax) {
    *error = "--size must be 1 to " + std::to_string(kSampleSizeMax);
  } else if (s.churn_min < 0 || s.churn_min > s.churn_max || s.churn_max > 100) {
    *error = "--churn must be MIN-MAX with 0 <= MIN <= MAX <= 100";
  } else if (!is_stem(s.list_stem) || !is_stem(s.diff_stem)) {
    *error = "--list-stem and --diff-stem must be printable names without '.', '/' or '\\'";
  } else if (s.network.size() > kNetworkTextMax || !is_printable(s.network)) {
    *error = "--network must be at most " + std::to_string(kNetworkTextMax) +
             " printable ASCII characters";
  } else {
    return true;
  }
  return false;
}

bool make_directory(const std::string& path, std::string* error) {
  std::error_code code;
  std::filesystem::create_directories(path, code);
  if (code) {
    *error = "cannot create directory " + path + ": " + code.message();
    return false;
  }
  return true;
}

// DIR/STEM.ddd, ddd the day of the year of |date|.
std::string file_path(const std::string& dir, const std::string& stem, const SampleDate& date) {
  char extension[8];
  std::snprintf(extension, sizeof extension, ".%03d", day_of_year(date));
  return (std::filesystem::path(dir) / (stem + extension)).string();
}

}  // namespace

bool generate_sample(const SampleSettings& settings, std::string* error) {
  if (!check_settings(settings, error)) return false;
  const std::string expected_dir = settings.expected_dir.empty()
                                       ? (std::filesystem::path(settings.out_dir) / "expected").string()
                                       : settings.expected_dir;
  if (!make_directory(settings.out_dir, error) || !make_directory(expected_dir, error)) return false;

  Generator g{&settings, SampleRandom{settings.seed}, {}, 0, 0};
  g.arena.reserve(settings.size + settings.size / 3 + (1 << 16));
  WeekList list;
  build_first_list(&g, add_days(settings.friday, -7 * settings.weeks), &list);
  list.first_line = first_line_text(settings.network, list.date, body_crc(g, list.body));
  if (!write_list(g, file_path(settings.out_dir, settings.list_stem, list.date), list, error)) {
    return false;
  }
  for (int week = 1; week <= settings.weeks; ++week) {
    WeekList next;
    std::vector<EditCommand> commands;
    edit_week(&g, list, add_days(list.date, 7), &next, &commands);
    const std::string path = file_path(settings.out_dir, settings.diff_stem, next.date);
    if (!write_diff(g, path, list.first_line, next, commands, error)) return false;
    list = std::move(next);
  }
  return write_list(g, file_path(expected_dir, settings.list_stem, list.date), list, error);
}
