#pragma once

// Spectra of the loaded file: numbering (complete spectra first, then GC
// spectra), assembly of the sub-packets of each complete spectrum, the
// sub-packet header and the decoding of bin words.  Used by the spectrum
// window and the spectra export, each building its own index.

#include <array>
#include <cstdint>
#include <vector>

#include "core/telemetry/packet_store.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

inline constexpr int kSpectrumBins = 1025;    // bins 0..1024
inline constexpr int kSpectrumSlots = 10;     // sub-packet slots of a row
inline constexpr int kSpectrumSlotsRead = 9;  // sub-packets read per spectrum

struct SpectrumIndex {
  std::int64_t CompleteCount = 0;  // C: rows 1..C are complete spectra
  std::int64_t GcCount = 0;        // G: rows C+1..C+G are GC spectra
  // Rows[n] (n = 1..Total()) holds the science entry numbers of the
  // spectrum's sub-packets in slot order (slot 1 first); Rows[0] is unused.
  std::vector<std::vector<std::int64_t>> Rows = std::vector<std::vector<std::int64_t>>(1);

  std::int64_t Total() const { return CompleteCount + GcCount; }
  bool IsComplete(std::int64_t n) const { return n >= 1 && n <= CompleteCount; }
  bool Valid(std::int64_t n) const { return n >= 1 && n <= Total(); }
  // Science entry numbers of spectrum n's sub-packets (empty when n is not a
  // spectrum number).
  const std::vector<std::int64_t>& Slots(std::int64_t n) const {
    static const std::vector<std::int64_t> kNone;
    return Valid(n) && n < static_cast<std::int64_t>(Rows.size()) ? Rows[static_cast<size_t>(n)]
                                                                  : kNone;
  }
};

// Builds the index from the science list.  Complete spectra are counted
// from their start sub-packets, so a file with more starts than the store's
// complete-spectra count, or a spectrum of more than ten sub-packets, grows
// the index instead of overflowing it.
SpectrumIndex AssembleSpectrumIndex(const PacketStore& store);

// Count of a bin word: Int(w / 16) * 2^(w mod 16).
double DecodeBinWord(std::uint16_t w);

struct SpectrumBins {
  std::array<double, kSpectrumBins> Counts{};
  std::array<bool, kSpectrumBins> Written{};
  std::int64_t BinsRead = 0;
  void Clear() { *this = SpectrumBins{}; }
  // Highest bin written by the reading, or -1 when none was.
  std::int64_t LastWrittenBin() const {
    for (std::int64_t b = kSpectrumBins - 1; b >= 0; --b) {
      if (Written[static_cast<size_t>(b)]) return b;
    }
    return -1;
  }
};

// Reads complete spectrum n (at most nine sub-packets) into `bins`, which is
// cleared first.  Bins past 1024 are not written.  OSK spectra have no bins.
void ReadCompleteSpectrum(TelemetryFile& file, bool byteReverse, const PacketStore& store,
                          const SpectrumIndex& index, std::int64_t n, SpectrumBins& bins);

struct SubPacketHeader {
  bool DeuTermination = false;
  bool PossibleDataLoss = false;
  std::uint16_t RicaOverflows = 0;
  std::uint16_t FirstOverflow = 0;
  std::uint16_t Deus = 0;
  std::uint16_t FirstDeu = 0;
  std::uint16_t FirstBin = 0;
  std::uint16_t NumberOfBins = 0;
};
// Header fields at offsets 18..30 of the sub-packet at `filePosition`; all
// zero for a position below 1 (OSK entries).
SubPacketHeader ReadSubPacketHeader(TelemetryFile& file, bool byteReverse,
                                    std::int64_t filePosition);

}  // namespace taviron
