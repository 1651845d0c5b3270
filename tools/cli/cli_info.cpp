// taviron-cli info: one information packet as the information window shows
// it: its kind label, its words and the five decoded lines.
#include <charconv>
#include <optional>

#include "cli/cli_commands.h"
#include "cli/cli_json.h"
#include "cli/cli_parser.h"
#include "cli/cli_session.h"
#include "core/information/information_display.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

// Every colour other than kRed is reported as black, so a further colour in the decoded lines
// would need its own case here.
const char* ColourName(const Rgb& c) { return c == kRed ? "red" : "black"; }

}  // namespace

int RunInfoCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  CommonOptions common;
  std::string file;
  std::string number;
  bool copyText = false;
  CommandParser parser("info", "One information packet: its kind, its words and its decoding.");
  parser.AddLoadOptions(common);
  parser.App().add_option("FILE", file, "the telemetry file")->type_name("")->required();
  parser.App()
      .add_option("N", number, "information packet number, from 1")
      ->type_name("")
      ->required();
  parser.App().add_flag("--copy", copyText,
                        "print the packet as the window's Copy gives it: the words eight to a "
                        "line, the decoded lines and the listing, tab-separated");
  bool json = false;
  parser.AddJsonOption(json,
                       "one {\"n\",\"kind\",\"words\":[\"hex\"...],\"lines\":"
                       "[{\"text\",\"colour\":\"black\"|\"red\"}...]} (an OSK record's "
                       "words are its values)");
  if (std::optional<int> rc = parser.Parse(args, out, err)) return *rc;
  if (json && copyText) return parser.OptionError(err, "--copy and --json exclude each other");
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
  if (ec != std::errc() || end != number.data() + number.size()) {
    return parser.OptionError(err, "packet number '" + number + "' is not a whole number");
  }
  std::optional<Session> state;
  if (int rc = OpenSession(common, file, state, err, "info"); rc != 0) return rc;
  const std::int64_t count = state->Store().InformationList.Count();
  if (n < 1 || n > count) {
    err << "taviron-cli info: " << PrintablePath(file) << ": information packet " << n
        << " does not exist (the file has " << count << ")\n";
    return 2;
  }
  state->SetInformationIndex(n);
  const InformationDisplay view = BuildInformationDisplay(*state, n);
  if (copyText) {
    out << InformationCopyText(view) << '\n';
    out.flush();
    return 0;
  }
  std::vector<std::string> words;
  if (IsTextFormat(state->Format())) {
    for (size_t k = 1; k < view.oskRecord.size(); ++k) {
      words.push_back(view.oskRecord[k].text.empty() ? "0" : view.oskRecord[k].text);
    }
  } else {
    for (int k = 1; k <= view.words.Count(); ++k) words.push_back(view.words.Hex(k));
  }
  if (json) {
    std::vector<JsonLine> lines;
    for (const DecodedLine& line : view.decoding.lines) {
      lines.emplace_back().Text("text", line.text).Text("colour", ColourName(line.color));
    }
    out << JsonLine()
               .Int("n", n)
               .Text("kind", WithoutPadding(view.kindLabel))
               .Texts("words", words)
               .Objects("lines", lines)
               .Str()
        << '\n';
    out.flush();
    return 0;
  }
  std::string text = "KindLabel=" + view.kindLabel + "\nWords=";
  for (size_t k = 0; k < words.size(); ++k) {
    if (k > 0) text += ' ';
    text += words[k];
  }
  text += '\n';
  for (const DecodedLine& line : view.decoding.lines) {
    text += ColourName(line.color);
    text += '\t';
    text += line.text;
    text += '\n';
  }
  out << text;
  out.flush();
  return 0;
}

}  // namespace taviron
