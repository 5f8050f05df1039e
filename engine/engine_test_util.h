// Helpers for tests that build a chain of list sources from texts.
#ifndef TOLVANE_ENGINE_ENGINE_TEST_UTIL_H_
#define TOLVANE_ENGINE_ENGINE_TEST_UTIL_H_

#include <cstdio>
#include <string>
#include <vector>

#include "engine/list_source.h"

// One input of a test chain: the name shown in messages and the file's bytes.
struct TestFile {
  std::string name;
  std::string bytes;
};

// A chain made of an old list and difference files stacked on it, each read
// from an anonymous temporary file. |files[0]| is the old list; the last one
// is the top of the chain. The records live as long as the TestChain.
struct TestChain {
  std::vector<ListSource> sources;
  ListSource* head = nullptr;
};

// Builds |chain| from |files|. Returns false when a temporary file cannot be
// made.
bool build_chain(const std::vector<TestFile>& files, TestChain* chain);

// Pulls the whole list from the top of |chain| one line at a time and returns
// the lines' bytes joined, each line cut at its first zero byte.
std::string pull_all(TestChain* chain);

// Pulls the whole list in spans of as many lines as the chain will give.
std::string pull_all_spans(TestChain* chain);

// Closes every stream of |chain|.
void close_chain(TestChain* chain);

#endif  // TOLVANE_ENGINE_ENGINE_TEST_UTIL_H_
