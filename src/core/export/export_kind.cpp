#include "core/export/export_kind.h"

#include <algorithm>

#include "core/display/plain_text.h"
#include "core/export/auxiliary_export.h"
#include "core/export/ds_cal_export.h"
#include "core/export/housekeeping_export.h"
#include "core/export/spectra_export.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

constexpr const char* kOskHasNoBytes = "OSK records carry no packet bytes";
constexpr ExportLayout kBothLayouts[] = {ExportLayout::Sheet, ExportLayout::Analysis};

// A binary file in which nothing was found but information packets reads
// like a file taken in the wrong byte order.
std::string ByteOrderHint(const Session& state) {
  const PacketCounts& c = state.Counts();
  // With 12 lander packets and no housekeeping or science packets the hint appears; a single
  // science packet suppresses it, and so does a file without lander packets.
  if (IsBinaryFormat(state.Format()) && c.LanderPacketCount > 0 && c.HousekeepingCount == 0 &&
      c.ScienceCount == 0) {
    // Starts with the colon because the callers append it directly to their sentence.
    return ": is Byte Reverse right for this file?";
  }
  return "";
}

std::string NoReadings(const Session&) {
  return "no data rows written: the range holds no readings";
}

// ---- housekeeping

ExportItems HousekeepingItems(const Session& state) {
  return {state.Store().HousekeepingList.Count(), {}};
}

const EntryList* HousekeepingTimes(const Session& state) { return &state.Store().HousekeepingList; }

std::optional<ExportError> WriteHousekeeping(const Session& state, const ExportItems&,
                                             const ExportJob& job, ExportFile& out,
                                             const ProgressFn& progress) {
  HousekeepingExportRequest r;
  r.Use(job.text);
  r.range = job.range;
  r.format = static_cast<HkDataFormat>(job.format);
  r.sensors = job.sensors;
  return WriteHousekeepingExport(state, r, out, progress);
}

std::string NoHousekeeping(const Session& state) {
  return "The file holds no housekeeping packets" + ByteOrderHint(state);
}

// ---- auxiliary

ExportItems ScienceItems(const Session& state) { return {state.Store().ScienceList.Count(), {}}; }

const EntryList* ScienceTimes(const Session& state) { return &state.Store().ScienceList; }

std::optional<ExportError> WriteAuxiliary(const Session& state, const ExportItems&,
                                          const ExportJob& job, ExportFile& out,
                                          const ProgressFn& progress) {
  AuxiliaryExportRequest r;
  r.Use(job.text);
  r.range = job.range;
  r.format = static_cast<AuxDataFormat>(job.format);
  if (job.temperatureText) r.temperatureText = *job.temperatureText;
  return WriteAuxiliaryExport(state, r, out, progress);
}

std::string NoScience(const Session& state) {
  return "The file holds no science packets" + ByteOrderHint(state);
}

std::string NoAuxiliaryReadings(const Session& state) {
  if (IsTextFormat(state.Format())) {
    return std::string("no data rows written: ") + kOskHasNoBytes +
           ", so auxiliary readings cannot be read";
  }
  return "no data rows written: the range holds no auxiliary data readings";
}

// ---- docking-station calibration

ExportItems DsCalItems(const Session& state) {
  ExportItems items;
  items.entries = BuildDsCalList(state);
  items.count = static_cast<std::int64_t>(items.entries.size());
  return items;
}

std::optional<ExportError> WriteDsCal(const Session& state, const ExportItems& items,
                                      const ExportJob& job, ExportFile& out,
                                      const ProgressFn& progress) {
  DsCalExportRequest r;
  r.Use(job.text);
  r.range = job.range;
  r.format = static_cast<DsCalDataFormat>(job.format);
  r.sourceName = job.sourceName;
  return WriteDsCalExport(state, items.entries, r, out, progress);
}

std::string NoDsCal(const Session& state) {
  if (IsTextFormat(state.Format())) {
    return std::string("The file holds no docking-station data (") + kOskHasNoBytes + ")";
  }
  return "The file holds no docking-station data" + ByteOrderHint(state);
}

// ---- spectra

ExportItems SpectraItems(const Session& state) { return {SpectraCount(state.Store()), {}}; }

std::optional<ExportError> WriteSpectra(const Session& state, const ExportItems&,
                                        const ExportJob& job, ExportFile& out,
                                        const ProgressFn& progress) {
  SpectraExportRequest r;
  r.Use(job.text);
  r.range = job.range;
  r.format = static_cast<SpectraDataFormat>(job.format);
  r.sourceName = job.sourceName;
  return WriteSpectraExport(state, r, out, progress);
}

std::string NoSpectra(const Session&) { return kNoSpectraMessage; }

// clang-format off
const ExportKindDescriptor kKinds[] = {
  // name            word       caption          range frame         format frame         range message
  {"housekeeping", "hk",      kHkCaption,      kHkRangeFrame,      kHkFormatFrame,      kHkRangeMessage,
   kHkFormatCaptions,      kBothLayouts, HousekeepingItems, HousekeepingTimes,
   /*readsFile=*/false, /*takesSensors=*/true,  /*takesTemperature=*/false, /*allOnOpen=*/true,
   WriteHousekeeping, NoHousekeeping, NoReadings},
  {"auxiliary",    "aux",     kAuxCaption,     kAuxRangeFrame,     kAuxFormatFrame,     kAuxRangeMessage,
   kAuxFormatCaptions,     kBothLayouts, ScienceItems,      ScienceTimes,
   /*readsFile=*/true,  /*takesSensors=*/false, /*takesTemperature=*/true,  /*allOnOpen=*/true,
   WriteAuxiliary, NoScience, NoAuxiliaryReadings},
  {"docking-station calibration", "dscal", kDsCalCaption, kDsCalRangeFrame, kDsCalFormatFrame, kDsCalRangeMessage,
   kDsCalFormatCaptions,   kBothLayouts, DsCalItems,        nullptr,
   /*readsFile=*/true,  /*takesSensors=*/false, /*takesTemperature=*/false, /*allOnOpen=*/false,
   WriteDsCal, NoDsCal, NoReadings},
  {"spectra",      "spectra", kSpectraCaption, kSpectraRangeFrame, kSpectraFormatFrame, kSpectraRangeMessage,
   kSpectraFormatCaptions, kBothLayouts, SpectraItems,      nullptr,
   /*readsFile=*/true,  /*takesSensors=*/false, /*takesTemperature=*/false, /*allOnOpen=*/false,
   WriteSpectra, NoSpectra, NoReadings},
};
// clang-format on

}  // namespace

bool ExportKindDescriptor::WritesLayout(ExportLayout layout) const {
  return std::find(layouts.begin(), layouts.end(), layout) != layouts.end();
}

std::span<const ExportKindDescriptor> ExportKinds() { return kKinds; }

const ExportKindDescriptor* FindExportKind(std::string_view cliWord) {
  for (const ExportKindDescriptor& kind : kKinds) {
    if (SameKeyword(cliWord, kind.cliWord)) return &kind;
  }
  return nullptr;
}

const ExportKindDescriptor& ExportKindOf(std::string_view cliWord) {
  const ExportKindDescriptor* kind = FindExportKind(cliWord);
  return kind ? *kind : kKinds[0];
}

std::string ExportKindWords(bool (*has)(const ExportKindDescriptor&), const char* last) {
  std::vector<const char*> words;
  for (const ExportKindDescriptor& kind : kKinds) {
    if (!has || has(kind)) words.push_back(kind.cliWord);
  }
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? std::string(" ") + last + " " : std::string(", ");
    text += words[i];
  }
  return text;
}

int MostDataFormats() {
  int most = 0;
  for (const ExportKindDescriptor& kind : kKinds) most = std::max(most, kind.DataFormatCount());
  return most;
}

}  // namespace taviron
