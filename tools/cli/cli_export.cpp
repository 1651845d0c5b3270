// taviron-cli export: the four exports of the Export menu, writing the same
// bytes as the dialogs for the same choices.
//
//   export hk|aux|dscal|spectra --format FMT [--from A] [--to B] [--all]
//          [--delimiter tab|comma|semicolon] [--data N] [--sensors LIST]
//          [--ad590 T] [--no-byte-reverse] [--base-dir DIR] FILE OUT
//
// --data N picks the N-th data-format option in the dialog's order;
// --sensors the housekeeping check boxes ("1-5,22,28").  From and To default
// to the whole list.  Exit codes: 0 written; 1 the output file could not be
// written (the earlier file of that name is kept); 2 bad input, including an
// invalid range (the dialog's range message on stderr).

#include "cli/cli_export.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_session.h"
#include "core/display/number_format.h"
#include "core/export/auxiliary_export.h"
#include "core/export/ds_cal_export.h"
#include "core/export/export_file.h"
#include "core/export/export_range.h"
#include "core/export/export_text.h"
#include "core/export/housekeeping_export.h"
#include "core/export/spectra_export.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

constexpr const char* kPrefix = "taviron-cli export: ";

enum class ExportKind { Housekeeping, Auxiliary, DsCal, Spectra };

std::optional<ExportKind> ParseKind(const std::string& s) {
  if (s == "hk") return ExportKind::Housekeeping;
  if (s == "aux") return ExportKind::Auxiliary;
  if (s == "dscal") return ExportKind::DsCal;
  if (s == "spectra") return ExportKind::Spectra;
  return std::nullopt;
}

int OptionCount(ExportKind kind) {
  switch (kind) {
    case ExportKind::Housekeeping:
      return static_cast<int>(kHkFormatCaptions.size());
    case ExportKind::Auxiliary:
      return static_cast<int>(kAuxFormatCaptions.size());
    case ExportKind::DsCal:
      return static_cast<int>(kDsCalFormatCaptions.size());
    case ExportKind::Spectra:
      return static_cast<int>(kSpectraFormatCaptions.size());
  }
  return 0;
}

const char* RangeMessage(ExportKind kind) {
  switch (kind) {
    case ExportKind::Housekeeping:
      return kHkRangeMessage;
    case ExportKind::Auxiliary:
      return kAuxRangeMessage;
    case ExportKind::DsCal:
      return kDsCalRangeMessage;
    case ExportKind::Spectra:
      return kSpectraRangeMessage;
  }
  return "";
}

bool ParseInt(const std::string& s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

}  // namespace

// "1-5,22,28" -> 1 2 3 4 5 22 28; every number within 1..36.
std::optional<std::vector<int>> ParseSensorList(const std::string& text) {
  std::vector<int> sensors;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(start, comma - start);
    const size_t dash = item.find('-');
    int a = 0;
    int b = 0;
    if (dash == std::string::npos) {
      if (!ParseInt(item, a)) return std::nullopt;
      b = a;
    } else if (!ParseInt(item.substr(0, dash), a) || !ParseInt(item.substr(dash + 1), b) || b < a) {
      return std::nullopt;
    }
    if (a < 1 || b > kHkSensorBoxes) return std::nullopt;
    for (int s = a; s <= b; ++s) sensors.push_back(s);
    start = comma + 1;
  }
  return sensors;
}

int RunExportCommand(const CliArgs& argsIn, std::ostream& out, std::ostream& err) {
  (void)out;
  CliArgs args = argsIn;
  CommonOptions common;
  if (std::string e = ParseCommonOptions(args, common); !e.empty()) {
    err << kPrefix << e << "\n";
    return 2;
  }
  std::vector<std::string> positional;
  std::optional<std::string> fromText;
  std::optional<std::string> toText;
  bool all = false;
  ExportDelimiter delimiter = ExportDelimiter::Tab;
  int data = 1;
  std::optional<std::vector<int>> sensors;
  std::optional<std::string> ad590;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takesValue = a == "--from" || a == "--to" || a == "--delimiter" || a == "--data" ||
                            a == "--sensors" || a == "--ad590";
    if (takesValue && i + 1 >= args.size()) {
      err << kPrefix << a << " needs a value\n";
      return 2;
    }
    if (a == "--from") {
      fromText = args[++i];
    } else if (a == "--to") {
      toText = args[++i];
    } else if (a == "--all") {
      all = true;
    } else if (a == "--delimiter") {
      const std::optional<ExportDelimiter> d = ParseDelimiterName(args[++i]);
      if (!d) {
        err << kPrefix << "--delimiter must be tab, comma or semicolon\n";
        return 2;
      }
      delimiter = *d;
    } else if (a == "--data") {
      if (!ParseInt(args[++i], data)) {
        err << kPrefix << "--data needs an option number\n";
        return 2;
      }
    } else if (a == "--sensors") {
      sensors = ParseSensorList(args[++i]);
      if (!sensors) {
        err << kPrefix << "--sensors needs a list of sensors 1..36 such as 1-5,22,28\n";
        return 2;
      }
    } else if (a == "--ad590") {
      ad590 = args[++i];
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      err << kPrefix << "unknown option " << Printable(a) << "\n";
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 3) {
    err << kPrefix << "expected hk|aux|dscal|spectra, FILE and OUT\n";
    return 2;
  }
  const std::optional<ExportKind> kind = ParseKind(positional[0]);
  if (!kind) {
    err << kPrefix << "unknown export '" << Printable(positional[0])
        << "' (hk, aux, dscal or spectra)\n";
    return 2;
  }
  if (data < 1 || data > OptionCount(*kind)) {
    err << kPrefix << "--data must be 1.." << OptionCount(*kind) << " for " << positional[0]
        << "\n";
    return 2;
  }
  if (sensors && *kind != ExportKind::Housekeeping) {
    err << kPrefix << "--sensors applies to hk only\n";
    return 2;
  }
  if (ad590 && *kind != ExportKind::Auxiliary) {
    err << kPrefix << "--ad590 applies to aux only\n";
    return 2;
  }

  std::optional<Session> state;
  if (int rc = OpenSession(common, positional[1], state, err, "export"); rc != 0) return rc;

  std::vector<std::int64_t> dsCalList;
  std::int64_t count = 0;
  switch (*kind) {
    case ExportKind::Housekeeping:
      count = state->Store().HousekeepingList.Count();
      break;
    case ExportKind::Auxiliary:
      count = state->Store().ScienceList.Count();
      break;
    case ExportKind::DsCal:
      dsCalList = BuildDsCalList(*state);
      count = static_cast<std::int64_t>(dsCalList.size());
      break;
    case ExportKind::Spectra:
      count = SpectraCount(state->Store());
      if (count < 1) {
        err << kNoSpectraMessage << "\n";
        return 2;
      }
      break;
  }
  if (all || !fromText) fromText = "1";
  if (all || !toText) toText = Dec(count);
  const std::optional<ExportRange> range = CheckExportRange(*fromText, *toText, count);
  if (!range) {
    err << RangeMessage(*kind) << "\n";
    return 2;
  }

  const char d = DelimiterChar(delimiter);
  ExportFile file;
  if (std::optional<ExportError> e = file.Create(positional[2])) {
    err << kPrefix << e->MessageText() << "\n";
    return 1;
  }
  std::optional<ExportError> e;
  switch (*kind) {
    case ExportKind::Housekeeping: {
      HousekeepingExportRequest r;
      r.range = *range;
      r.delimiter = d;
      r.format = static_cast<HkDataFormat>(data - 1);
      if (sensors) r.sensors = *sensors;
      e = WriteHousekeepingExport(*state, r, file);
      break;
    }
    case ExportKind::Auxiliary: {
      AuxiliaryExportRequest r;
      r.range = *range;
      r.delimiter = d;
      r.format = static_cast<AuxDataFormat>(data - 1);
      if (ad590) r.temperatureText = *ad590;
      e = WriteAuxiliaryExport(*state, r, file);
      break;
    }
    case ExportKind::DsCal: {
      DsCalExportRequest r;
      r.range = *range;
      r.delimiter = d;
      r.format = static_cast<DsCalDataFormat>(data - 1);
      r.sourceName = state->DataFileName();
      e = WriteDsCalExport(*state, dsCalList, r, file);
      break;
    }
    case ExportKind::Spectra: {
      SpectraExportRequest r;
      r.range = *range;
      r.delimiter = d;
      r.format = static_cast<SpectraDataFormat>(data - 1);
      r.sourceName = state->DataFileName();
      e = WriteSpectraExport(*state, r, file);
      break;
    }
  }
  if (!e) e = file.Commit();
  if (e) {
    file.Abandon();
    err << kPrefix << e->MessageText() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace taviron
