// The analysis table as JSON Lines: keys from the column names, numbers as
// numbers, texts escaped, an empty field as null, no header line.
#include "core/archive/analysis_table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace taviron {
namespace {

TEST(AnalysisTableJson, KeysComeFromTheColumnNames) {
  const struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"Lander time [s]", "lander_time_s"},
      {"Reactor 1 [degC]", "reactor_1_degc"},
      {"HK number", "hk_number"},
      {"LanderPacketCount", "lander_packet_count"},
      {"SHA-256", "sha_256"},
      {"Line 1 colour", "line_1_colour"},
      {"  Worst limit state ", "worst_limit_state"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonKeyOfColumn(c.name), c.key) << c.name;
}

TEST(AnalysisTableJson, RowsAreObjectsWithTypedValues) {
  std::ostringstream out;
  AnalysisTableWriter table(out, kJsonLines);
  table.Header({"Recording", "Path", "Value [V]", "Note"});
  table.Int(3);
  table.Text("a \"b\"\\c,d");
  table.Number(0.25);
  table.Empty();
  table.EndRow();
  table.Int(4);
  table.EndRow();
  EXPECT_EQ(out.str(),
            "{\"recording\":3,\"path\":\"a \\\"b\\\"\\\\c,d\",\"value_v\":0.25,\"note\":null}\n"
            "{\"recording\":4}\n");
  EXPECT_EQ(table.Rows(), 2);
}

}  // namespace
}  // namespace taviron
