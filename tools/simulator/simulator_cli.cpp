#include "simulator/simulator_cli.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "simulator/sample_folder.h"
#include "simulator/scenario.h"

namespace taviron::sim {

namespace {

// To standard output when asked for, else with the error on standard error.
void Usage(std::FILE* to = stderr) {
  std::fprintf(to,
               "usage:\n"
               "  taviron-sim scenario --format CSS|QM|GRM|FM|OSK [--byte-reverse] [--seed N] OUT\n"
               "      writes the simulated ground-test session in a format\n"
               "  taviron-sim live --log PATH [--rate PACKETS_PER_SECOND] [--seconds S]"
               " [--big-endian]\n"
               "      appends 282-byte lander packets of the session to PATH, flushing each;\n"
               "      words low byte first unless --big-endian (default rate 2); after the\n"
               "      session it goes on with the session again, sequence counts and lander\n"
               "      times moved on, for S seconds or until interrupted\n"
               "  taviron-sim big --format CSS|QM|GRM|FM --bytes N [--byte-reverse] OUT\n"
               "      writes about N bytes (whole lander packets) of the repeating session;\n"
               "      N may end in K, M or G\n"
               "  taviron-sim sample DIR\n"
               "      writes the sample folder (configuration, range files, telemetry, README)\n"
               "  taviron-sim --version\n"
               "      prints the version\n");
}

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
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return v;
}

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
  std::string error;
};

Args ParseArgs(int argc, char** argv) {
  Args a;
  for (int i = 2; i < argc && a.error.empty(); ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        a.error = std::string(name) + " needs a value";
        return "";
      }
      return argv[++i];
    };
    if (arg == "--format") {
      std::string v = value("--format");
      a.format = ParseSimFormat(v);
      if (!a.format && a.error.empty()) a.error = "unknown format '" + v + "'";
    } else if (arg == "--byte-reverse") {
      a.byteReverse = true;
    } else if (arg == "--big-endian") {
      a.bigEndian = true;
    } else if (arg == "--seed") {
      std::string v = value("--seed");
      auto n = ParseSize(v);
      if (!n && a.error.empty()) a.error = "bad seed '" + v + "'";
      if (n) a.seed = static_cast<std::uint64_t>(*n);
    } else if (arg == "--log") {
      a.log = value("--log");
    } else if (arg == "--rate") {
      std::string v = value("--rate");
      auto n = ParseNumber(v);
      if ((!n || *n <= 0) && a.error.empty()) a.error = "bad rate '" + v + "'";
      if (n) a.rate = *n;
    } else if (arg == "--seconds") {
      std::string v = value("--seconds");
      a.seconds = ParseNumber(v);
      if ((!a.seconds || *a.seconds < 0) && a.error.empty()) a.error = "bad seconds '" + v + "'";
    } else if (arg == "--bytes") {
      std::string v = value("--bytes");
      a.bytes = ParseSize(v);
      if (!a.bytes && a.error.empty()) a.error = "bad byte count '" + v + "'";
    } else if (arg.size() > 1 && arg[0] == '-') {
      a.error = "unknown option '" + arg + "'";
    } else {
      a.positional.push_back(arg);
    }
  }
  return a;
}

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
  LanderPacketStream stream(SimFormat::CSS, !a.bigEndian, a.seed);
  // Without --seconds it runs until it is interrupted.
  const std::int64_t total = a.seconds ? static_cast<std::int64_t>(*a.seconds * a.rate + 0.5)
                                       : std::numeric_limits<std::int64_t>::max();
  std::FILE* f = std::fopen(a.log.c_str(), "ab");
  if (f == nullptr) return Fail("cannot open " + a.log);
  std::vector<std::uint8_t> record(static_cast<size_t>(stream.RecordSize()));
  auto start = std::chrono::steady_clock::now();
  for (std::int64_t n = 0; n < total; ++n) {
    auto due = start + std::chrono::duration<double>(static_cast<double>(n) / a.rate);
    std::this_thread::sleep_until(due);
    stream.Next(1, record.data());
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
  if (argc < 2) {
    Usage();
    return 2;
  }
  std::string command = argv[1];
  if (command == "-h" || command == "--help" || command == "help") {
    Usage(stdout);
    return 0;
  }

  Args a = ParseArgs(argc, argv);
  if (!a.error.empty()) {
    Fail(a.error);
    Usage();
    return 2;
  }
  if (command == "scenario") return Scenario(a);
  if (command == "live") return Live(a);
  if (command == "big") return Big(a);
  if (command == "sample") return Sample(a);
  Fail("unknown command '" + command + "'");
  Usage();
  return 2;
}

}  // namespace taviron::sim
