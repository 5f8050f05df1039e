/*
 * Checks the node-text generator against its header's promises. Changed lines must keep their
 * number, the CR LF ending, the length limits and the "-Unpublished-" phone of private nodes. New
 * lines of every keyword must stay within the limits even with the widest number, and node_number
 * must read only the second field.
 */
#include "sample/node_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SampleNodeText, ChangedLinesKeepTheirNumberAndTheLengthLimits) {
  // The first line, at 28 bytes, is shorter than kNodeLineMin, and the Pvt line, at 159 bytes,
  // sits one byte under kNodeLineMax, so the limits are tested from both ends.
  const std::string lines[] = {
      ",1,A,B,C,-Unpublished-,300\r\n",
      "Zone,2,Europe,EUR,Ron_Dwight,358-0-4523389,9600,PEP,CM,XA\r\n",
      "Pvt,17,Lonely_Den,Oslo_Norway,Per_Ousdal,-Unpublished-,2400," + std::string(97, 'F') + "\r\n",
      "Hold,65000,N,P,S,1-2-3,1200," + std::string(40, 'X') + "," + std::string(50, 'Y') + "," +
          std::string(20, 'Z') + "\r\n",
  };
  // A fixed seed makes every run draw the same changes.
  SampleRandom random{3};
  for (const std::string& line : lines) {
    for (int round = 0; round < 40; ++round) {
      std::string changed;
      append_changed_node_line(&random, line, &changed);
      SCOPED_TRACE(line + " became " + changed);
      EXPECT_GE(changed.size(), kNodeLineMin);
      EXPECT_LE(changed.size(), kNodeLineMax);
      EXPECT_EQ(changed.compare(changed.size() - 2, 2, "\r\n"), 0);
      // The two-byte string needs its explicit length; a plain literal would end at the zero byte.
      EXPECT_EQ(changed.find_first_of(std::string("\0\x1a", 2)), std::string::npos);
      EXPECT_EQ(node_number(changed), node_number(line));
      if (changed.rfind("Pvt,", 0) == 0) {
        EXPECT_NE(changed.find(",-Unpublished-,"), std::string::npos);
      }
    }
  }
}

TEST(SampleNodeText, NewLinesKeepTheLengthLimits) {
  SampleRandom random{5};
  const char* const keywords[] = {"", "Pvt", "Hold", "Down", "Hub", "Host", "Region", "Zone"};
  for (int round = 0; round < 2000; ++round) {
    const char* keyword = keywords[round % 8];
    std::string line;
    // 4294967295 is the largest uint32_t, giving the number field its widest ten digits.
    append_node_line(&random, keyword, 4294967295u, &line);
    SCOPED_TRACE(line);
    EXPECT_GE(line.size(), kNodeLineMin);
    EXPECT_LE(line.size(), kNodeLineMax);
    EXPECT_EQ(line.rfind(std::string(keyword) + ",4294967295,", 0), 0u);
    if (std::string(keyword) == "Pvt") {
      EXPECT_NE(line.find(",-Unpublished-,"), std::string::npos);
    }
  }
}

// Comment lines, an empty second field, a line without commas and an empty line all give 0.
TEST(SampleNodeText, NodeNumberReadsTheSecondField) {
  const struct {
    const char* line;
    uint32_t number;
  } cases[] = {
      {",101,The_Quantum_Wormhole,Ramsgate_UK,Christian_Sacks\r\n", 101},
      {"Host,1,tqwNet_R1_HQ,Ramsgate_UK\r\n", 1},
      {"Zone,1337,tqwNet_ZC_WHQ\r\n", 1337},
      {";S 08/26/2018 tqwNet is born!\r\n", 0},
      {";A Nodelist, 1999\r\n", 0},
      {"no comma at all\r\n", 0},
      {"Pvt,,Nameless\r\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(node_number(c.line), c.number) << c.line;
  }
}

}  // namespace
