// taviron-cli: the workstation's core from a terminal or a script.
#include <clocale>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "cli/cli_parser.h"
#include "core/export/export_temporaries.h"
#include "core/shell/program_version.h"
#include "core/telemetry/input_file.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const taviron::CliArgs&, std::ostream&, std::ostream&);
  const char* usage;
};

const Command kCommands[] = {
    {"summary", taviron::RunSummaryCommand,
     "summary --format FMT [--no-byte-reverse] [--base-dir DIR] [--counts] [--json] FILE"},
    {"convert", taviron::RunConvertCommand, "convert [--base-dir DIR] SENSOR VOLTAGE"},
    {"info", taviron::RunInfoCommand,
     "info --format FMT [--no-byte-reverse] [--base-dir DIR] [--copy|--json] FILE N"},
    {"shorttest", taviron::RunShortTestCommand,
     "shorttest --format FMT --mode \"Cruise Phase\"|EAFT [--no-byte-reverse] [--base-dir DIR] "
     "[--json] [--test N [--report OUT.pdf|OUT.html|-] [--paper a4|letter]] FILE"},
    {"export", taviron::RunExportCommand,
     "export hk|aux|dscal|spectra --format FMT [--from A] [--to B] [--all] "
     "[--delimiter tab|comma|semicolon] [--decimal point|comma] [--layout sheet|analysis] "
     "[--data N] [--sensors LIST] [--ad590 T] [--no-byte-reverse] [--base-dir DIR] [--quiet] "
     "FILE OUT|-"},
    {"archive", taviron::RunArchiveCommand,
     "archive add --db URL --format FMT [--no-byte-reverse] [--base-dir DIR] [--quiet] FILE...\n"
     "  taviron-cli archive list --db URL [--json]\n"
     "  taviron-cli archive query --db URL events|tests|items|housekeeping|spectra|limits "
     "[--recording ID] [--kind K] [--text WORDS] [--sensor N...] [--state S...] [--from T] "
     "[--to T] [--json]\n"
     "  taviron-cli archive query --db URL compare ID ID... [--json]\n"
     "  taviron-cli archive annotate --db URL ID [--test T] [--unit U] [--operator O] "
     "[--notes N] [--start TIME]\n"
     "  taviron-cli archive remove --db URL ID"},
    {"limits", taviron::RunLimitsCommand,
     "limits --format FMT [--no-byte-reverse] [--base-dir DIR] [--limits FILE] [--json] [--quiet] "
     "FILE"},
    {"watch", taviron::RunWatchCommand,
     "watch [--no-byte-reverse] [--base-dir DIR] [--log FILE] [--limits FILE] [--json] "
     "[--new-only] [--idle-exit SECONDS] [--stale SECONDS]"},
};

void Usage(std::ostream& os) {
  os << "usage: taviron-cli COMMAND ...\n";
  for (const auto& c : kCommands) os << "  taviron-cli " << c.usage << "\n";
  os << "Run taviron-cli COMMAND --help for the options of a command,\n"
        "taviron-cli --version for the version.\n"
     << taviron::kExitCodeTable;
}

int RunCli(int argc, char** argv) {
  // The user's locale gives the decimal separator of the exports, as the
  // regional settings do in the dialogs.  The core reads and writes numbers
  // without the C library's locale, so nothing else changes with it.
  std::setlocale(LC_ALL, "");
  // An interrupted export leaves no temporary; a file size limit is a
  // "Disk full" message.
  taviron::InstallExportSignalHandlers();
  if (argc < 2) {
    Usage(std::cerr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h") {
    Usage(std::cout);
    return 0;
  }
  if (name == "--version") {
    std::cout << taviron::VersionText("taviron-cli", taviron::BuildDescribe());
    return 0;
  }
  taviron::CliArgs args(argv + 2, argv + argc);
  for (const auto& c : kCommands) {
    if (name != c.name) continue;
    // Whatever goes wrong inside a command ends in one line and exit 2,
    // never in an abort.
    try {
      return c.run(args, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
      std::cerr << "taviron-cli " << c.name << ": out of memory\n";
    } catch (const std::exception& e) {
      std::cerr << "taviron-cli " << c.name << ": " << taviron::Printable(e.what(), 200) << "\n";
    } catch (...) {
      std::cerr << "taviron-cli " << c.name << ": unexpected failure\n";
    }
    return 2;
  }
  std::cerr << "taviron-cli: unknown command '" << taviron::Printable(name) << "'\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever a command prints is checked to have been written.
  taviron::CheckedStdout output;
  const int rc = RunCli(argc, argv);
  return output.Finish(rc, argc > 1 && argv[1][0] != '-' ? argv[1] : "", std::cerr);
}
