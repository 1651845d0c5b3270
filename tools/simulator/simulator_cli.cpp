#include "simulator/simulator_cli.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "simulator/sample_folder.h"
#include "simulator/scenario.h"

namespace taviron::sim {

namespace {

// Takes decimal digits with at most one letter after them, in powers of 1024: "2K" is 2048, "3M"
// is 3145728. Text without a number, negative values and longer suffixes such as "10KB" give no
// value.
std::optional<long long> ParseSize(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || v < 0) return std::nullopt;
  std::string suffix(end);
  if (suffix == "K" || suffix == "k") {
    v <<= 10;
  } else if (suffix == "M" || suffix == "m") {
    v <<= 20;
  } else if (suffix == "G" || suffix == "g") {
    v <<= 30;
  } else if (!suffix.empty()) {
    return std::nullopt;
  }
  return v;
}

std::optional<double> ParseNumber(const std::string& text) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "2x" is refused, and so is text with no number in it.
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return v;
}

// Shared by all commands; each reads only the fields its own options fill. The optional fields
// tell "not given" apart from a value, for instance --seconds 0 from no --seconds.
struct Args {
  std::optional<SimFormat> format;
  bool byteReverse = false;
  bool bigEndian = false;
  std::uint64_t seed = kDefaultSeed;
  std::string log;
  double rate = 2.0;
  std::optional<double> seconds;
  std::optional<long long> bytes;
  std::vector<std::string> positional;
};

// A check of an option's text: the fault, or "" when it is sound.
CLI::Validator TextCheck(std::function<std::string(const std::string&)> check) {
  // CLI11 passes the text by non-const reference, so a validator could rewrite it. The wrapper
  // hands it on as const and the value stays as typed.
  return CLI::Validator([check = std::move(check)](std::string& v) { return check(v); }, "", "");
}

// The list of names is help text only: the check accepts any name ParseSimFormat() knows,
// whichever command asks. The callback keeps a reference to the Args, which must therefore outlive
// the parse.
void AddFormat(CLI::App& command, Args& a, const std::string& formats) {
  command
      .add_option_function<std::string>(
          "--format", [&a](const std::string& v) { a.format = ParseSimFormat(v); },
          "the file format: " + formats)
      ->type_name("FORMAT")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseSimFormat(v) ? "" : "unknown format '" + v + "'";
      }));
}

void AddOutput(CLI::App& command, Args& a, const char* what) {
  // The target is a vector, so the parser collects the words it is given and the command checks
  // that there is exactly one.
  command.add_option("OUT", a.positional, what)->type_name("");
}

// Gives the exit code as well, so a command can print and leave in one return statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "taviron-sim: %s\n", message.c_str());
  return 1;
}

int Scenario(const Args& a) {
  if (!a.format) return Fail("scenario needs --format");
  if (a.positional.size() != 1) return Fail("scenario needs one output file");
  if (!WriteScenario(a.positional[0], *a.format, a.byteReverse, a.seed)) {
    return Fail("cannot write " + a.positional[0]);
  }
  return 0;
}

int Live(const Args& a) {
  if (a.log.empty()) return Fail("live needs --log PATH");
  // The stream takes "byte reverse" while the option says "big endian", hence the negation: live
  // writes the low byte first unless told otherwise, the opposite of scenario and big.
  LanderPacketStream stream(SimFormat::CSS, !a.bigEndian, a.seed);
  // Without --seconds it runs until it is interrupted.
  const std::int64_t total = a.seconds ? static_cast<std::int64_t>(*a.seconds * a.rate + 0.5)
                                       : std::numeric_limits<std::int64_t>::max();
  std::FILE* f = std::fopen(a.log.c_str(), "ab");
  if (f == nullptr) return Fail("cannot open " + a.log);
  std::vector<std::uint8_t> record(static_cast<size_t>(stream.RecordSize()));
  auto start = std::chrono::steady_clock::now();
  for (std::int64_t n = 0; n < total; ++n) {
    // Each due time is counted from the start, not from the previous packet, so delays don't add
    // up: at 2 per second packet 5 is due at 2.5 s. When writing falls behind, the sleep returns
    // at once until it has caught up.
    auto due = start + std::chrono::duration<double>(static_cast<double>(n) / a.rate);
    std::this_thread::sleep_until(due);
    stream.Next(1, record.data());
    // Flushing after each record lets a program following the log see it at once, and an interrupt
    // during the sleep loses nothing already handed out.
    if (std::fwrite(record.data(), 1, record.size(), f) != record.size() || std::fflush(f) != 0) {
      std::fclose(f);
      return Fail("cannot write " + a.log);
    }
  }
  std::fclose(f);
  return 0;
}

int Big(const Args& a) {
  if (!a.format) return Fail("big needs --format");
  if (!a.bytes) return Fail("big needs --bytes N");
  if (a.positional.size() != 1) return Fail("big needs one output file");
  std::string error;
  // The writer supplies the message here, unlike WriteScenario(), which returns only success or
  // failure.
  if (!WriteBigFile(a.positional[0], *a.format, *a.bytes, a.byteReverse, &error)) {
    return Fail(error);
  }
  return 0;
}

int Sample(const Args& a) {
  if (a.positional.size() != 1) return Fail("sample needs the folder to write");
  std::string error;
  if (!WriteSampleFolder(a.positional[0], &error)) return Fail(error);
  return 0;
}

}  // namespace

int RunSimulator(int argc, char** argv) {
  Args a;
  CLI::App app("Writes simulated Taviron telemetry.", "taviron-sim");
  app.require_subcommand(1);
  app.footer("taviron-sim --version prints the version.");

  CLI::App* scenario =
      app.add_subcommand("scenario", "writes the simulated ground-test session in a format");
  AddFormat(*scenario, a, FormatNameList());
  scenario->add_flag("--byte-reverse", a.byteReverse, "words low byte first");
  scenario
      ->add_option_function<std::string>(
          "--seed",
          [&a](const std::string& v) { a.seed = static_cast<std::uint64_t>(*ParseSize(v)); },
          "the seed of the simulated readings")
      ->type_name("N")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseSize(v) ? "" : "bad seed '" + v + "'";
      }));
  AddOutput(*scenario, a, "the file to write");

  CLI::App* live = app.add_subcommand(
      "live", "appends the session's lander packets to a log as a live session does");
  live->footer(
      "Appends 282-byte lander packets of the session to PATH, flushing each; after the session "
      "it goes on with the session again, sequence counts and lander times moved on, for S "
      "seconds or until interrupted.");
  live->add_option("--log", a.log, "the log to append to")->type_name("PATH");
  live->add_option_function<std::string>(
          "--rate", [&a](const std::string& v) { a.rate = *ParseNumber(v); },
          "packets per second (default 2)")
      ->type_name("PACKETS_PER_SECOND")
      ->check(TextCheck([](const std::string& v) -> std::string {
        const auto n = ParseNumber(v);
        return n && *n > 0 ? "" : "bad rate '" + v + "'";
      }));
  live->add_option_function<std::string>(
          "--seconds", [&a](const std::string& v) { a.seconds = ParseNumber(v); },
          "how long to run")
      ->type_name("S")
      ->check(TextCheck([](const std::string& v) -> std::string {
        const auto n = ParseNumber(v);
        return n && *n >= 0 ? "" : "bad seconds '" + v + "'";
      }));
  live->add_flag("--big-endian", a.bigEndian, "words high byte first (default low byte first)");

  CLI::App* big = app.add_subcommand(
      "big", "writes about N bytes (whole lander packets) of the repeating session");
  AddFormat(*big, a, "CSS, QM, GRM or FM");
  big->add_option_function<std::string>(
         "--bytes", [&a](const std::string& v) { a.bytes = ParseSize(v); },
         "about how many bytes; N may end in K, M or G")
      ->type_name("N")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseSize(v) ? "" : "bad byte count '" + v + "'";
      }));
  big->add_flag("--byte-reverse", a.byteReverse, "words low byte first");
  AddOutput(*big, a, "the file to write");

  CLI::App* sample = app.add_subcommand(
      "sample", "writes the sample folder (configuration, range files, telemetry, README)");
  AddOutput(*sample, a, "the folder to write");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help prints to standard output and succeeds; a fault goes to
    // standard error with the usage, exit code 2.
    if (e.get_exit_code() == 0) {
      // The help of the command asked about (CLI11 hands it down); the
      // tool's own help shows every command's options too (the man page
      // is made from it).
      const bool whole = app.get_subcommands().empty();
      std::fputs(app.help("", whole ? CLI::AppFormatMode::All : CLI::AppFormatMode::Normal).c_str(),
                 stdout);
      return 0;
    }
    std::fprintf(stderr, "taviron-sim: %s\n", e.what());
    std::fputs(app.help().c_str(), stderr);
    return 2;
  }
  if (scenario->parsed()) return Scenario(a);
  if (live->parsed()) return Live(a);
  if (big->parsed()) return Big(a);
  return Sample(a);
}

}  // namespace taviron::sim
