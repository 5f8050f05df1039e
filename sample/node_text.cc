/*
 * Builds random but repeatable sample text: comma-separated node lines and dated ";S" note lines,
 * each ending in CR LF. A counter-based generator whose only state is SampleRandom::state drives
 * every choice. New lines are drawn from the word tables into a NodeParts and written by
 * append_parts, which holds each line between kNodeLineMin and kNodeLineMax.
 * append_changed_node_line instead splits an existing line back into NodeParts, alters one group
 * of fields and writes it the same way. Output depends on the exact order of draws, so the same
 * starting state and the same calls give the same text.
 */
#include "sample/node_text.h"

#include <cstdio>
#include <iterator>

namespace {

// The field tables are short enough that the fields before the flags never
// pass 140 bytes: name 40, place 30, sysop 30, phone 17, speed 5, keyword 6,
// number 10 and seven commas.
const char* const kAdjectives[] = {
    "Silent", "Golden", "Crimson", "Lost",    "Hidden",  "Electric", "Northern", "Lonely",
    "Rusty",  "Cosmic", "Midnight", "Amber",  "Frozen",  "Wild",     "Broken",   "Velvet",
    "Iron",   "Quiet",  "Digital",  "Ancient", "Purple", "Distant",  "Hollow",   "Neon",
    "Copper", "Stormy", "Secret",   "Sunny",  "Eternal", "Lucky",    "Dusty",    "Binary"};

// Entries here and in the tables below use underscores for spaces and hold no commas, so a written
// field never splits when split_node_line reads it back.
const char* const kNouns[] = {
    "Harbor", "Castle",  "Lighthouse", "Bunker",  "Cellar", "Gateway", "Outpost", "Tavern",
    "Garden", "Station", "Archive",    "Citadel", "Valley", "Orchard", "Forge",   "Attic",
    "Bridge", "Library", "Nexus",      "Haven",   "Mill",   "Tower",   "Lagoon",  "Junction",
    "Planet", "Swamp",   "Workshop",   "Beacon",  "Vault",  "Island",  "Den",     "Portal"};

const char* const kPlaces[] = {
    "Ramsgate_UK",         "Frankfurt_DE",     "Sacramento_CA",     "Toronto_ON",
    "Penticton_BC",        "Parkdale_VIC",     "Frankfort_KY",      "Mayflower_AR",
    "Warminster_PA",       "Toowoomba_QLD",    "Quebec_City_QC",    "New_Bedford_MA",
    "Bendigo_VIC",         "Alden_NY",         "Rio_Rancho_NM",     "Redondo_Beach_CA",
    "Cincinnati_OH",       "Los_Angeles_CA",   "Ouwerkerk_NL",      "Albuquerque_NM",
    "Kurten_TX",           "Karlstad_Sweden",  "Malmoe_Sweden",     "Stockholm_Sweden",
    "Tungelsta_Sweden",    "Helsinki_Finland", "Oslo_Norway",       "Aarhus_Denmark",
    "Hamburg_DE",          "Muenchen_DE",      "Potsdam_DE",        "Karlsruhe_DE",
    "Amsterdam_NL",        "Rotterdam_NL",     "Emmen_NL",          "Zoetermeer_NL",
    "Prague_CZ",           "Budapest_HU",      "Vienna_AT",         "Zurich_CH",
    "Brussels_BE",         "Lyon_FR",          "Paris_FR",          "Milano_IT",
    "Rome_IT",             "Madrid_ES",        "Lisbon_PT",         "Dublin_IE",
    "Lincs_UK",            "Beverley_UK",      "Cardiff_UK",        "Edinburgh_UK",
    "Tel_Aviv_IL",         "Bucharest_RO",     "Warsaw_PL",         "Tallinn_EE",
    "Moscow_RU",           "Novosibirsk_RU",   "Tokyo_JP",          "Taipei_TW",
    "Wellington_NZ",       "Auckland_NZ",      "Perth_WA",          "Adelaide_SA",
    "Cape_Town_ZA",        "Sao_Paulo_BR",     "Buenos_Aires_AR",   "Mexico_City_MX",
    "Seattle_WA",          "Portland_OR",      "Denver_CO",         "Austin_TX",
    "Chicago_IL",          "Atlanta_GA",       "Miami_FL",          "Boston_MA",
    "Halifax_NS",          "Winnipeg_MB",      "Calgary_AB",        "Anchorage_AK"};

const char* const kFirstNames[] = {
    "Alan",   "Deon",    "Mike",   "Tim",     "Mark",    "Andrew", "Dave",   "Carlos",
    "Tony",   "Ernest",  "Matthew", "Philipp", "Rex",    "Dan",    "Mickey", "Jon",
    "Marty",  "Bradley", "Henk",   "Timothy", "Will",    "Conny",  "Lennart", "Hans",
    "Peter",  "Mogens",  "Bengt",  "Christer", "Hakan",  "Ulf",    "Jinge",  "Bernt",
    "George", "Jouko",   "Anders", "Erik",    "Mattias", "Anna",   "Marco",  "Louis",
    "Stephan", "Robbert", "Nick",  "Milan",   "Daniel",  "Arjen",  "Michael", "Tobias",
    "Lee",    "Sebastian", "Per",  "Darren",  "Floris",  "Costin", "Evgeny", "Maria"};

const char* const kLastNames[] = {
    "Sacks",     "Ianson",    "George",   "Powell",   "Grooms",    "Iezzi",    "Pamment",
    "Cloutier",  "Roldan",    "Langdon",  "Gainey",   "Smith",     "Giebel",   "Gibson",
    "Richter",   "Frklic",    "Justvig",  "Anderson", "Taylor",    "Thornton", "Blanken",
    "Blada",     "Milberger", "Jonsson",  "Svensson", "Bjorneberg", "Ivarsson", "Hansen",
    "Haegg",     "Siverud",   "Andersson", "Hedlund", "Flucht",    "Nordell",  "Sandgren",
    "Ketola",    "Norrbring", "Mellgren", "Jansson",  "Pavall",    "Reparon",  "Northmore",
    "Gebbers",   "Langezaal", "Young",    "Minic",    "Path",      "Mrak",     "Rosenqvist",
    "Westlake",  "van_der_Veen", "Ousdal", "Selhof",  "Kenney",    "van_Unen", "Stroie"};

const char* const kCountryCodes[] = {"1",  "44", "49", "31", "46", "61",  "33",  "39",
                                     "358", "47", "45", "41", "43", "32", "7",   "27",
                                     "64", "972", "34", "351", "36", "420", "48", "40"};

// Repeated entries weight the draw: 9600 fills 4 of the 12 slots, so a third of nodes get it.
const char* const kSpeeds[] = {"300", "1200", "2400", "2400", "9600", "9600", "9600",
                               "9600", "14400", "19200", "28800", "33600"};

const char* const kModemFlags[] = {"V22", "V32", "V32B", "V42",  "V42B", "V34", "HST",
                                   "H14", "H16", "ZYX",  "PEP",  "MNP",  "V32T", "VFC"};

// XA appears twice, so it is drawn 2 times in 8.
const char* const kFileFlags[] = {"XA", "XA", "XB", "XC", "XP", "XR", "XW", "XX"};

const char* const kUserFlags[] = {"U,MY", "U,SC", "U,EG", "U,WC", "U,MX", "U,FI", "ENC", "NEC",
                                  "REC", "#02",  "#09",  "CT1",  "CT3",  "LO",   "MN"};

const char* const kDomains[] = {".net", ".org", ".com", ".de", ".nl", ".uk", ".se", ".io",
                                ".synchro.net", ".ddns.net", ".hopto.org", ".mooo.com"};

// The empty entry gives some hosts no prefix at all.
const char* const kDomainStarts[] = {"bbs.", "fido.", "", "node.", "ftn.", "binkp."};

// Keywords a plain node may take in a week's update.
const char* const kNodeKeywords[] = {"", "", "Pvt", "Hold", "Down"};

// N is deduced from the array type, so only a real array works here; the highest index N - 1 is
// the inclusive upper bound.
template <size_t N>
const char* pick(SampleRandom* random, const char* const (&table)[N]) {
  return table[random_between(random, 0, static_cast<uint32_t>(N - 1))];
}

void append_number(uint32_t value, std::string* out) {
  // Sixteen bytes hold any 32-bit value: at most 10 digits plus the terminator.
  char digits[16];
  int size = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
  out->append(digits, static_cast<size_t>(size));
}

void append_digits(SampleRandom* random, uint32_t count, std::string* out) {
  // Each digit is drawn on its own, so leading zeros are possible.
  for (uint32_t i = 0; i < count; ++i) out->push_back(static_cast<char>('0' + random_between(random, 0, 9)));
}

// The parts of a node line; the text ones point at tables or at a copy of
// an older line.
struct NodeParts {
  // The views own nothing, so the strings they point at must stay alive until append_parts has
  // written the line.
  std::string_view keyword;
  std::string_view number;
  std::string_view name;
  std::string_view place;
  std::string_view sysop;
  std::string_view phone;
  std::string_view speed;
  std::string_view flags;  // comma-separated, may be empty
};

std::string random_name(SampleRandom* random) {
  std::string name;
  // Five patterns, e.g. case 0 gives "The_Silent_Harbor" and case 3 gives "Sacks's_Tower".
  switch (random_between(random, 0, 4)) {
    case 0: name = std::string("The_") + pick(random, kAdjectives) + "_" + pick(random, kNouns); break;
    case 1: name = std::string(pick(random, kAdjectives)) + "_" + pick(random, kNouns) + "_BBS"; break;
    case 2: name = std::string(pick(random, kNouns)) + "_" + pick(random, kNouns); break;
    case 3: name = std::string(pick(random, kLastNames)) + "'s_" + pick(random, kNouns); break;
    default: name = std::string(pick(random, kAdjectives)) + "_" + pick(random, kNouns); break;
  }
  return name;
}

std::string random_sysop(SampleRandom* random) {
  return std::string(pick(random, kFirstNames)) + "_" + pick(random, kLastNames);
}

std::string random_phone(SampleRandom* random) {
  std::string phone = pick(random, kCountryCodes);
  // Country code 1 takes a fixed 3-3-4 digit layout, at most 14 bytes. Any other code takes 1 to 3
  // digits and then 5 to 7, so a three-digit code reaches 3+1+3+1+7 = 15 bytes.
  if (phone == "1") {
    phone += '-';
    append_digits(random, 3, &phone);
    phone += '-';
    append_digits(random, 3, &phone);
    phone += '-';
    append_digits(random, 4, &phone);
    return phone;
  }
  phone += '-';
  append_digits(random, random_between(random, 1, 3), &phone);
  phone += '-';
  append_digits(random, random_between(random, 5, 7), &phone);
  return phone;
}

std::string random_host_name(SampleRandom* random) {
  std::string host = pick(random, kDomainStarts);
  // Capitals are lowered by hand for ASCII only. Adjective and noun are joined with no separator,
  // e.g. "bbs." + "silent" + "harbor" + ".net".
  for (const char* p = pick(random, kAdjectives); *p != 0; ++p) {
    host += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
  }
  for (const char* p = pick(random, kNouns); *p != 0; ++p) {
    host += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
  }
  return host + pick(random, kDomains);
}

// Flags in the usual order: mail mode, modem, file requests, internet, user.
std::string random_flags(SampleRandom* random) {
  std::string flags;
  // Commas go only between flags, so the result never starts with one, and it stays empty if
  // nothing is drawn.
  auto add = [&flags](std::string_view flag) {
    if (!flags.empty()) flags += ',';
    flags.append(flag.data(), flag.size());
  };
  // 70% of nodes get a mail-mode flag, and 90% of those get CM.
  if (random_chance(random, 70)) add(random_chance(random, 90) ? "CM" : "MO");
  // Draws 0, 1 or 2 modem flags.
  const uint32_t modems = random_between(random, 0, 2);
  const uint32_t last_modem = static_cast<uint32_t>(std::size(kModemFlags) - 1);
  const uint32_t modem = random_between(random, 0, last_modem);
  if (modems >= 1) add(kModemFlags[modem]);
  // Adding 1..13 modulo the 14 entries never lands back on the first modem: e.g. modem 13 plus 1
  // wraps to 0.
  if (modems >= 2) add(kModemFlags[(modem + random_between(random, 1, last_modem)) % (last_modem + 1)]);
  if (random_chance(random, 50)) add(pick(random, kFileFlags));
  // In the 45% internet group, INA is always written and IBN always follows it. ITN comes first
  // only 60% of the time.
  if (random_chance(random, 45)) {
    if (random_chance(random, 60)) add(random_chance(random, 50) ? "ITN" : "ITN:2323");
    add("INA:" + random_host_name(random));
    add(random_chance(random, 80) ? "IBN" : "IBN:24554");
  }
  // Some user entries hold a comma themselves, so trimming or splitting treats them as two flags.
  if (random_chance(random, 35)) add(pick(random, kUserFlags));
  return flags;
}

// Writes the parts with commas and CR LF, then keeps the whole line within
// kNodeLineMin..kNodeLineMax: flags that do not fit are left off at a comma,
// and a short line gets more flags.
void append_parts(SampleRandom* random, const NodeParts& parts, std::string* out) {
  // out may already hold earlier lines, so every length is measured from start.
  size_t start = out->size();
  const std::string_view fields[] = {parts.keyword, parts.number, parts.name, parts.place,
                                     parts.sysop,   parts.phone,  parts.speed};
  // An empty keyword still writes its comma, so such lines begin with ",".
  for (size_t i = 0; i < 7; ++i) {
    if (i > 0) out->push_back(',');
    out->append(fields[i].data(), fields[i].size());
  }
  // Two bytes are kept back for the CR LF.
  const size_t room = kNodeLineMax - 2;
  std::string_view flags = parts.flags;
  // Counts 1 for the comma before the flags and drops the last flag each pass. For example,
  // "CM,V34,XA" shrinks to "CM,V34" and then "CM" until it fits. A single oversized flag with no
  // comma is dropped entirely.
  while (!flags.empty() && out->size() - start + 1 + flags.size() > room) {
    size_t comma = flags.rfind(',');
    flags = comma == std::string_view::npos ? std::string_view() : flags.substr(0, comma);
  }
  if (!flags.empty()) {
    out->push_back(',');
    out->append(flags.data(), flags.size());
  }
  // The added 2 counts the CR LF still to come. Padding uses random modem flags, which may repeat
  // ones already present.
  while (out->size() - start + 2 < kNodeLineMin) {
    out->push_back(',');
    out->append(pick(random, kModemFlags));
  }
  out->append("\r\n");
}

// Splits |line| (without its CR LF) at commas into the parts; everything
// from the eighth field on is the flags.
NodeParts split_node_line(std::string_view line) {
  // With fewer than seven commas, substr(0, npos) takes the rest of the line, and every later
  // field and the flags stay empty.
  NodeParts parts;
  std::string_view* const fields[] = {&parts.keyword, &parts.number, &parts.name, &parts.place,
                                      &parts.sysop,   &parts.phone,  &parts.speed};
  for (std::string_view* field : fields) {
    size_t comma = line.find(',');
    *field = line.substr(0, comma);
    line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
  }
  // Flags keep their inner commas, so append_parts can trim them the same way.
  parts.flags = line;
  return parts;
}

void append_ordinal(uint32_t n, std::string* out) {
  append_number(n, out);
  const char* suffix = "th";
  // 11, 12 and 13 keep "th": 112 gives "112th", while 21 gives "21st" and 103 gives "103rd".
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  out->append(suffix);
}

// Appends |text| with its underscores shown as spaces, as notes write names.
void append_spaced(std::string_view text, std::string* out) {
  // Turns the underscores of the tables back into spaces, e.g. "New_Bedford_MA" becomes "New
  // Bedford MA".
  for (char c : text) out->push_back(c == '_' ? ' ' : c);
}

}  // namespace

uint64_t next_random(SampleRandom* random) {
  // The state moves by a fixed step on each call. The xor-shifts and multiplies then mix it, so
  // calls are cheap and a saved state replays the same sequence.
  uint64_t z = (random->state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t random_between(SampleRandom* random, uint32_t low, uint32_t high) {
  // Computed in 64 bits so that (0, UINT32_MAX) gives a span of 2^32 instead of wrapping to 0. For
  // (0, 4) the span is 5, giving 0..4 inclusive.
  uint64_t span = static_cast<uint64_t>(high) - low + 1;
  return static_cast<uint32_t>(low + next_random(random) % span);
}

bool random_chance(SampleRandom* random, uint32_t percent) {
  // Percent 0 never succeeds and 100 or more always does. One number is drawn either way, so the
  // sequence advances the same.
  return random_between(random, 0, 99) < percent;
}

void append_node_line(SampleRandom* random, std::string_view keyword, uint32_t number,
                      std::string* out) {
  // The number is formatted into a local string so the view in parts stays valid.
  std::string number_text;
  append_number(number, &number_text);
  std::string name = random_name(random);
  std::string sysop = random_sysop(random);
  // A Pvt node is always unpublished; other nodes are unpublished 20% of the time.
  bool unpublished = keyword == "Pvt" || random_chance(random, 20);
  std::string phone = unpublished ? "-Unpublished-" : random_phone(random);
  std::string flags = random_flags(random);
  // The place and speed point at static tables, so only the local strings need to outlive parts.
  NodeParts parts{keyword, number_text, name, pick(random, kPlaces), sysop,
                  phone,   pick(random, kSpeeds), flags};
  append_parts(random, parts, out);
}

void append_changed_node_line(SampleRandom* random, std::string_view line, std::string* out) {
  // Without stripping, split_node_line would leave "\r\n" on the end of the flags.
  if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") line.remove_suffix(2);
  NodeParts parts = split_node_line(line);
  // New text is stored in these locals first and parts views them. Assigning a temporary straight
  // to a view would leave it dangling.
  std::string name, sysop, phone, flags;
  // Other keywords, e.g. a line led by some other word, never have their keyword changed: case 3
  // only changes their speed.
  bool plain = parts.keyword.empty() || parts.keyword == "Pvt" || parts.keyword == "Hold" ||
               parts.keyword == "Down";
  switch (random_between(random, 0, 4)) {
    case 0:  // a new phone number
      // A Pvt node keeps "-Unpublished-" in place of a phone.
      if (parts.keyword != "Pvt") parts.phone = phone = random_phone(random);
      break;
    case 1:  // the system moved on to other software or hardware
      parts.flags = flags = random_flags(random);
      break;
    case 2:  // a new sysop took the system over
      parts.sysop = sysop = random_sysop(random);
      parts.name = name = random_name(random);
      break;
    case 3:  // went down, came back, went private
      if (plain) {
        std::string_view old_keyword = parts.keyword;
        while (parts.keyword == old_keyword) parts.keyword = pick(random, kNodeKeywords);
        if (parts.keyword == "Pvt") parts.phone = "-Unpublished-";
        // A node leaving Pvt needs a real phone again; a move between "", Hold and Down keeps the
        // old one.
        if (old_keyword == "Pvt") parts.phone = phone = random_phone(random);
        break;
      }
      parts.speed = pick(random, kSpeeds);
      break;
    default:
      parts.speed = pick(random, kSpeeds);
      parts.flags = flags = random_flags(random);
      break;
  }
  append_parts(random, parts, out);
}

uint32_t node_number(std::string_view line) {
  // 0 means no number: empty lines, ';' comment lines and lines with no comma.
  if (line.empty() || line[0] == ';') return 0;
  size_t comma = line.find(',');
  if (comma == std::string_view::npos) return 0;
  uint32_t number = 0;
  // Reads the digits right after the first comma and stops at the first non-digit, so "Hub,12,..."
  // gives 12 and ",,..." gives 0.
  for (size_t i = comma + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    number = number * 10 + static_cast<uint32_t>(line[i] - '0');
  }
  return number;
}

void append_note_line(SampleRandom* random, int year, int month, int day, uint32_t* node_count,
                      std::string* out) {
  char date[32];
  // The date is written day first, e.g. ";S 05/03/1994 ".
  int size = std::snprintf(date, sizeof date, ";S %02d/%02d/%04d ", day, month, year);
  out->append(date, static_cast<size_t>(size));
  // Cases 0 and 1 share text, so new-node notes come up in 2 draws of 6.
  switch (random_between(random, 0, 5)) {
    case 0:
    case 1:
      out->append("We now have our ");
      // Only these notes advance the counter the caller holds across calls. It is pre-incremented,
      // so a count of 20 prints "21st".
      append_ordinal(++*node_count, out);
      out->append(" node, ");
      append_spaced(random_sysop(random), out);
      out->append(" from ");
      append_spaced(pick(random, kPlaces), out);
      break;
    case 2:
      out->append("Updated hostname for ");
      append_spaced(random_name(random), out);
      break;
    case 3:
      out->append("Node ");
      // The node and net numbers here are drawn freshly and are not tied to any line already
      // written.
      append_number(random_between(random, 1, 999), out);
      out->append(" is down for maintenance, mail is held at its hub");
      break;
    case 4:
      append_spaced(random_sysop(random), out);
      out->append(" has left the network, thanks for all the years");
      break;
    default:
      out->append("Net ");
      append_number(random_between(random, 100, 999), out);
      out->append(" has a new host, welcome ");
      append_spaced(random_sysop(random), out);
      break;
  }
  out->append("\r\n");
}
