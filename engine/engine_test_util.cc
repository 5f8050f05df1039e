/*
 * Builds and drains chains of list sources over temporary files for tests: build_chain links each
 * source to the one before it, the pull helpers read from the head, and close_chain closes every
 * stream.
 */
#include "engine/engine_test_util.h"

#include <cstring>

bool build_chain(const std::vector<TestFile>& files, TestChain* chain) {
  // Sized once before any link is set, so the pointers to earlier entries stay valid; growing the
  // vector later would leave them dangling.
  chain->sources.assign(files.size(), ListSource{});
  for (size_t i = 0; i < files.size(); ++i) {
    ListSource& source = chain->sources[i];
    source.stream = tmpfile();
    if (source.stream == nullptr) return false;
    fwrite(files[i].bytes.data(), 1, files[i].bytes.size(), source.stream);
    rewind(source.stream);
    snprintf(source.path, sizeof source.path, "%s", files[i].name.c_str());
    // Every file after the first is a difference file whose header is still to be read.
    source.is_diff = source.header_pending = i > 0 ? 1 : 0;
    source.next = i > 0 ? &chain->sources[i - 1] : nullptr;
  }
  // The last file is the top of the chain; no files give a null head.
  chain->head = files.empty() ? nullptr : &chain->sources.back();
  return true;
}

std::string pull_all(TestChain* chain) {
  std::string out;
  while (next_line(chain->head)) out.append(current_line.data, current_line.size);
  return out;
}

std::string pull_all_spans(TestChain* chain) {
  std::string out;
  LineView span;
  while (next_lines(chain->head, static_cast<size_t>(-1), &span, nullptr) > 0) out.append(span.data, span.size);
  return out;
}

void close_chain(TestChain* chain) {
  for (ListSource& source : chain->sources) close_source(&source);
}
