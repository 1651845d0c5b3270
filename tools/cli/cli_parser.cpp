#include "cli/cli_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/telemetry/input_file.h"
#include "core/telemetry/loader.h"

namespace {

// Characters of a problem that a message quotes; longer texts are cut.
constexpr size_t kQuotedProblem = 300;

}  // namespace

namespace taviron {

const char* const kExitCodeTable =
    "Exit status:\n"
    "  0  done\n"
    "  1  done, and the data says no (a failed short test, a sensor that went red)\n"
    "  2  the command or its input is wrong (usage, a missing or unreadable input, a bad\n"
    "     configuration)\n"
    "  3  the output could not be written (disk full, no permission); a reader that closes\n"
    "     the pipe early is no fault\n"
    "Every message goes to standard error, prefixed with the command.\n";

// command_ is declared before app_ in the class, so it already holds the name when the initialiser
// of app_ reads it.
CommandParser::CommandParser(std::string command, std::string description)
    : command_(std::move(command)), app_(std::move(description), "taviron-cli " + command_) {
  app_.footer(kExitCodeTable);
}

void CommandParser::AddJsonOption(bool& json, const std::string& keys) {
  app_.add_flag("--json", json, "JSON Lines on standard output, one object a line: " + keys);
}

void CommandParser::AddQuietOption(bool& quiet) {
  app_.add_flag("--quiet,-q", quiet, "no progress line and no counts on standard error");
}

void CommandParser::AddLoadOptions(CommonOptions& options) {
  app_.add_option("--format", options.format, "file format: " + FormatNameList())
      ->type_name("FMT")
      ->required()
      ->check(TextCheck([](const std::string& v) -> std::string {
        if (ParseFormat(v)) return "";
        return "unknown format '" + v + "' (" + FormatNameList() + ")";
      }));
  app_.add_flag_callback(
      "--no-byte-reverse", [&options] { options.byteReverse = false; },
      "read words high byte first (Byte Reverse off)");
  AddBaseDirOption(options);
}

// hasBaseDir records that the option was given, which is what StartSession tests before it passes
// baseDir on to start-up.
void CommandParser::AddBaseDirOption(CommonOptions& options) {
  app_.add_option_function<std::string>(
          "--base-dir",
          [&options](const std::string& v) {
            options.baseDir = v;
            options.hasBaseDir = true;
          },
          "folder that holds EGSE_info (default: line 2 of Taviron_Files.txt)")
      ->type_name("DIR");
}

CLI::Option* CommandParser::AddOptional(const std::string& name, std::optional<std::string>& value,
                                        const std::string& description) {
  return app_.add_option_function<std::string>(
      name, [&value](const std::string& v) { value = v; }, description);
}

std::optional<int> CommandParser::Parse(const CliArgs& args, std::ostream& out, std::ostream& err) {
  // CLI11 consumes a vector of arguments from its back, so the order is turned round: "--test 2
  // FILE" is handed over as FILE, 2, --test.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app_.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app_.help();
    out.flush();
    return 0;
  } catch (const CLI::ArgumentMismatch& e) {
    // "--x: 1 required TYPE missing" is said the way the other commands say it.
    const std::string what = e.what();
    const size_t colon = what.find(": ");
    // The last 8 characters are compared with " missing". For "--x: 1 required TYPE missing" the
    // colon is at 3, so the message becomes "--x needs a value"; other mismatches keep their own
    // text.
    if (colon != std::string::npos && what.size() > 8 &&
        what.compare(what.size() - 8, 8, " missing") == 0) {
      return OptionError(err, what.substr(0, colon) + " needs a value");
    }
    return OptionError(err, what);
  } catch (const CLI::ParseError& e) {
    return OptionError(err, e.what());
  }
  return std::nullopt;
}

int CommandParser::OptionError(std::ostream& err, const std::string& problem) const {
  // One short printable line, whatever the arguments held.
  err << "taviron-cli " << command_ << ": " << Printable(problem, kQuotedProblem)
      << " (see taviron-cli " << command_ << " --help)\n";
  return 2;
}

CLI::Validator PositiveWholeNumber() {
  return TextCheck([](const std::string& v) -> std::string {
    std::int64_t n = 0;
    // The end pointer must reach the end of the text, so "12a" is refused although 12 was read.
    // "0" fails the lower bound, an empty text gives an error code, and so does a number too large
    // for 64 bits.
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec == std::errc() && end == v.data() + v.size() && n >= 1) return "";
    return "'" + v + "' is not a whole number from 1";
  });
}

// CLI11 lets a validator change the text it is given; the check sees it as const, so the value
// reaches the option unaltered.
CLI::Validator TextCheck(std::function<std::string(const std::string&)> check) {
  return CLI::Validator([check = std::move(check)](std::string& v) { return check(v); }, "");
}

}  // namespace taviron
