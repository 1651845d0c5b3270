// taviron-cli export: the four exports of the Export menu, writing the same
// bytes as the dialogs for the same choices.
//
//   export hk|aux|dscal|spectra --format FMT [--from A] [--to B] [--all]
//          [--delimiter tab|comma|semicolon] [--decimal point|comma]
//          [--layout sheet|analysis] [--data N] [--sensors LIST] [--ad590 T]
//          [--no-byte-reverse] [--base-dir DIR] FILE OUT
//
// --data N picks the N-th data-format option in the dialog's order;
// --sensors the housekeeping check boxes ("1-5,22,28").  From and To default
// to the whole list.  The decimal separator is the C library locale's
// (LC_ALL, LC_NUMERIC, LANG), as the dialogs take the user's, unless
// --decimal says otherwise; it also reads --ad590.  --layout analysis writes
// the analysis table (comma-separated, one header row).  An export that
// writes no data row says so on stderr.  OUT "-" writes to standard output.
// Exit codes: 0 written; 2 bad input, including an invalid range (the
// dialog's range message on stderr); 3 the output could not be written (the
// earlier file of that name is kept; a telemetry file or a target that is
// not a regular file is refused).

#include "cli/cli_export.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_parser.h"
#include "cli/cli_progress.h"
#include "cli/cli_session.h"
#include "core/display/number_format.h"
#include "core/display/plain_text.h"
#include "core/export/auxiliary_export.h"
#include "core/export/ds_cal_export.h"
#include "core/export/export_file.h"
#include "core/export/export_kind.h"
#include "core/export/export_range.h"
#include "core/export/export_settings.h"
#include "core/export/export_target.h"
#include "core/export/export_text.h"
#include "core/export/housekeeping_export.h"
#include "core/export/spectra_export.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

constexpr const char* kPrefix = "taviron-cli export: ";

constexpr int kMostDataOptions = static_cast<int>(kAuxFormatCaptions.size());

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

namespace {

// The command line of an export.
struct ExportOptions {
  CommonOptions common;
  std::string kindName;
  std::string file;
  std::string outPath;
  std::optional<std::string> fromText;
  std::optional<std::string> toText;
  bool all = false;
  std::optional<ExportDelimiter> delimiter;
  std::optional<char> decimal;
  ExportLayout layout = ExportLayout::Sheet;
  int data = 1;
  std::optional<std::vector<int>> sensors;
  std::optional<std::string> ad590;
  bool quiet = false;
  bool ToStdout() const { return outPath == "-"; }
};

// The option table of the export command.
void DeclareExportOptions(CommandParser& parser, ExportOptions& o) {
  CLI::App& app = parser.App();
  parser.AddLoadOptions(o.common);
  app.add_option("KIND", o.kindName, "hk, aux, dscal or spectra")
      ->type_name("")
      ->required()
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseExportKindName(v) ? ""
                                      : "unknown export '" + v + "' (hk, aux, dscal or spectra)";
      }));
  app.add_option("FILE", o.file, "the telemetry file")->type_name("")->required();
  app.add_option("OUT", o.outPath, "the file to write; - writes to standard output")
      ->type_name("")
      ->required();
  parser.AddQuietOption(o.quiet);
  parser.AddOptional("--from", o.fromText, "first item of the range (default 1)")->type_name("A");
  parser.AddOptional("--to", o.toText, "last item of the range (default: the last)")
      ->type_name("B");
  app.add_flag("--all", o.all, "the whole list (as the \"All\" box)");
  app.add_option_function<std::string>(
         "--delimiter", [&o](const std::string& v) { o.delimiter = ParseDelimiterName(v); },
         "tab (default), comma or semicolon")
      ->type_name("D")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseDelimiterName(v) ? "" : "must be tab, comma or semicolon";
      }));
  app.add_option_function<std::string>(
         "--decimal",
         [&o](const std::string& v) { o.decimal = SameKeyword(v, "comma") ? ',' : '.'; },
         "decimal separator of numbers: point or comma (default: the locale's)")
      ->type_name("SEP")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return SameKeyword(v, "point") || SameKeyword(v, "comma") ? "" : "must be point or comma";
      }));
  app.add_option_function<std::string>(
         "--layout", [&o](const std::string& v) { o.layout = *ParseLayoutName(v); },
         "sheet (default: the dialogs' file) or analysis (one header row, comma-separated)")
      ->type_name("L")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseLayoutName(v) ? "" : "must be sheet or analysis";
      }));
  app.add_option("--data", o.data, "the N-th data-format option of the dialog (default 1)")
      ->type_name("N")
      ->check(CLI::Range(1, kMostDataOptions));
  app.add_option_function<std::string>(
         "--sensors", [&o](const std::string& v) { o.sensors = ParseSensorList(v); },
         "hk: the ticked sensors, such as 1-5,22,28")
      ->type_name("LIST")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseSensorList(v) ? "" : "needs a list of sensors 1..36 such as 1-5,22,28";
      }));
  parser
      .AddOptional("--ad590", o.ad590, "aux: the AD590 temperature of the with-correction format")
      ->type_name("T");
}

// The writer settings of the command line, as the dialogs make theirs.
ExportWriterSettings WriterSettings(const ExportOptions& o) {
  ExportWriterSettings settings;
  settings.delimiter = o.delimiter.value_or(ExportDelimiter::Tab);
  settings.layout = o.layout;
  settings.userDecimalSeparator = o.decimal ? *o.decimal : CLocaleDecimalSeparator();
  return settings;
}

// The items an export chooses from, with the docking-station list.
std::int64_t ItemCount(const Session& state, ExportKind kind,
                       std::vector<std::int64_t>& dsCalList) {
  switch (kind) {
    case ExportKind::Housekeeping:
      return state.Store().HousekeepingList.Count();
    case ExportKind::Auxiliary:
      return state.Store().ScienceList.Count();
    case ExportKind::DsCal:
      dsCalList = BuildDsCalList(state);
      return static_cast<std::int64_t>(dsCalList.size());
    case ExportKind::Spectra:
      return SpectraCount(state.Store());
  }
  return 0;
}

std::optional<ExportError> WriteContent(Session& state, ExportKind kind, const ExportOptions& o,
                                        const ExportTextOptions& text, const ExportRange& range,
                                        const std::vector<std::int64_t>& dsCalList,
                                        ExportFile& file, const ProgressFn& progress) {
  switch (kind) {
    case ExportKind::Housekeeping: {
      HousekeepingExportRequest r;
      r.Use(text);
      r.range = range;
      r.format = static_cast<HkDataFormat>(o.data - 1);
      if (o.sensors) r.sensors = *o.sensors;
      return WriteHousekeepingExport(state, r, file, progress);
    }
    case ExportKind::Auxiliary: {
      AuxiliaryExportRequest r;
      r.Use(text);
      r.range = range;
      r.format = static_cast<AuxDataFormat>(o.data - 1);
      if (o.ad590) r.temperatureText = *o.ad590;
      return WriteAuxiliaryExport(state, r, file, progress);
    }
    case ExportKind::DsCal: {
      DsCalExportRequest r;
      r.Use(text);
      r.range = range;
      r.format = static_cast<DsCalDataFormat>(o.data - 1);
      r.sourceName = state.DataFileName();
      return WriteDsCalExport(state, dsCalList, r, file, progress);
    }
    case ExportKind::Spectra: {
      SpectraExportRequest r;
      r.Use(text);
      r.range = range;
      r.format = static_cast<SpectraDataFormat>(o.data - 1);
      r.sourceName = state.DataFileName();
      return WriteSpectraExport(state, r, file, progress);
    }
  }
  return std::nullopt;
}

}  // namespace

char CLocaleDecimalSeparator() {
  const std::lconv* conventions = std::localeconv();
  return DecimalSeparatorOf(conventions != nullptr && conventions->decimal_point != nullptr
                                ? conventions->decimal_point
                                : ".");
}

int RunExportCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  ExportOptions o;
  CommandParser parser("export", "The exports of the Export menu, with the bytes of the dialogs.");
  DeclareExportOptions(parser, o);
  if (std::optional<int> rc = parser.Parse(args, out, err)) return *rc;
  const ExportKind kind = *ParseExportKindName(o.kindName);
  if (o.data > DataFormatCount(kind)) {
    return parser.OptionError(
        err, "--data: must be 1.." + std::to_string(DataFormatCount(kind)) + " for " + o.kindName);
  }
  if (o.sensors && kind != ExportKind::Housekeeping) {
    return parser.OptionError(err, "--sensors applies to hk only");
  }
  if (o.ad590 && kind != ExportKind::Auxiliary) {
    return parser.OptionError(err, "--ad590 applies to aux only");
  }
  if (o.layout == ExportLayout::Analysis && o.delimiter && *o.delimiter != ExportDelimiter::Comma) {
    return parser.OptionError(err, "--delimiter: the analysis table is always comma-separated");
  }
  if (o.layout == ExportLayout::Analysis && o.decimal && *o.decimal != '.') {
    return parser.OptionError(
        err, "--decimal comma: the analysis table always writes numbers with a full stop");
  }
  const ExportWriterSettings settings = WriterSettings(o);
  if (o.ad590 && !settings.ParseTypedNumber(*o.ad590)) {
    return parser.OptionError(err, "--ad590: '" + *o.ad590 + "' is not a number");
  }

  ProgressLine progress(err, "export", ProgressLine::Wanted(o.quiet));
  std::optional<Session> state;
  if (int rc = OpenSession(o.common, o.file, state, err, "export",
                           progress.Stage("loading " + PrintablePath(o.file)));
      rc != 0) {
    return rc;
  }

  std::vector<std::int64_t> dsCalList;
  const std::int64_t count = ItemCount(*state, kind, dsCalList);
  if (count < 1) {
    // What is missing, not a range message.
    if (kind == ExportKind::Spectra) {
      err << kPrefix << o.file << ": " << kNoSpectraMessage << "\n";
    } else {
      err << kPrefix << o.file << ": " << NothingToExportMessage(*state, kind) << "\n";
    }
    return 2;
  }
  if (o.all || !o.fromText) o.fromText = "1";
  if (o.all || !o.toText) o.toText = Dec(count);
  const std::optional<ExportRange> range = CheckExportRange(*o.fromText, *o.toText, count);
  if (!range) {
    err << kPrefix << RangeMessageOf(kind) << "\n";
    return 2;
  }

  ExportFile file;
  // "-" is standard output, written as the export goes (a reader that
  // stops early is no fault).
  if (std::optional<ExportError> e =
          o.ToStdout() ? file.CreateOnStream(stdout, "standard output")
                       : file.Create(o.outPath, ProtectedFilesOf(TelemetryFilesOf(*state)))) {
    err << kPrefix << e->MessageText() << "\n";
    return 3;
  }
  const ProgressFn writing = progress.Stage("writing " + PrintablePath(o.outPath));
  const std::optional<ExportError> e = WriteExport(file, [&] {
    return WriteContent(*state, kind, o, settings.TextOptions(), *range, dsCalList, file, writing);
  });
  progress.Clear();
  if (e && o.ToStdout() && file.SystemError() == EPIPE) return 0;
  if (e) {
    err << kPrefix << e->MessageText() << "\n";
    return 3;
  }
  if (file.DataRows() == 0) {
    err << kPrefix << o.outPath << ": " << NoDataRowsMessage(*state, kind) << "\n";
  }
  if (const std::string notice = SpreadsheetLimitNotice(file.Lines(), file.Columns());
      !notice.empty()) {
    err << kPrefix << o.outPath << ": " << notice << "\n";
  }
  return 0;
}

}  // namespace taviron
