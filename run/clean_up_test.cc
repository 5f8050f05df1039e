#include "run/clean_up.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/day_names.h"

namespace {

enum Switches { kNeither, kKill, kClean, kBoth };
enum Extracted { kDiffExtracted, kOldExtracted };

struct PlanCase {
  Switches switches;
  bool good;
  Extracted extracted;  // which of the two sources came out of its archive
  std::vector<std::string> deleted;
};

// A difference file stacked on an old list; one of them was extracted.
TEST(CleanUpPlan, DeletesBySwitchesVerdictAndOrigin) {
  const std::vector<std::string> none;
  const PlanCase cases[] = {
      {kNeither, true, kDiffExtracted, none},
      {kNeither, false, kOldExtracted, none},
      {kKill, true, kDiffExtracted, {"D:\\NL\\NODEDIFF.064"}},
      {kKill, false, kDiffExtracted, {"D:\\NL\\NODEDIFF.064"}},
      {kKill, true, kOldExtracted, {"NODELIST.057"}},
      {kKill, false, kOldExtracted, {"NODELIST.057"}},
      {kClean, false, kDiffExtracted, {"D:\\NL\\NODEDIFF.064"}},
      {kClean, false, kOldExtracted, {"NODELIST.057"}},
      {kBoth, false, kOldExtracted, {"NODELIST.057"}},
      {kClean,
       true,
       kDiffExtracted,
       {"D:\\NL\\NODEDIFF.064", "D:\\NL\\NODEDIFF.A64", "NODELIST.057", "NODELIST.A57"}},
      {kClean,
       true,
       kOldExtracted,
       {"D:\\NL\\NODEDIFF.064", "D:\\NL\\NODEDIFF.A64", "NODELIST.057", "NODELIST.A57"}},
      {kBoth,
       true,
       kDiffExtracted,
       {"D:\\NL\\NODEDIFF.064", "D:\\NL\\NODEDIFF.A64", "NODELIST.057", "NODELIST.A57"}},
      {kBoth, true, kOldExtracted,
       {"D:\\NL\\NODEDIFF.064", "D:\\NL\\NODEDIFF.A64", "NODELIST.057", "NODELIST.A57"}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "switches " << c.switches << (c.good ? " good" : " bad") << " extracted "
                                    << (c.extracted == kDiffExtracted ? "difference file" : "old list"));
    ListSource old_list{};
    ListSource diff{};
    std::strcpy(old_list.path, "NODELIST.057");
    std::strcpy(diff.path, "D:\\NL\\NODEDIFF.064");
    diff.is_diff = 1;
    diff.next = &old_list;
    (c.extracted == kDiffExtracted ? diff : old_list).extracted = 1;
    // The archives are named by the run's archive letter; the table shows "A".
    for (char letter : {kArchiveLetter, kZipArchiveLetter}) {
      std::vector<std::string> deleted = c.deleted;
      for (std::string& name : deleted) {
        if (name[name.size() - 3] == kArchiveLetter) name[name.size() - 3] = letter;
      }
      CleanUpPlan plan;
      plan_clean_up(&diff, c.switches == kKill || c.switches == kBoth, c.switches == kClean || c.switches == kBoth,
                    c.good, letter, &plan);
      std::vector<std::string> names(plan.names, plan.names + plan.count);
      EXPECT_EQ(names, deleted) << letter;
    }
    // Planning leaves the chain as it was.
    EXPECT_STREQ(diff.path, "D:\\NL\\NODEDIFF.064");
    EXPECT_STREQ(old_list.path, "NODELIST.057");
  }
}

// The longest chain is a bridged one: an old list 26 weeks back and a
// difference file for every week after it.
TEST(CleanUpPlan, LongestChainFitsThePlan) {
  ListSource sources[kBridgeWeeksBack + 1] = {};
  for (int i = 0; i <= kBridgeWeeksBack; ++i) {
    std::snprintf(sources[i].path, kPathSize, "NODEDIFF.%03d", 100 + i);
    sources[i].next = i < kBridgeWeeksBack ? &sources[i + 1] : nullptr;
  }
  CleanUpPlan plan;
  plan_clean_up(&sources[0], false, true, true, kArchiveLetter, &plan);
  ASSERT_EQ(plan.count, kMaxDeletions);
  EXPECT_STREQ(plan.names[0], "NODEDIFF.100");
  EXPECT_STREQ(plan.names[1], "NODEDIFF.A00");
  EXPECT_STREQ(plan.names[kMaxDeletions - 1], "NODEDIFF.A26");
}

}  // namespace
