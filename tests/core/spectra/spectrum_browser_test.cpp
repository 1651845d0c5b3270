// The spectrum window's state: opening, choosing spectra and sub-packets,
// the title, the panel texts and the graph it asks for.
#include "core/spectra/spectrum_browser.h"

#include <gtest/gtest.h>

#include "support/spectra_fixture.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

using sim::SpectrumHeader;
using sim::SpectrumPacket;
using spectra_fixture::OnePacketPerRecord;
using spectra_fixture::RampWords;
using spectra_fixture::StoreOfKinds;
using spectra_fixture::WriteAndLoad;
using test::TempDir;

// Adding the bool counts one for each red line. Only the spectrum outline is drawn with red lines,
// two for each bin, so the callers expect twice the number of bins drawn.
size_t RedLines(const DisplayList& g) {
  size_t n = 0;
  for (const DisplayItem& i : g.Items()) n += i.type == DisplayItem::Type::Line && i.color == kRed;
  return n;
}

class SpectrumBrowserTest : public ::testing::Test {
 protected:
  // One complete spectrum of three sub-packets (bins 0..29, with an
  // auxiliary packet among them), a GC spectrum, then a second complete
  // spectrum of one sub-packet (bins 0..4).
  void SetUp() override {
    path_ = dir_.Path("spectra.dat");
    // The first value holds the flags: the tests find 0x8000 shown as DEU termination, 0x4000 as
    // possible data loss and 0xC000 as both. The other four are the overflow count, first
    // overflow, DEU count and first DEU, all different so that a mix-up shows.
    SpectrumHeader h1{0x8000, 1, 11, 2, 21};
    SpectrumHeader h2{0x4000, 3, 13, 4, 23};
    SpectrumHeader gc{0xC000, 5, 15, 6, 25};
    // The first argument is 3 for a complete spectrum and 2 for a GC one. The second gives the
    // place in the spectrum: 2 opens it, 0 continues, 1 closes it, and 3 is a spectrum in one
    // packet. Then come the first bin and the counts.
    store_ = WriteAndLoad(
        OnePacketPerRecord({SpectrumPacket(3, 2, 0, RampWords(10, 1), h1),
                            SpectrumPacket(3, 0, 10, RampWords(10, 11), h2), sim::Science(1),
                            SpectrumPacket(3, 1, 20, RampWords(10, 21)),
                            SpectrumPacket(2, 3, 0, RampWords(4, 9), gc),
                            SpectrumPacket(3, 3, 0, RampWords(5, 100))}),
        path_);
  }
  // Passed again on each call that reads, with the same store and path as SetUp wrote; false says
  // the bytes are not reversed.
  SpectrumSource Source() const { return {store_, path_, false}; }

  TempDir dir_{"spectra"};
  std::string path_;
  PacketStore store_;
};

TEST_F(SpectrumBrowserTest, OpensAtCompleteSpectrumOne) {
  SpectrumBrowser b;
  b.Open(Source());
  EXPECT_EQ(b.CompleteCount(), 2);
  EXPECT_EQ(b.GcCount(), 1);
  EXPECT_EQ(b.Total(), 3);
  EXPECT_EQ(b.Current(), 1);
  EXPECT_TRUE(b.Complete());
  EXPECT_EQ(b.Title(), "Complete spectrum number 1");
  EXPECT_EQ(b.TitleColor(), kBlack);
  EXPECT_EQ(b.SubPacketCount(), 3);
  EXPECT_EQ(b.SubPacketLabel(), "Sub-packet 1 viewed of 3");
  EXPECT_TRUE(b.SubPacketControlsVisible());
  EXPECT_EQ(b.Bins().BinsRead, 30);
  // The ramps run on from one sub-packet to the next: the third starts at bin 20 with 21, so bin
  // 29 holds 21 + 9 = 30. All three have been merged although the panel shows only the first.
  EXPECT_EQ(b.Bins().Counts[29], 30);

  const SubPacketPanel p = b.Panel();
  EXPECT_EQ(p.FirstBin, "0");
  EXPECT_EQ(p.NumberBins, "10");
  EXPECT_EQ(p.DeuTermination, "YES");
  EXPECT_EQ(p.DeuTerminationColor, kRed);
  EXPECT_EQ(p.PossibleDataLoss, "No");
  EXPECT_EQ(p.PossibleDataLossColor, kBlack);
  EXPECT_EQ(p.RicaOverflows, "1");
  EXPECT_EQ(p.FirstOverflow, "11");
  EXPECT_EQ(p.Deus, "2");
  EXPECT_EQ(p.FirstDeu, "21");

  // 30 bins read: bins 0..30 drawn, two segments each.
  EXPECT_EQ(RedLines(b.Graph()), 2u * 31u);
}

TEST_F(SpectrumBrowserTest, PagesThroughSubPacketsWithoutTouchingTheGraph) {
  SpectrumBrowser b;
  b.Open(Source());
  // The graph shows the merged spectrum, so paging may change the label and the panel but not the
  // number of items drawn.
  const size_t before = b.Graph().Items().size();
  b.ShowSubPacket(Source(), 2);
  EXPECT_EQ(b.SubPacketLabel(), "Sub-packet 2 viewed of 3");
  EXPECT_EQ(b.Panel().FirstBin, "10");
  EXPECT_EQ(b.Panel().DeuTermination, "No");
  EXPECT_EQ(b.Panel().PossibleDataLoss, "YES");
  EXPECT_EQ(b.Panel().PossibleDataLossColor, kRed);
  b.ShowSubPacket(Source(), 3);
  EXPECT_EQ(b.Panel().FirstBin, "20");
  EXPECT_EQ(b.Panel().RicaOverflows, "0");
  EXPECT_EQ(b.Graph().Items().size(), before);
  // Out of range: nothing changes.
  b.ShowSubPacket(Source(), 4);
  b.ShowSubPacket(Source(), 0);
  EXPECT_EQ(b.ShownSubPacket(), 3);
}

TEST_F(SpectrumBrowserTest, GcSpectrumShowsItsHeaderAndAnEmptyGraph) {
  SpectrumBrowser b;
  b.Open(Source());
  // Leaves sub-packet 2 on show first, so the step back to a complete spectrum below can prove
  // that the choice does not carry over.
  b.ShowSubPacket(Source(), 2);
  // Numbers run through the complete spectra first and the GC ones after them. The GC spectrum is
  // therefore number 3, though it was recorded before complete spectrum 2.
  b.Select(Source(), 3);
  EXPECT_EQ(b.Title(), "GC spectrum number 1");
  EXPECT_FALSE(b.Complete());
  EXPECT_FALSE(b.SubPacketControlsVisible());
  const SubPacketPanel p = b.Panel();
  EXPECT_EQ(p.DeuTermination, "YES");
  EXPECT_EQ(p.PossibleDataLoss, "YES");
  EXPECT_EQ(p.NumberBins, "4");
  EXPECT_EQ(p.RicaOverflows, "5");
  EXPECT_EQ(p.FirstDeu, "25");
  // The bins of spectrum 1 are not shown as the GC spectrum's.
  EXPECT_EQ(b.Bins().BinsRead, 0);
  EXPECT_EQ(RedLines(b.Graph()), 0u);
  EXPECT_FALSE(b.Graph().Empty());  // the axes stay

  // Back to a complete spectrum: sub-packet 1 of its own.
  b.Select(Source(), 2);
  EXPECT_EQ(b.Title(), "Complete spectrum number 2");
  EXPECT_EQ(b.SubPacketLabel(), "Sub-packet 1 viewed of 1");
  EXPECT_EQ(b.Bins().BinsRead, 5);
  EXPECT_EQ(b.Bins().Counts[5], 0);  // spectrum 1's bin 5 is gone
  // Five bins read, plus the closing one, make bins 0..5 with two segments each.
  EXPECT_EQ(RedLines(b.Graph()), 2u * 6u);
}

TEST_F(SpectrumBrowserTest, ViewStaysAcrossSpectraAndResetsOnOpening) {
  SpectrumBrowser b;
  b.Open(Source());
  // One press of each button takes the zoom factor and the Y scale from 1 to 2. Select must keep
  // both, and only Open puts them back.
  b.View().Press(ViewButton::XRangeDown);
  b.View().Press(ViewButton::YScaleUp);
  b.Select(Source(), 2);
  EXPECT_EQ(b.View().ZoomFactor(), 2);
  EXPECT_EQ(b.View().YScale(), 2);
  b.Select(Source(), 99);  // no such spectrum: ignored
  EXPECT_EQ(b.Current(), 2);
  b.Open(Source());
  EXPECT_EQ(b.View().ZoomFactor(), 1);
  EXPECT_EQ(b.View().YScale(), 1);
  EXPECT_EQ(b.Current(), 1);
}

TEST_F(SpectrumBrowserTest, ByteOrderIsTakenAtEachReading) {
  const std::string reversed = dir_.Path("reversed.dat");
  // The last argument writes the file with its bytes reversed, and the source opened below has to
  // say the same. Reading six bins shows that the flag reached both the header and the data.
  const PacketStore store =
      WriteAndLoad(OnePacketPerRecord({SpectrumPacket(3, 3, 0, RampWords(6, 1))}), reversed, true);
  SpectrumBrowser b;
  b.Open({store, reversed, true});
  EXPECT_EQ(b.Bins().BinsRead, 6);
  EXPECT_EQ(b.Panel().NumberBins, "6");
}

TEST(SpectrumBrowserEmptyTest, NoSpectraAcquired) {
  // The store has packets but none of them is a spectrum, so the current number is 0, not 1.
  const PacketStore store = StoreOfKinds("aa");
  const std::string none;
  SpectrumBrowser b;
  b.Open({store, none, false});
  EXPECT_EQ(b.Total(), 0);
  EXPECT_EQ(b.Current(), 0);
  EXPECT_EQ(b.Title(), "No Spectra Acquired");
  EXPECT_EQ(b.TitleColor(), kRed);
  EXPECT_FALSE(b.SubPacketControlsVisible());
  EXPECT_FALSE(b.Header().has_value());
  EXPECT_EQ(RedLines(b.Graph()), 0u);
  // The axis caption is still there: the empty window keeps its axes.
  EXPECT_NE(b.Graph().FindText("Bin number"), nullptr);
}

TEST(SpectrumBrowserEmptyTest, OskSpectraHaveNoBinsAndABlankPanel) {
  // Gives a complete spectrum of two sub-packets followed by a GC spectrum.
  PacketStore store = StoreOfKinds("ScG");
  // The list counts from 1. With every FilePosition at 0 there is nothing to read from a file, so
  // the titles and counts work from the list alone while bins, header and panel stay empty.
  for (std::int64_t k = 1; k <= 3; ++k) store.ScienceList[k].FilePosition = 0;
  const std::string none;
  SpectrumBrowser b;
  b.Open({store, none, false});
  EXPECT_EQ(b.Title(), "Complete spectrum number 1");
  EXPECT_EQ(b.SubPacketCount(), 2);
  EXPECT_EQ(b.Bins().BinsRead, 0);
  EXPECT_FALSE(b.Header().has_value());
  EXPECT_EQ(b.Panel().FirstBin, "");
  EXPECT_EQ(b.Panel().DeuTermination, "");
  EXPECT_EQ(RedLines(b.Graph()), 0u);
}

}  // namespace
}  // namespace taviron
