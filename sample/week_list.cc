/*
 * Builds the oldest week's list in the generator's arena. Each line is appended to the arena once,
 * and the list keeps only LineRef values that pack the line's offset and size. add_comment_block
 * lays out the notice, eight weeks of notes and the rules, then build_first_list adds zones,
 * regions, nets and nodes through a NodeSink until the byte target is met. The weekly edit uses
 * the same line_since, add_copyright_line and add_notes, and body_crc gives the checksum the first
 * line carries.
 */
#include "sample/week_list.h"

#include <algorithm>
#include <cstdio>

#include "engine/checksum.h"
#include "sample/calendar.h"

namespace {

// The fewest node lines in a list, however small --size is.
constexpr size_t kNodeLinesMin = 10;

LineRef add_text_line(Generator* g, std::string_view text) {
  size_t start = g->arena.size();
  g->arena.append(text.data(), text.size());
  // Every arena line ends in CR LF; the text with its CR LF must fit the 8-bit size of a LineRef.
  g->arena.append("\r\n");
  return line_since(*g, start);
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
  // Weeks 8 down to 1 give one note for each of the eight weeks before the list's own, oldest
  // first, each dated one to six days before its Friday.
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
  // Bytes the node lines should reach: the size setting less the first line, the closing byte 26
  // and the comment block.
  uint64_t target;
  uint64_t bytes;
  size_t count;
};

bool sink_full(const NodeSink& sink) {
  // Both bounds must hold, so a tiny --size still gets kNodeLinesMin node lines, and a large one
  // stops at the first line past the target.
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
  // 80 in a hundred are plain, 10 Pvt, 4 Hold and 6 Down.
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
  // A countdown starting from 0 to 30 lets a hub come first; after each hub, 15 to 40 nodes pass
  // before the next.
  uint32_t until_hub = random_between(random, 0, 30);
  // Each step of 1 to 4 raises the number, so numbers climb with gaps; the net ends early once the
  // sink is full.
  for (uint32_t left = random_between(random, 5, 200); left > 0 && !sink_full(*sink); --left) {
    number += random_between(random, 1, 4);
    if (until_hub-- == 0) {
      // A hub takes the place of the plain node at that number.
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
  // Regions of zone 2 start at 20 and climb by one or two; nets start at 100 in every zone and
  // climb by one to three across all its regions.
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

}  // namespace

std::string_view line_text(const std::string& arena, LineRef ref) {
  // A reference of (1000 << 8) | 42 is the 42 bytes at offset 1000.
  return std::string_view(arena.data() + (ref >> 8), ref & 0xFF);
}

LineRef line_since(const Generator& g, size_t start) {
  // Requires a line of at most 255 bytes, since the size is not masked and a larger one would
  // spill into the offset bits.
  return (static_cast<uint64_t>(start) << 8) | (g.arena.size() - start);
}

std::string first_line_text(const std::string& network, const SampleDate& date, uint16_t crc) {
  char line[256];
  // The checksum prints as five digits, so the line's length does not depend on it.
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

void add_notes(Generator* g, const SampleDate& friday, uint32_t count, std::vector<LineRef>* out) {
  std::vector<int> days_back;
  for (uint32_t i = 0; i < count; ++i) days_back.push_back(static_cast<int>(random_between(&g->random, 1, 6)));
  // The reverse sort puts the most days back first: draws 2, 5 and 3 date the notes five, three
  // and two days before the Friday. Draws may repeat, giving two notes on one day.
  std::sort(days_back.rbegin(), days_back.rend());
  for (int back : days_back) {
    SampleDate day = add_days(friday, -back);
    size_t start = g->arena.size();
    append_note_line(&g->random, day.year, day.month, day.day, &g->node_count, &g->arena);
    out->push_back(line_since(*g, start));
  }
}

void build_first_list(Generator* g, const SampleDate& date, WeekList* list) {
  const SampleSettings& settings = *g->settings;
  list->date = date;
  g->first_year = date.year - static_cast<int>(random_between(&g->random, 3, 12));
  // A size of 1,100,000 gives 10,000 + 10 = 10,010; the cap stops it at 60,010.
  g->node_count = static_cast<uint32_t>(std::min<uint64_t>(settings.size / 110, 60000)) + 10;
  add_comment_block(g, list);
  list->nodes_begin = list->body.size();
  // The length with checksum 0 equals the real one, and the 1 counts the closing byte 26.
  uint64_t used = first_line_text(settings.network, date, 0).size() + 1;
  for (LineRef ref : list->body) used += ref & 0xFF;
  NodeSink sink{g, &list->body, settings.size > used ? settings.size - used : 0, 0, 0};
  // Zones are numbered from 1 and added whole, except the last, which the sink can cut short.
  for (uint32_t zone = 1; !sink_full(sink); ++zone) add_zone(&sink, zone);
}

// The register over the bytes, then two zero bytes to finish the division.
uint16_t body_crc(const Generator& g, const std::vector<LineRef>& body) {
  uint16_t crc = 0;
  for (LineRef ref : body) {
    std::string_view line = line_text(g.arena, ref);
    // The running value passes from line to line, and it covers only the body, never the first
    // line.
    crc = crc_block(line.data(), line.size(), crc);
  }
  crc = crc_step(0, crc);
  return crc_step(0, crc);
}
