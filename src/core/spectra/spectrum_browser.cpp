/*
 * Keeps what the spectrum window shows in step with the spectrum index. Open and Reindex build the
 * index and then go through Select, which sets the title, reads the bins and loads a sub-packet
 * header; ShowSubPacket changes only that header. Numbers start at 1, complete spectra come before
 * GC spectra, and current_ is 0 while nothing is on show. The data file is opened anew for each
 * reading, and the graph and readout use the bins kept from the last Select.
 */
#include "core/spectra/spectrum_browser.h"

#include "core/display/number_format.h"
#include "core/spectra/spectrum_graph.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

namespace {

std::string YesNo(bool set) { return set ? "YES" : "No"; }

}  // namespace

SubPacketPanel MakeSubPacketPanel(const std::optional<SubPacketHeader>& header) {
  SubPacketPanel p;
  if (!header) return p;
  p.FirstBin = Dec(header->FirstBin);
  p.NumberBins = Dec(header->NumberOfBins);
  p.DeuTermination = YesNo(header->DeuTermination);
  p.DeuTerminationColor = header->DeuTermination ? kRed : kBlack;
  p.PossibleDataLoss = YesNo(header->PossibleDataLoss);
  p.PossibleDataLossColor = header->PossibleDataLoss ? kRed : kBlack;
  p.RicaOverflows = Dec(header->RicaOverflows);
  p.FirstOverflow = Dec(header->FirstOverflow);
  p.Deus = Dec(header->Deus);
  p.FirstDeu = Dec(header->FirstDeu);
  return p;
}

void SpectrumBrowser::Open(const SpectrumSource& source) {
  index_ = AssembleSpectrumIndex(source.store);
  view_.Reset();
  // The old state is cleared before the index is checked, so a file without spectra shows nothing
  // of the one before.
  bins_.Clear();
  complete_ = false;
  subPacketCount_ = 0;
  shownSubPacket_ = 1;
  header_.reset();
  if (index_.Total() < 1) {
    current_ = 0;
    title_ = "No Spectra Acquired";
    titleColor_ = kRed;
    return;
  }
  Select(source, 1);
}

void SpectrumBrowser::Reindex(const SpectrumSource& source) {
  const std::vector<std::int64_t>& before = index_.Slots(current_);
  // Taken before index_ is replaced: the first slot identifies the spectrum on show, while its
  // number may change.
  const std::int64_t first = before.empty() ? 0 : before.front();
  const bool wasComplete = index_.IsComplete(current_);
  // Saved because Select goes back to the first sub-packet.
  const std::int64_t subPacket = shownSubPacket_;
  index_ = AssembleSpectrumIndex(source.store);
  if (index_.Total() < 1) return;
  std::int64_t n = 0;
  for (std::int64_t k = 1; k <= index_.Total() && first > 0; ++k) {
    const std::vector<std::int64_t>& slots = index_.Slots(k);
    // Completeness must match as well as the first slot. A GC spectrum numbered 5 after 3 complete
    // ones becomes 6 once another complete one is added, and is found again here.
    if (!slots.empty() && slots.front() == first && index_.IsComplete(k) == wasComplete) {
      n = k;
      break;
    }
  }
  if (n == 0) {
    if (current_ != 0) return;  // what was on show is not a spectrum of the index
    n = 1;
  }
  Select(source, n);
  if (subPacket >= 1 && subPacket <= subPacketCount_) ShowSubPacket(source, subPacket);
}

void SpectrumBrowser::Select(const SpectrumSource& source, std::int64_t n) {
  if (!index_.Valid(n)) return;
  current_ = n;
  titleColor_ = kBlack;
  bins_.Clear();
  const std::vector<std::int64_t>& slots = index_.Slots(n);
  if (!index_.IsComplete(n)) {
    // GC spectra are counted from 1 in the title: with 3 complete spectra, number 5 is GC spectrum
    // 2.
    title_ = "GC spectrum number " + Dec(n - index_.CompleteCount);
    complete_ = false;
    subPacketCount_ = 0;
  } else {
    title_ = "Complete spectrum number " + Dec(n);
    complete_ = true;
    subPacketCount_ = static_cast<std::int64_t>(slots.size());
    TelemetryFile file(source.fileName);
    ReadCompleteSpectrum(file, source.byteReverse, source.store, index_, n, bins_);
  }
  // 0 is left for a complete spectrum without sub-packets.
  shownSubPacket_ = subPacketCount_ > 0 || !complete_ ? 1 : 0;
  Display_Spectrum_Information(source, slots.empty() ? 0 : slots.front());
}

void SpectrumBrowser::ShowSubPacket(const SpectrumSource& source, std::int64_t s) {
  if (!complete_ || s < 1 || s > subPacketCount_) return;
  shownSubPacket_ = s;
  Display_Spectrum_Information(source, index_.Slots(current_)[static_cast<size_t>(s - 1)]);
}

void SpectrumBrowser::Display_Spectrum_Information(const SpectrumSource& source,
                                                   std::int64_t entry) {
  // Cleared first, so each early return below leaves the panel empty and not with the previous
  // header.
  header_.reset();
  if (!source.store.ScienceList.Valid(entry)) return;
  const std::int64_t p = source.store.ScienceList[entry].FilePosition;
  if (p <= 0) return;  // OSK entries carry no byte position
  TelemetryFile file(source.fileName);
  header_ = ReadSubPacketHeader(file, source.byteReverse, p);
}

std::string SpectrumBrowser::SubPacketLabel() const {
  return "Sub-packet " + Dec(shownSubPacket_) + " viewed of " + Dec(subPacketCount_);
}

DisplayList SpectrumBrowser::Graph() const {
  DisplayList g = Draw_Graph_Axis(view_);
  if (complete_) Draw_Spectrum(g, view_, bins_);
  return g;
}

std::string SpectrumBrowser::ReadoutAt(double x) const {
  const std::optional<std::int64_t> bin = view_.BinAtX(x);
  if (!bin || current_ == 0) return "";
  std::string text = "Bin " + Dec(*bin) + "   ";
  const auto b = static_cast<size_t>(*bin);
  // Evaluated from left to right, so Written is looked up only for a bin within BinsRead.
  if (!complete_ || *bin > bins_.BinsRead || !bins_.Written[b]) return text + "not read";
  return text + "count " + FormatGeneral(bins_.Counts[b]);
}

}  // namespace taviron
