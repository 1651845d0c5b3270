// Assembly of the spectrum index, bin decoding and reading of spectra and
// sub-packet headers from telemetry files.
#include "core/spectra/spectrum_index.h"

#include <gtest/gtest.h>

#include "support/spectra_fixture.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

using sim::PacketBuilder;
using sim::SpectrumPacket;
using spectra_fixture::OnePacketPerRecord;
using spectra_fixture::RampWords;
using spectra_fixture::StoreOfKinds;
using spectra_fixture::WriteAndLoad;
using test::TempDir;

using Rows = std::vector<std::vector<std::int64_t>>;

// Drives one AssemblyTest run. Each letter of kinds becomes one science entry, numbered from 1,
// and rows lists those entry numbers. In "SccGScGG" the entries 1 to 3 form the first spectrum, 5
// and 6 the second, and the G entries 4, 7 and 8 follow as one-entry rows.
struct AssemblyCase {
  const char* name;
  std::string kinds;
  std::int64_t complete;  // CompleteSpectraCount of the store; -1 = the starts
  std::int64_t expectC, expectG;
  Rows rows;  // rows 1..C+G
};

class AssemblyTest : public ::testing::TestWithParam<AssemblyCase> {};

// Checks the two counts before the rows, because C decides where the GC rows begin: spectrum
// number C+1 is the first G entry.
TEST_P(AssemblyTest, BuildsRows) {
  const AssemblyCase& c = GetParam();
  // The stored count is passed apart from the letters, so a case can make it disagree with the
  // number of starts. With "SG" and 3, spectra 2 and 3 get empty rows and the GC entry becomes
  // spectrum 4.
  const SpectrumIndex index = AssembleSpectrumIndex(StoreOfKinds(c.kinds, c.complete));
  EXPECT_EQ(index.CompleteCount, c.expectC);
  EXPECT_EQ(index.GcCount, c.expectG);
  // Row 0 exists but belongs to no spectrum, hence the extra one. The check must be fatal, since
  // the loop below indexes c.rows by the size of index.Rows.
  ASSERT_EQ(index.Rows.size(), c.rows.size() + 1);
  for (size_t n = 1; n < index.Rows.size(); ++n) {
    EXPECT_EQ(index.Rows[n], c.rows[n - 1]) << "spectrum " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssemblyTest,
    ::testing::Values(
        // Complete spectra first, then GC spectra in file order.
        AssemblyCase{
            "TwoCompleteThreeGc", "SccGScGG", -1, 2, 3, {{1, 2, 3}, {5, 6}, {4}, {7}, {8}}},
        // Auxiliary and unknown science packets between sub-packets are skipped.
        AssemblyCase{"InterleavedAuxiliary", "Sacauc", -1, 1, 0, {{1, 3, 6}}},
        // A GC packet ends the spectrum; later continuations belong to none.
        AssemblyCase{"GcEndsSpectrum", "ScGcc", -1, 1, 1, {{1, 2}, {3}}},
        AssemblyCase{"ContinuationBeforeAnyStart", "ccSc", -1, 1, 0, {{3, 4}}},
        // The end flag is not consulted; only a start begins a new spectrum.
        AssemblyCase{"EndFlagIgnored", "SecEcE", -1, 3, 0, {{1, 2, 3}, {4, 5}, {6}}},
        // More than ten sub-packets grow the row.
        AssemblyCase{"TwelveSubPackets",
                     "Scccccccccccc",
                     -1,
                     1,
                     0,
                     {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}},
        // More starts than the stored count: rows for every start, GC after them.
        AssemblyCase{"MoreStartsThanCount", "SSSG", 1, 3, 1, {{1}, {2}, {3}, {4}}},
        // Fewer starts than the stored count: the missing spectra stay empty.
        AssemblyCase{"FewerStartsThanCount", "SG", 3, 3, 1, {{1}, {}, {}, {2}}},
        AssemblyCase{"NoSpectra", "aau", -1, 0, 0, {}},
        AssemblyCase{"EmptyList", "", -1, 0, 0, {}}),
    [](const ::testing::TestParamInfo<AssemblyCase>& info) { return info.param.name; });

// "ScG" gives one complete spectrum (entries 1 and 2) and one GC spectrum (entry 3), so the valid
// numbers are 1 and 2. Slots must answer 0 and 3, just outside that range, with an empty list
// instead of reading past the rows.
TEST(SpectrumIndexTest, SlotsOfInvalidNumbersAreEmpty) {
  const SpectrumIndex index = AssembleSpectrumIndex(StoreOfKinds("ScG"));
  EXPECT_EQ(index.Slots(1), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(index.Slots(2), (std::vector<std::int64_t>{3}));
  EXPECT_TRUE(index.Slots(0).empty());
  EXPECT_TRUE(index.Slots(3).empty());
  EXPECT_TRUE(index.IsComplete(1));
  EXPECT_FALSE(index.IsComplete(2));
}

// The upper 12 bits are the mantissa and the lower 4 bits the power of two. 0x1234 splits into
// 0x123 = 291 and 4, giving 291 * 16 = 4656; 0xFFFF gives 4095 * 32768 = 134184960, the largest
// count a word can hold.
TEST(BinWordTest, DecodesMantissaTimesPowerOfTwo) {
  struct Case {
    std::uint16_t word;
    double count;
  } cases[] = {{0x0000, 0},
               {0x0010, 1},
               {0x0011, 2},
               {0x1234, 4656},
               {0x001F, 32768},
               {0xFFF0, 4095},
               {0x0FFF, 255.0 * 32768},
               {0xFFFF, 134184960}};
  // Exact comparison is right here: the counts are whole numbers below 2^27, which a double holds
  // without rounding.
  for (const Case& c : cases) EXPECT_EQ(DecodeBinWord(c.word), c.count) << c.word;
}

class SpectrumReadTest : public ::testing::Test {
 protected:
  // Reads complete spectrum n of a freshly loaded file.
  SpectrumBins Read(const PacketStore& store, const std::string& path, std::int64_t n,
                    bool byteReverse = false) {
    // The index is built from the store on each call, so a test may change the store's entries
    // first and still get a matching index. byteReverse has to be the order the file was written
    // in.
    const SpectrumIndex index = AssembleSpectrumIndex(store);
    TelemetryFile file(path);
    SpectrumBins bins;
    ReadCompleteSpectrum(file, byteReverse, store, index, n, bins);
    return bins;
  }
  // googletest builds a new fixture object for each test, so file names need to be distinct just
  // within one test.
  TempDir dir_{"spectra"};
};

// Three sub-packets of 100, 100 and 2 bins, with another science packet between the first two,
// must join into bins 0 to 201. The sequence flags are 2 for the start, 0 for a continuation and 1
// for the end.
TEST_F(SpectrumReadTest, AssemblesSubPacketsIntoBins) {
  for (bool reversed : {false, true}) {
    const std::string path = dir_.Path(reversed ? "r.dat" : "n.dat");
    // The same order flag goes to the writer here and to Read below; the expected counts are
    // therefore identical in both passes.
    const PacketStore store = WriteAndLoad(
        OnePacketPerRecord({SpectrumPacket(3, 2, 0, RampWords(100, 1)), sim::Science(1),
                            SpectrumPacket(3, 0, 100, RampWords(100, 101)),
                            SpectrumPacket(3, 1, 200, {0x1234, 0xFFFF})}),
        path, reversed);
    const SpectrumBins bins = Read(store, path, 1, reversed);
    // 100 + 100 + 2 bins; the packet in between adds nothing.
    EXPECT_EQ(bins.BinsRead, 202) << reversed;
    EXPECT_EQ(bins.Counts[0], 1);
    EXPECT_EQ(bins.Counts[99], 100);
    EXPECT_EQ(bins.Counts[100], 101);
    EXPECT_EQ(bins.Counts[199], 200);
    EXPECT_EQ(bins.Counts[200], 4656);
    EXPECT_EQ(bins.Counts[201], 134184960);
    // Written tells a bin that was read from one that was cleared, which a count of 0 alone can't
    // do.
    EXPECT_TRUE(bins.Written[201]);
    EXPECT_FALSE(bins.Written[202]);
    EXPECT_EQ(bins.Counts[202], 0);
    EXPECT_EQ(bins.LastWrittenBin(), 201);
  }
}

// The limit of nine belongs to the reading and not to the index. Ten sub-packets of ten bins each
// are stored, and the tenth, bins 90 to 99, must be left untouched.
TEST_F(SpectrumReadTest, ReadsOnlyTheFirstNineSubPackets) {
  std::vector<PacketBuilder> packets;
  for (int s = 0; s < 10; ++s) {
    packets.push_back(SpectrumPacket(3, s == 0 ? 2 : 0, static_cast<std::uint16_t>(10 * s),
                                     RampWords(10, 1000 + 10 * s)));
  }
  const std::string path = dir_.Path("ten.dat");
  const PacketStore store = WriteAndLoad(OnePacketPerRecord(packets), path);
  // Shows that the index does hold the tenth sub-packet; otherwise the 90 bins below could come
  // from a short row.
  ASSERT_EQ(AssembleSpectrumIndex(store).Slots(1).size(), 10u);
  const SpectrumBins bins = Read(store, path, 1);
  EXPECT_EQ(bins.BinsRead, 90);
  // The ninth sub-packet starts at bin 80 with count 1080, so bin 89 holds 1089.
  EXPECT_EQ(bins.Counts[89], 1089);
  EXPECT_FALSE(bins.Written[90]);
  EXPECT_EQ(bins.Counts[90], 0);
}

// The 40 words start at bin 1000, but bin 1024 is the last one. Bins 1000 to 1024 take 25 words
// and the other 15 are dropped, so nothing is written past the end.
TEST_F(SpectrumReadTest, StopsAtBin1024) {
  const std::string path = dir_.Path("end.dat");
  const PacketStore store =
      WriteAndLoad(OnePacketPerRecord({SpectrumPacket(3, 3, 1000, RampWords(40, 1))}), path);
  const SpectrumBins bins = Read(store, path, 1);
  EXPECT_EQ(bins.BinsRead, 25);
  EXPECT_EQ(bins.Counts[1000], 1);
  EXPECT_EQ(bins.Counts[1024], 25);
  EXPECT_EQ(bins.LastWrittenBin(), 1024);
}

TEST_F(SpectrumReadTest, ClearsBinsBeforeEachReading) {
  const std::string path = dir_.Path("two.dat");
  const PacketStore store =
      WriteAndLoad(OnePacketPerRecord({SpectrumPacket(3, 3, 0, RampWords(50, 1)),
                                       SpectrumPacket(3, 3, 0, RampWords(5, 500))}),
                   path);
  const SpectrumIndex index = AssembleSpectrumIndex(store);
  TelemetryFile file(path);
  // One object serves all three readings, unlike in Read, because leftovers from an earlier
  // spectrum could show up nowhere else.
  SpectrumBins bins;
  ReadCompleteSpectrum(file, false, store, index, 1, bins);
  ASSERT_EQ(bins.BinsRead, 50);
  // The second spectrum covers just bins 0 to 4 with counts 500 to 504. Bin 5 held 6 after the
  // first reading and must be back at 0 and unwritten.
  ReadCompleteSpectrum(file, false, store, index, 2, bins);
  EXPECT_EQ(bins.BinsRead, 5);
  EXPECT_EQ(bins.Counts[4], 504);
  EXPECT_EQ(bins.Counts[5], 0);
  EXPECT_FALSE(bins.Written[5]);
  // A GC spectrum or a number that is no complete spectrum reads nothing.
  ReadCompleteSpectrum(file, false, store, index, 3, bins);
  // Spectrum 3 lies past the two complete ones. The bins are cleared even though nothing is read,
  // so the 500 left in bin 0 disappears.
  EXPECT_EQ(bins.BinsRead, 0);
  EXPECT_EQ(bins.Counts[0], 0);
}

TEST_F(SpectrumReadTest, OskEntriesHaveNoBinsAndNoHeader) {
  // OSK entries carry file position 0; nothing may be read for them, even
  // from a file whose first bytes would decode as bins.
  const std::string path = dir_.Path("osk.dat");
  // The write has to succeed, or the empty results below could simply come from a missing file.
  ASSERT_TRUE(OnePacketPerRecord({SpectrumPacket(3, 3, 0, RampWords(20, 7))}).Write(path));
  PacketStore store = StoreOfKinds("Sc");
  // Position 0 is what marks an entry without bytes in a binary file, since real positions count
  // from 1.
  store.ScienceList[1].FilePosition = 0;
  store.ScienceList[2].FilePosition = 0;
  const SpectrumBins bins = Read(store, path, 1);
  EXPECT_EQ(bins.BinsRead, 0);
  // -1 stands for no written bin, as bin 0 would be a valid answer.
  EXPECT_EQ(bins.LastWrittenBin(), -1);
  TelemetryFile file(path);
  const SubPacketHeader h = ReadSubPacketHeader(file, false, 0);
  EXPECT_EQ(h.NumberOfBins, 0);
  EXPECT_EQ(h.FirstBin, 0);
}

// The two flags sit in the top bits of the status word: 0x8000 for DeuTermination and 0x4000 for
// PossibleDataLoss. The 0x3FFF case sets the other 14 bits and must raise neither.
TEST_F(SpectrumReadTest, ReadsSubPacketHeader) {
  struct Case {
    std::uint16_t status;
    bool deu, loss;
  } cases[] = {{0x0000, false, false},
               {0x8000, true, false},
               {0x4000, false, true},
               {0xC000, true, true},
               {0x3FFF, false, false}};
  for (bool reversed : {false, true}) {
    for (const Case& c : cases) {
      // Each case overwrites the same file; the TelemetryFile of the case before has gone out of
      // scope by then.
      const std::string path = dir_.Path("h.dat");
      sim::SpectrumHeader header;
      header.status = c.status;
      header.ricaOverflows = 3;
      header.firstOverflow = 517;
      header.deus = 2;
      // 60000 is above 32767, so the value survives only if the word is read as unsigned; as a
      // signed word it would be -5536.
      header.firstDeu = 60000;
      const PacketStore store = WriteAndLoad(
          OnePacketPerRecord({SpectrumPacket(3, 2, 12, RampWords(7, 1), header)}), path, reversed);
      TelemetryFile file(path);
      const SubPacketHeader h =
          ReadSubPacketHeader(file, reversed, store.ScienceList[1].FilePosition);
      EXPECT_EQ(h.DeuTermination, c.deu) << c.status;
      EXPECT_EQ(h.PossibleDataLoss, c.loss) << c.status;
      EXPECT_EQ(h.RicaOverflows, 3);
      EXPECT_EQ(h.FirstOverflow, 517);
      EXPECT_EQ(h.Deus, 2);
      EXPECT_EQ(h.FirstDeu, 60000);
      // The first bin comes from the packet, while the number of bins follows from its seven data
      // words.
      EXPECT_EQ(h.FirstBin, 12);
      EXPECT_EQ(h.NumberOfBins, 7);
    }
  }
}

}  // namespace
}  // namespace taviron
