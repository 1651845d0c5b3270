#pragma once

// The exports by kind: one descriptor per kind holds everything that
// differs between them (its words, texts, data formats and layouts, which
// items it counts, whether it takes a lander-time range, and its writer).
// The dialogs, the Export menu and taviron-cli's export command all take
// the kinds from this one table; a new export is one row here, its writer,
// and its dialog row on the window side.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export_file.h"
#include "core/export/export_range.h"
#include "core/export/export_settings.h"
#include "core/telemetry/loader.h"

namespace taviron {

class Session;
class EntryList;

// The items an export chooses from: their number (the range limit) and,
// where the items are not entries of a store list, the entry number of
// each (the docking-station list).
struct ExportItems {
  std::int64_t count = 0;
  std::vector<std::int64_t> entries;
};

// What the dialog or the command line chose for one export.
struct ExportJob {
  ExportTextOptions text;
  ExportRange range;
  int format = 0;            // the data-format option, 0-based
  std::vector<int> sensors;  // the ticked sensors (kinds that take them)
  // The typed AD590 temperature (kinds that take one); nullopt: the
  // dialog's initial text.
  std::optional<std::string> temperatureText;
  std::string sourceName;  // the file named in a first line
};

using ExportWriteFn = std::optional<ExportError> (*)(const Session& state, const ExportItems& items,
                                                     const ExportJob& job, ExportFile& out,
                                                     const ProgressFn& progress);

struct ExportKindDescriptor {
  const char* name;     // "housekeeping", in messages
  const char* cliWord;  // "hk": taviron-cli export's KIND
  const char* caption;  // the dialog's caption
  const char* rangeFrame;
  const char* formatFrame;
  const char* rangeMessage;
  std::span<const char* const> formats;   // data-format captions, in dialog order
  std::span<const ExportLayout> layouts;  // the layouts it writes
  // The count rule: the items of the loaded file.
  ExportItems (*items)(const Session& state);
  // The store list whose lander times pick the range, or nullptr when the
  // kind is chosen by item numbers only.
  const EntryList* (*timeList)(const Session& state);
  // The export reads packets from the telemetry file (so the file must
  // still be the one read); otherwise it writes from the store alone.
  bool readsFile;
  bool takesSensors;      // one column per ticked sensor
  bool takesTemperature;  // a typed AD590 temperature
  // The dialog ticks "All" when it opens.
  bool allOnOpen;
  ExportWriteFn write;
  // Why the loaded file gives the export nothing to choose from (its
  // count is 0), such as "The file holds no housekeeping packets: is Byte
  // Reverse right for this file?".
  std::string (*nothingToExport)(const Session& state);
  // Why an export wrote no data row (the file is valid, and has its header).
  std::string (*noDataRows)(const Session& state);

  int DataFormatCount() const { return static_cast<int>(formats.size()); }
  bool WritesLayout(ExportLayout layout) const;
};

// Every export, in the order of the CLI words (the Export menu has its own
// order, on the window side).
std::span<const ExportKindDescriptor> ExportKinds();
// The kind of a CLI word ("hk", "aux", "dscal", "spectra"; any case), or
// nullptr.
const ExportKindDescriptor* FindExportKind(std::string_view cliWord);
// The kind of a CLI word that must exist (a dialog naming its own kind).
const ExportKindDescriptor& ExportKindOf(std::string_view cliWord);
// "hk, aux, dscal or spectra": the words of the kinds for which `has` holds,
// the last joined by `last` ("hk and aux").
std::string ExportKindWords(bool (*has)(const ExportKindDescriptor&) = nullptr,
                            const char* last = "or");
// The most data-format options of any kind.
int MostDataFormats();

}  // namespace taviron
