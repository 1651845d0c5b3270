// taviron-cli export: the four exports of the Export menu, writing the same
// bytes as the dialogs for the same choices.
//
//   export hk|aux|dscal|spectra --format FMT [--from A] [--to B] [--all]
//          [--time-from T] [--time-to T]
//          [--delimiter tab|comma|semicolon] [--decimal point|comma]
//          [--layout sheet|analysis] [--data N] [--sensors LIST]
//          [--sensor-set NAME] [--ad590 T]
//          [--no-byte-reverse] [--base-dir DIR] FILE OUT
//
// The kinds, their data formats and layouts are those of the export table
// (core/export/export_kind.h).  --data N picks the N-th data-format option
// in the dialog's order; --sensors the housekeeping check boxes
// ("1-5,22,28"), --sensor-set a set of EGSE_info\Sensor Sets.txt.  From and
// To default to the whole list.  --time-from and --time-to take the entries
// whose lander times lie between them (seconds, hh:mm:ss or d hh:mm:ss, as
// "Go to time"; one of them alone leaves the other end open), for the kinds
// chosen by lander time; they cannot be given with --from, --to or --all.  The decimal separator is
// the C library locale's (LC_ALL, LC_NUMERIC, LANG), as the dialogs take the user's, unless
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
#include "core/export/export_file.h"
#include "core/export/export_kind.h"
#include "core/export/export_range.h"
#include "core/export/export_settings.h"
#include "core/export/export_target.h"
#include "core/export/export_text.h"
#include "core/export/export_time_range.h"
#include "core/export/sensor_sets.h"
#include "core/shell/session.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

constexpr const char* kPrefix = "taviron-cli export: ";

}  // namespace

namespace {

// The command line of an export.
struct ExportOptions {
  CommonOptions common;
  std::string kindName;
  std::string file;
  std::string outPath;
  std::optional<std::string> fromText;
  std::optional<std::string> toText;
  std::optional<std::string> timeFrom;
  std::optional<std::string> timeTo;
  bool all = false;
  std::optional<ExportDelimiter> delimiter;
  std::optional<char> decimal;
  ExportLayout layout = ExportLayout::Sheet;
  int data = 1;
  std::optional<std::vector<int>> sensors;
  std::optional<std::string> sensorSet;
  std::optional<std::string> ad590;
  bool quiet = false;
  bool ToStdout() const { return outPath == "-"; }
};

bool HasTimes(const ExportKindDescriptor& kind) { return kind.timeList != nullptr; }
bool HasSensors(const ExportKindDescriptor& kind) { return kind.takesSensors; }
bool HasTemperature(const ExportKindDescriptor& kind) { return kind.takesTemperature; }
std::string TakesTimes() { return ExportKindWords(HasTimes, "and"); }

// The option table of the export command.
void DeclareExportOptions(CommandParser& parser, ExportOptions& o) {
  CLI::App& app = parser.App();
  parser.AddLoadOptions(o.common);
  app.add_option("KIND", o.kindName, ExportKindWords())
      ->type_name("")
      ->required()
      ->check(TextCheck([](const std::string& v) -> std::string {
        return FindExportKind(v) ? "" : "unknown export '" + v + "' (" + ExportKindWords() + ")";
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
  parser
      .AddOptional("--time-from", o.timeFrom,
                   TakesTimes() + ": the first lander time (seconds or d hh:mm:ss)")
      ->type_name("T");
  parser
      .AddOptional("--time-to", o.timeTo,
                   TakesTimes() + ": the last lander time (seconds or d hh:mm:ss)")
      ->type_name("T");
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
      ->check(CLI::Range(1, MostDataFormats()));
  app.add_option_function<std::string>(
         "--sensors", [&o](const std::string& v) { o.sensors = ParseSensorList(v); },
         "hk: the ticked sensors, such as 1-5,22,28")
      ->type_name("LIST")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseSensorList(v) ? "" : "needs a list of sensors 1..36 such as 1-5,22,28";
      }));
  parser
      .AddOptional("--sensor-set", o.sensorSet,
                   "hk: the sensors of a set of EGSE_info\\Sensor Sets.txt")
      ->type_name("NAME");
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

// The job of the command line, as the dialogs make theirs.
ExportJob JobOf(const ExportOptions& o, const ExportTextOptions& text, const ExportRange& range,
                const std::string& sourceName) {
  ExportJob job;
  job.text = text;
  job.range = range;
  job.format = o.data - 1;
  if (o.sensors) job.sensors = *o.sensors;
  if (o.ad590) job.temperatureText = *o.ad590;
  job.sourceName = sourceName;
  return job;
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
  const ExportKindDescriptor& kind = *FindExportKind(o.kindName);
  if (o.data > kind.DataFormatCount()) {
    return parser.OptionError(
        err, "--data: must be 1.." + std::to_string(kind.DataFormatCount()) + " for " + o.kindName);
  }
  if ((o.sensors || o.sensorSet) && !kind.takesSensors) {
    return parser.OptionError(err, std::string(o.sensors ? "--sensors" : "--sensor-set") +
                                       " applies to " + ExportKindWords(HasSensors, "and") +
                                       " only");
  }
  if (o.sensors && o.sensorSet) {
    return parser.OptionError(err, "--sensors and --sensor-set cannot both be given");
  }
  if (o.ad590 && !kind.takesTemperature) {
    return parser.OptionError(
        err, "--ad590 applies to " + ExportKindWords(HasTemperature, "and") + " only");
  }
  const bool byTime = o.timeFrom || o.timeTo;
  if (byTime && !kind.timeList) {
    return parser.OptionError(err, std::string(o.timeFrom ? "--time-from" : "--time-to") +
                                       " applies to " + TakesTimes() + " only");
  }
  if (byTime && (o.fromText || o.toText || o.all)) {
    return parser.OptionError(
        err,
        "--time-from and --time-to choose the entries by lander time: give them without "
        "--from, --to and --all");
  }
  if (!kind.WritesLayout(o.layout)) {
    return parser.OptionError(err, "--layout: " + o.kindName + " has no such layout");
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

  if (o.sensorSet) {
    const std::string path = state->ConfigPath(kSensorSetsPath);
    const SensorSetsResult sets = LoadSensorSets(path);
    const SensorSet* set = sets.sets.Find(*o.sensorSet);
    if (!set) {
      err << kPrefix << "--sensor-set: no set \"" << *o.sensorSet << "\" in " << PrintablePath(path)
          << (sets.fault.empty() ? "" : " (" + sets.fault + ")") << "\n";
      return 2;
    }
    o.sensors = set->sensors;
  }

  const ExportItems items = kind.items(*state);
  if (items.count < 1) {
    // What is missing, not a range message.
    err << kPrefix << o.file << ": " << kind.nothingToExport(*state) << "\n";
    return 2;
  }
  if (byTime) {
    // The same entries as the dialog's lander-time boxes take.
    const ExportTimeRange times = EntriesForLanderTimes(
        *kind.timeList(*state), o.timeFrom.value_or(""), o.timeTo.value_or(""));
    if (!times.range) {
      err << kPrefix << times.message << "\n";
      return 2;
    }
    o.fromText = Dec(times.range->from);
    o.toText = Dec(times.range->to);
  }
  if (o.all || !o.fromText) o.fromText = "1";
  if (o.all || !o.toText) o.toText = Dec(items.count);
  const std::optional<ExportRange> range = CheckExportRange(*o.fromText, *o.toText, items.count);
  if (!range) {
    err << kPrefix << kind.rangeMessage << "\n";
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
    return kind.write(*state, items,
                      JobOf(o, settings.TextOptions(), *range, state->DataFileName()), file,
                      writing);
  });
  progress.Clear();
  if (e && o.ToStdout() && file.SystemError() == EPIPE) return 0;
  if (e) {
    err << kPrefix << e->MessageText() << "\n";
    return 3;
  }
  if (file.DataRows() == 0) {
    err << kPrefix << o.outPath << ": " << kind.noDataRows(*state) << "\n";
  }
  if (const std::string notice = SpreadsheetLimitNotice(file.Lines(), file.Columns());
      !notice.empty()) {
    err << kPrefix << o.outPath << ": " << notice << "\n";
  }
  return 0;
}

}  // namespace taviron
