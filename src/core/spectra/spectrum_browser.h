#pragma once

// The state of the spectrum window without its widgets: the spectrum index
// of the file, the spectrum on show with its bins, the sub-packet whose
// header the panel shows, the title and the graph view.  The window asks it
// for every text it shows and for the graph's display list.

#include <cstdint>
#include <optional>
#include <string>

#include "core/display/display_list.h"
#include "core/spectra/spectrum_index.h"
#include "core/spectra/spectrum_viewport.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// Where the spectra are read from.  The byte order is taken at each
// reading, so a change of Byte Reverse shows in the next one.
struct SpectrumSource {
  const PacketStore& store;
  const std::string& fileName;
  bool byteReverse = false;
};

// The panel's texts for one sub-packet header; all empty when there is no
// header to show.
struct SubPacketPanel {
  std::string FirstBin, NumberBins;
  std::string DeuTermination, PossibleDataLoss;  // "YES" or "No"
  Rgb DeuTerminationColor = kBlack, PossibleDataLossColor = kBlack;
  std::string RicaOverflows, FirstOverflow, Deus, FirstDeu;
};
SubPacketPanel MakeSubPacketPanel(const std::optional<SubPacketHeader>& header);

class SpectrumBrowser {
 public:
  // Opening: builds the index, resets the view and shows spectrum 1 (or
  // nothing when the file has no spectra).
  void Open(const SpectrumSource& source);
  // After a poll: the index is assembled again from the grown store.  The
  // spectrum on show stays on show under its (perhaps new) number, read
  // again with its new sub-packets; the view keeps its zoom.  A window that
  // showed no spectrum shows spectrum 1 once there is one.
  void Reindex(const SpectrumSource& source);
  // Shows spectrum n (1..Total); other numbers are ignored.  A complete
  // spectrum's bins are read afresh; a GC spectrum has no bins, so the
  // graph shows only the axes.
  void Select(const SpectrumSource& source, std::int64_t n);
  // Shows the header of sub-packet s (1..SubPacketCount) of the current
  // complete spectrum; the graph is unchanged.
  void ShowSubPacket(const SpectrumSource& source, std::int64_t s);

  const SpectrumIndex& Index() const { return index_; }
  std::int64_t CompleteCount() const { return index_.CompleteCount; }
  std::int64_t GcCount() const { return index_.GcCount; }
  std::int64_t Total() const { return index_.Total(); }
  std::int64_t Current() const { return current_; }
  bool Complete() const { return complete_; }
  std::int64_t SubPacketCount() const { return subPacketCount_; }
  std::int64_t ShownSubPacket() const { return shownSubPacket_; }
  const SpectrumBins& Bins() const { return bins_; }

  const std::string& Title() const { return title_; }
  Rgb TitleColor() const { return titleColor_; }
  // "Sub-packet 2 viewed of 7"; shown only for complete spectra.
  std::string SubPacketLabel() const;
  bool SubPacketControlsVisible() const { return complete_; }
  const std::optional<SubPacketHeader>& Header() const { return header_; }
  SubPacketPanel Panel() const { return MakeSubPacketPanel(header_); }

  SpectrumView& View() { return view_; }
  const SpectrumView& View() const { return view_; }
  // Axes and, for a complete spectrum, its step outline.
  DisplayList Graph() const;
  // What the pointer at graph x (user units) points at: "Bin 212   count
  // 4656" (or "not read" past the bins read, "" off the bins on show).
  std::string ReadoutAt(double x) const;

 private:
  void Display_Spectrum_Information(const SpectrumSource& source, std::int64_t entry);

  SpectrumIndex index_;
  SpectrumView view_;
  SpectrumBins bins_;
  std::int64_t current_ = 0;
  bool complete_ = false;
  std::int64_t subPacketCount_ = 0;
  std::int64_t shownSubPacket_ = 1;
  std::optional<SubPacketHeader> header_;
  std::string title_;
  Rgb titleColor_ = kBlack;
};

}  // namespace taviron
