// The sensor bytes of an OSK record against the record reader's byte rule,
// for tables whose bytes follow the words in order and for any other.
#include "core/telemetry/osk_classification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/telemetry/osk_file.h"

namespace taviron {
namespace {

TEST(OskSensorRowTest, EveryTableGivesTheBytesOfItsWords) {
  // Words of every kind: negative, out of range, not whole, at the bounds.
  std::vector<double> values(kOskRecordValuesPlusOne, 0.0);
  std::vector<OskValue> record(kOskRecordValuesPlusOne);
  for (size_t k = 1; k < values.size(); ++k) {
    const double kinds[] = {static_cast<double>(k * 517 % 65536),
                            -static_cast<double>(k * 37),
                            65535,
                            -32768,
                            70000,
                            2.5,
                            0,
                            -1};
    values[k] = kinds[k % 8];
    record[k].value = values[k];
  }
  const std::vector<std::vector<std::int32_t>> tables = {
      {22, 23},                // one word, in order
      {20, 21, 22, 23, 24},    // in order, an odd count
      {0, 1, 2, 3, 254, 255},  // not consecutive
      {23, 22},                // low byte first
      {21, 22, 23},            // from an odd byte
      {22, 23, 22, 23},        // a word twice
      {22, 23, -40, 400},      // bytes outside the record
      {},
  };
  for (const auto& table : tables) {
    const OskSensorPlan plan(table);
    std::vector<std::uint8_t> row(table.size() + 1, 0xA5);
    FillOskSensorRow(values, plan, row.data());
    for (size_t j = 0; j < table.size(); ++j) {
      EXPECT_EQ(row[j], OskPacketByte(record, table[j]))
          << "sensor " << j << " at byte " << table[j] << " of a table of " << table.size();
    }
    EXPECT_EQ(row[table.size()], 0xA5) << "a row is written to its end only";
  }
}

}  // namespace
}  // namespace taviron
