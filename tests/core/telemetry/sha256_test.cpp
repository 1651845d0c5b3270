// SHA-256 against the published test vectors, and of files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/telemetry/sha256.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

// Compares the hasher with known answers, then uses the one-shot Sha256Hex as the reference for
// incremental, copied and file-prefix hashing. A wrong digest in this first test therefore puts
// the later comparisons in doubt too. The file tests write their own input into a temporary
// directory and also cover paths that yield no digest.
TEST(Sha256Test, PublishedVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size();
}

TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
  const std::string text(300, 'x');
  // The cuts sit around SHA-256's 64-byte block: 63, 64 and 65 leave a block one byte short,
  // exactly full, or one byte into the next. Cut 0 makes the first update empty.
  for (size_t cut : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 200u}) {
    Sha256 h;
    h.Update(std::string_view(text).substr(0, cut));
    h.Update(std::string_view(text).substr(cut));
    EXPECT_EQ(h.FinishHex(), Sha256Hex(text)) << cut;
  }
}

TEST(Sha256Test, FilesAndWhatIsNoFile) {
  const test::TempDir tmp("sha256");
  const auto& dir = tmp.Path();
  const std::string path = (dir / "f.bin").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is hashed.
  std::ofstream(path, std::ios::binary) << "abc";
  std::int64_t n = 0;
  EXPECT_EQ(FileSha256Hex(path, &n),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(FileSha256Hex((dir / "missing").string()));
  EXPECT_FALSE(FileSha256Hex(dir.string())) << "a directory is not hashed";
}

TEST(Sha256Test, ACopyGoesOnFromWhereTheOriginalWas) {
  Sha256 h;
  h.Update("ab");
  Sha256 copy = h;
  copy.Update("c");
  // Feeding the original after the copy has moved on shows that the two share no buffered bytes.
  h.Update("x");
  EXPECT_EQ(copy.FinishHex(), Sha256Hex("abc"));
  EXPECT_EQ(h.FinishHex(), Sha256Hex("abx"));
}

TEST(Sha256Test, PrefixOfAFile) {
  const test::TempDir tmp("sha256");
  const std::string path = (tmp.Path() / "f.bin").string();
  const std::string bytes(3 * (1 << 20) + 17, 'q');
  std::ofstream(path, std::ios::binary) << bytes;
  struct Case {
    std::int64_t length;
    bool digest;
  };
  // The last case asks for one byte more than the file holds, 3145746 of 3145745, and must give a
  // fault instead of a digest of what is there.
  for (const Case c : {Case{0, true}, Case{5, true}, Case{1 << 20, true},
                       Case{static_cast<std::int64_t>(bytes.size()), true},
                       Case{static_cast<std::int64_t>(bytes.size()) + 1, false}}) {
    const PrefixDigest d = FilePrefixSha256(path, c.length);
    ASSERT_EQ(d.sha256.has_value(), c.digest) << c.length;
    if (c.digest) {
      EXPECT_EQ(*d.sha256, Sha256Hex(std::string_view(bytes).substr(0, c.length)));
    } else {
      EXPECT_NE(d.fault.find("fewer than the " + std::to_string(c.length)), std::string::npos)
          << d.fault;
    }
  }
  EXPECT_NE(FilePrefixSha256((tmp.Path() / "gone").string(), 1).fault.find("gone"),
            std::string::npos);

  int calls = 0;
  const PrefixDigest stopped =
      FilePrefixSha256(path, static_cast<std::int64_t>(bytes.size()),
                       [&](std::int64_t, std::int64_t) { return ++calls < 2; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_FALSE(stopped.sha256);
}

}  // namespace
}  // namespace taviron
