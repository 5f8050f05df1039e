// A stand-in for an archiver program on Windows, used by the tests: it logs
// how it was called, may copy and remove a file, and ends with a chosen exit
// code.
//
// Its arguments are the words of its command line after its own name, split
// at each single space: the tool joins the arguments by single spaces and
// never quotes them, so an empty argument shows as an empty word, while one
// that holds a space ("oc a") arrives as two words, as on DOS.
//
// It reads its settings from the file named by its own path with ".cfg"
// added (arc.exe.cfg for arc.exe), one setting a line:
//   log <path>        append the number of words and each word as "[word]",
//                     one a line
//   line <path>       append the tag and the command line after the
//                     program's name, as "<tag>[<rest>]"
//   tag <text>        the tag of "line" (empty by default)
//   say <text>        write the text and a line end to standard output
//   show <name>       write "[<value of the environment variable>]" to
//                     standard output ("[]" when it is not set); one line
//                     for each variable, written in order
//   print <path>      write the bytes of a file to standard output
//   answer <word> <path>  when the first word is <word>, then write the
//                     bytes of a file to standard output; "{n}" as for
//                     copy; one line for each word
//   copy <from> <to>  copy a file; "{n}" in either stands for word n, and
//                     where word n is empty a backslash right after "{n}"
//                     goes with it ("{3}\{4}" is word 4 alone then)
//   wrap <word> <from> <to>    when the first word is <word>, write
//                     "STANDIN" and a line feed, then the bytes of <from>,
//                     into <to>: an archive of the stand-in's own kind;
//                     "{n}" as for copy; one line for each word
//   unwrap <word> <from> <to>  when the first word is <word>, write what
//                     such an archive <from> holds into <to>, or end with
//                     status 1 when <from> is none
//   remove <path>     then delete a file; "{n}" as for copy
//   when <text>       copy and remove only when the first word is <text>
//   status <n>        the exit code (0 by default)
// Output that cannot be written ends it with the code 98.
// Without a settings file it does nothing and ends with 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A "wrap" or "unwrap" setting.
struct Packing {
  bool wrap;
  std::string word;
  std::string from;
  std::string to;
};

// What the stand-in's archives begin with.
constexpr char kMagic[] = "STANDIN\n";
constexpr size_t kMagicLength = sizeof kMagic - 1;

// The exit code when output cannot be written.
constexpr int kWriteFailed = 98;

struct Settings {
  std::string log;
  std::string line;
  std::string tag;
  std::string say;
  std::vector<std::string> shown;
  std::string print;
  std::vector<std::pair<std::string, std::string>> answers;  // word, path
  std::vector<Packing> packings;
  std::string copy_from;
  std::string copy_to;
  std::string remove;
  std::string when;
  unsigned long status = 0;
};

// The value of a "key value" line, or false when the line has another key.
bool value_of(const std::string& line, const char* key, std::string* value) {
  size_t length = std::strlen(key);
  if (line.compare(0, length, key) != 0 || line.size() <= length || line[length] != ' ') return false;
  *value = line.substr(length + 1);
  return true;
}

Settings read_settings() {
  Settings settings;
  char own[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, own, sizeof own);
  if (length == 0 || length >= sizeof own) return settings;
  std::FILE* file = std::fopen((std::string(own) + ".cfg").c_str(), "r");
  if (file == nullptr) return settings;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::string value;
    if (value_of(line, "log", &value)) settings.log = value;
    if (value_of(line, "line", &value)) settings.line = value;
    if (value_of(line, "tag", &value)) settings.tag = value;
    if (value_of(line, "say", &value)) settings.say = value;
    if (value_of(line, "show", &value)) settings.shown.push_back(value);
    if (value_of(line, "print", &value)) settings.print = value;
    if (value_of(line, "answer", &value)) {
      size_t space = value.find(' ');
      if (space != std::string::npos) settings.answers.emplace_back(value.substr(0, space), value.substr(space + 1));
    }
    for (bool wrap : {true, false}) {
      if (!value_of(line, wrap ? "wrap" : "unwrap", &value)) continue;
      size_t first = value.find(' ');
      size_t second = first == std::string::npos ? first : value.find(' ', first + 1);
      if (second == std::string::npos) continue;
      settings.packings.push_back(Packing{wrap, value.substr(0, first), value.substr(first + 1, second - first - 1),
                                          value.substr(second + 1)});
    }
    if (value_of(line, "when", &value)) settings.when = value;
    if (value_of(line, "remove", &value)) settings.remove = value;
    if (value_of(line, "status", &value)) settings.status = std::strtoul(value.c_str(), nullptr, 0);
    if (value_of(line, "copy", &value)) {
      size_t space = value.find(' ');
      settings.copy_from = value.substr(0, space);
      settings.copy_to = space == std::string::npos ? std::string() : value.substr(space + 1);
    }
  }
  std::fclose(file);
  return settings;
}

// The command line after the program's own name: the first word, or the
// quoted text when it starts with a quote.
const char* after_own_name(const char* line) {
  if (*line == '"') {
    const char* end = std::strchr(line + 1, '"');
    return end ? end + 1 : line + std::strlen(line);
  }
  while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
  return line;
}

// The words of the command line after the program's name: the text after
// the one space that follows the name, split at each space.
std::vector<std::string> words_of(const char* rest) {
  std::vector<std::string> words;
  if (*rest == ' ') ++rest;
  if (*rest == '\0') return words;
  std::string text(rest);
  size_t start = 0;
  for (size_t space; (space = text.find(' ', start)) != std::string::npos; start = space + 1) {
    words.push_back(text.substr(start, space - start));
  }
  words.push_back(text.substr(start));
  return words;
}

void append(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// |text| with each "{n}" replaced by word n (counted from 1).
std::string expand(const std::string& text, const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '0' && text[i + 1] <= '9') {
      size_t n = static_cast<size_t>(text[i + 1] - '0');
      bool empty = n < 1 || n > words.size() || words[n - 1].empty();
      if (!empty) out += words[n - 1];
      i += 2;
      if (empty && i + 1 < text.size() && text[i + 1] == '\\') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Writes |size| bytes to standard output as they are.
bool write_out(const char* bytes, size_t size) {
  DWORD put = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, static_cast<DWORD>(size), &put, nullptr) && put == size;
}

// Writes the bytes of the file |path| to standard output as they are.
bool print_file(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  char buffer[4096];
  size_t got;
  bool written = true;
  while (written && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) written = write_out(buffer, got);
  std::fclose(in);
  return written;
}

// Writes "[<value>]" of the environment variable |name| to standard output.
bool show_variable(const std::string& name) {
  char value[1024];
  DWORD length = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
  if (length >= sizeof value) length = 0;
  std::string text = "[" + std::string(value, length) + "]";
  return write_out(text.data(), text.size());
}

bool copy_file(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, got, out);
  std::fclose(in);
  return std::fclose(out) == 0;
}

// Reads the whole file |path| into |bytes|.
bool read_whole(const std::string& path, std::string* bytes) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes->append(buffer, got);
  std::fclose(in);
  return true;
}

bool write_whole(const std::string& path, const std::string& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  return std::fclose(out) == 0;
}

// Packs or unpacks as |packing| says. Returns false when the archive to
// unpack is none of the stand-in's, or a file cannot be read or written.
bool pack(const Packing& packing, const std::vector<std::string>& words) {
  std::string bytes;
  if (!read_whole(expand(packing.from, words), &bytes)) return false;
  if (packing.wrap) return write_whole(expand(packing.to, words), kMagic + bytes);
  if (bytes.compare(0, kMagicLength, kMagic) != 0) return false;
  return write_whole(expand(packing.to, words), bytes.substr(kMagicLength));
}

}  // namespace

int main() {
  Settings settings = read_settings();
  const char* rest = after_own_name(GetCommandLineA());
  std::vector<std::string> words = words_of(rest);
  if (!settings.log.empty()) {
    std::string text = std::to_string(words.size()) + "\n";
    for (const std::string& word : words) text += "[" + word + "]\n";
    append(settings.log, text);
  }
  if (!settings.line.empty()) append(settings.line, settings.tag + "[" + rest + "]\n");
  if (!settings.say.empty()) {
    std::printf("%s\n", settings.say.c_str());
    std::fflush(stdout);
  }
  for (const std::string& name : settings.shown) {
    if (!show_variable(name)) return kWriteFailed;
  }
  if (!settings.print.empty() && !print_file(settings.print)) return kWriteFailed;
  for (const auto& answer : settings.answers) {
    if (!words.empty() && words[0] == answer.first && !print_file(expand(answer.second, words))) return kWriteFailed;
  }
  for (const Packing& packing : settings.packings) {
    if (!words.empty() && words[0] == packing.word && !pack(packing, words)) return 1;
  }
  if (settings.when.empty() || (!words.empty() && settings.when == words[0])) {
    if (!settings.copy_from.empty() &&
        !copy_file(expand(settings.copy_from, words), expand(settings.copy_to, words))) {
      return 99;
    }
    if (!settings.remove.empty()) DeleteFileA(expand(settings.remove, words).c_str());
  }
  ExitProcess(static_cast<UINT>(settings.status));
}
