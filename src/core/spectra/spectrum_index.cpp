/*
 * Groups the flat list of science packets into numbered spectra and reads the bins and header
 * words of their sub-packets from the telemetry file. The index holds only entry numbers; reading
 * a spectrum follows them through the store to file positions, so an index must be used with the
 * store it was built from. Entry and row numbers both start at 1.
 */
#include "core/spectra/spectrum_index.h"

#include <algorithm>
#include <cmath>

namespace taviron {

namespace {

// The binary walk takes the flags from the top two bits of the sequence word, so this tests the
// higher one; flags of 3, with both bits set, mark a start too.
constexpr std::uint8_t kStartFlag = 2;

bool IsStartSubPacket(const PacketEntry& e) {
  return e.Kind == PacketKind::IsotopeSpectrum && (e.SequenceFlags & kStartFlag) != 0;
}

}  // namespace

SpectrumIndex AssembleSpectrumIndex(const PacketStore& store) {
  const EntryList& list = store.ScienceList;
  const std::int64_t n = list.Count();

  // Count the start sub-packets and GC packets first, so that a file with
  // more starts than the stored count still gets a row for every spectrum.
  std::int64_t starts = 0;
  std::int64_t gcPackets = 0;
  for (const PacketEntry& e : list) {
    if (IsStartSubPacket(e)) ++starts;
    if (e.Kind == PacketKind::GcSpectrum) ++gcPackets;
  }

  SpectrumIndex index;
  // The larger count wins, so rows can stay empty: 5 stored against 3 starts leaves rows 4 and 5
  // empty and puts the first GC spectrum in row 6.
  index.CompleteCount = std::max<std::int64_t>(store.Counts.CompleteSpectraCount, starts);
  index.GcCount = gcPackets;
  index.Rows.assign(static_cast<size_t>(index.Total() + 1), {});

  std::int64_t k = 0;  // complete spectra found
  std::int64_t g = 0;  // GC spectra found
  // An isotope sub-packet before the first start, or between a GC packet and the next start, joins
  // no row.
  for (std::int64_t i = 1; i <= n; ++i) {
    const PacketEntry& e = list[i];
    if (IsStartSubPacket(e)) {
      ++k;
      std::vector<std::int64_t>& row = index.Rows[static_cast<size_t>(k)];
      row.push_back(i);
      // The spectrum runs to just before the next start or GC packet; other
      // science packets in between are skipped.  The end flag is not used.
      for (std::int64_t j = i + 1; j <= n; ++j) {
        const PacketEntry& next = list[j];
        if (next.Kind == PacketKind::GcSpectrum) break;
        if (next.Kind != PacketKind::IsotopeSpectrum) continue;
        if (IsStartSubPacket(next)) break;
        row.push_back(j);
      }
    }
    if (e.Kind == PacketKind::GcSpectrum) {
      ++g;
      index.Rows[static_cast<size_t>(index.CompleteCount + g)].push_back(i);
    }
  }
  return index;
}

// 0x0123 is 291, which gives 18 * 2^3 = 144.
double DecodeBinWord(std::uint16_t w) { return std::ldexp(static_cast<double>(w / 16), w % 16); }

void ReadCompleteSpectrum(TelemetryFile& file, bool byteReverse, const PacketStore& store,
                          const SpectrumIndex& index, std::int64_t n, SpectrumBins& bins) {
  bins.Clear();
  if (!index.IsComplete(n) || n >= static_cast<std::int64_t>(index.Rows.size())) return;
  const std::vector<std::int64_t>& row = index.Rows[static_cast<size_t>(n)];
  const size_t slots = std::min<size_t>(row.size(), kSpectrumSlotsRead);
  for (size_t s = 0; s < slots; ++s) {
    if (!store.ScienceList.Valid(row[s])) continue;
    const std::int64_t p = store.ScienceList[row[s]].FilePosition;
    if (p <= 0) continue;  // OSK entries carry no byte position
    const std::int64_t first = file.Get_Word(p + 28, byteReverse);
    const std::int64_t count = file.Get_Word(p + 30, byteReverse);
    for (std::int64_t j = 0; j < count; ++j) {
      const std::int64_t bin = first + j;
      // Bins only rise within a sub-packet, so the first one out of range ends it: first 1000 with
      // count 100 stores bins 1000 to 1024 and adds 25 to BinsRead.
      if (bin >= kSpectrumBins) break;  // the bins end at 1024
      const std::uint16_t w = file.Get_Word(p + 32 + 2 * j, byteReverse);
      bins.Counts[static_cast<size_t>(bin)] = DecodeBinWord(w);
      bins.Written[static_cast<size_t>(bin)] = true;
      // Counts words stored, not distinct bins: where sub-packets overlap, the later value stays
      // and the bin is counted twice.
      ++bins.BinsRead;
    }
  }
}

SubPacketHeader ReadSubPacketHeader(TelemetryFile& file, bool byteReverse,
                                    std::int64_t filePosition) {
  SubPacketHeader h;
  if (filePosition <= 0) return h;
  const std::uint16_t status = file.Get_Word(filePosition + 18, byteReverse);
  h.DeuTermination = (status & 32768) != 0;
  h.PossibleDataLoss = (status & 16384) != 0;
  h.RicaOverflows = file.Get_Word(filePosition + 20, byteReverse);
  h.FirstOverflow = file.Get_Word(filePosition + 22, byteReverse);
  h.Deus = file.Get_Word(filePosition + 24, byteReverse);
  h.FirstDeu = file.Get_Word(filePosition + 26, byteReverse);
  h.FirstBin = file.Get_Word(filePosition + 28, byteReverse);
  h.NumberOfBins = file.Get_Word(filePosition + 30, byteReverse);
  return h;
}

}  // namespace taviron
