// A mapped file reads as positioned reads read it, also once it was cut
// short under the mapping (where the kernel raises SIGBUS).
#include "core/telemetry/mapped_range.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

TEST(MappedRangeTest, ReadsAsPositionedReadsAlsoWhenTheFileIsCutShort) {
  test::TempDir tmp{"mapped"};
  const std::string path = (tmp.Path() / "file.dat").string();
  const std::int64_t page = ::sysconf(_SC_PAGESIZE);
  std::vector<std::uint8_t> bytes(static_cast<size_t>(4 * page + 123));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  ASSERT_TRUE(sim::WriteBytes(path, bytes));
  const PositionedFile file(path);
  const std::int64_t size = file.Size();
  // A range that starts inside a page, and the whole file.
  for (const std::int64_t from : {std::int64_t{0}, page + 5}) {
    const MappedRange map(file, from, size - from);
    ASSERT_TRUE(map.IsMapped());
    EXPECT_EQ(std::vector<std::uint8_t>(map.Data(), map.Data() + (size - from)),
              std::vector<std::uint8_t>(bytes.begin() + from, bytes.end()));
  }
  EXPECT_FALSE(MappedRange(file, 1, size).IsMapped()) << "past the size at the open";
  EXPECT_FALSE(file.ShortRead());

  const MappedRange map(file, 0, size);
  ASSERT_TRUE(map.IsMapped());
  const std::int64_t cut = page + 10;
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(cut));
  // Every byte past the cut reads 0, in the page the cut falls in and in
  // the pages wholly past it, and the file tells of a short read.
  const std::vector<std::uint8_t> mapped(map.Data(), map.Data() + size);
  EXPECT_TRUE(file.ShortRead());
  std::vector<std::uint8_t> positioned(static_cast<size_t>(size));
  file.Read(0, positioned.data(), size);
  EXPECT_EQ(mapped, positioned);
  std::vector<std::uint8_t> expected(bytes.begin(), bytes.begin() + cut);
  expected.resize(static_cast<size_t>(size), 0);
  EXPECT_EQ(mapped, expected);
}

}  // namespace
}  // namespace taviron
