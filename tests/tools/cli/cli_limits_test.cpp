// taviron-cli limits: the transitions of a recording against the values of
// `export hk --data 3` of the same file, the JSON Lines form, exit codes
// and faults.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "core/calibration/field_reader.h"
#include "core/limits/limit_table.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

// Checks the limits command against a second calculation: FromExport exports the housekeeping
// values of the same recording and applies the limit bands and the persistence rule to them, while
// Printed reads the transitions back from the command's own output. Both give lists of Row, which
// must be equal. Limits fills the shared streams, so it has to run before Printed; FromExport uses
// streams of its own and leaves them alone. Split cuts the text of both sides into lines and
// cells.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::string cell;
  std::istringstream in(text);
  // getline gives no empty cell after a final separator: "1,2," yields two cells and "1,,2" three.
  // Readers of the result must therefore check the cell count before they index.
  while (std::getline(in, cell, by)) {
    if (!cell.empty() && cell.back() == '\r') cell.pop_back();
    out.push_back(cell);
  }
  return out;
}

class CliLimitsTest : public ::testing::Test {
 protected:
  // The tests work on a copy of the sample folder because one of them overwrites its Limits.txt.
  void SetUp() override { dir_.CopySample(); }

  // Returns the command's exit code, which the tests expect to be 0 without red states, 1 when a
  // value went red and 2 for a fault.
  int Limits(CliArgs extra, const std::string& file = "css_sample.dat") {
    CliArgs args = {"--format", "CSS", "--base-dir", dir_.Path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(dir_.Path(file));
    out_.str("");
    err_.str("");
    return RunLimitsCommand(args, out_, err_);
  }

  // One transition as the command prints it, without the label.
  struct Row {
    // All fields are kept as printed text, so a value written with different digits in the two
    // outputs counts as a difference.
    std::string entry, landerTime, sensor, value, state, previous;
    bool operator==(const Row&) const = default;
  };
  friend std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.entry << " " << r.sensor << " " << r.value << " " << r.previous << "->"
              << r.state;
  }

  // The transitions worked out from the analysis export of the same file,
  // with the rule written out here once more.
  std::vector<Row> FromExport(const LimitTable& limits) {
    // The sensors are requested in the order of the limit rows, because the loop below matches
    // columns to rows by position.
    std::string sensors;
    for (const SensorLimits& l : limits.Rows()) {
      sensors += (sensors.empty() ? "" : ",") + std::to_string(l.sensor);
    }
    std::ostringstream out, err;
    const std::string csv = dir_.Path("hk.csv");
    EXPECT_EQ(RunExportCommand({"hk", "--format", "CSS", "--base-dir", dir_.Path().string(),
                                "--all", "--data", "3", "--layout", "analysis", "--sensors",
                                sensors, dir_.Path("css_sample.dat"), csv},
                               out, err),
              0)
        << err.str();
    std::string text;
    EXPECT_TRUE(ReadWholeFile(csv, text));
    std::vector<Row> rows;
    std::map<int, std::string> reported, run;
    std::map<int, int> runLength;
    const std::vector<std::string> lines = Split(text, '\n');
    // Starts at 1 to skip the header line.
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> cells = Split(lines[i], ',');
      for (size_t c = 0; c < limits.Rows().size(); ++c) {
        const SensorLimits& l = limits.Rows()[c];
        // Four columns come before the sensor values, so row 0 of the table reads column 4.
        // Columns 0 and 2 supply the entry and the lander time.
        const size_t col = 4 + c;
        // A missing reading changes no counter, so it neither extends nor breaks a run of equal
        // states.
        if (col >= cells.size() || cells[col].empty()) continue;  // no reading
        const double v = std::stod(cells[col]);
        std::string raw = "GREEN";
        // Red is tested before yellow because a value beyond a red limit is normally beyond the
        // yellow one as well. The comparisons are strict, so a value equal to a limit is still
        // inside, and a limit that is not set is passed over.
        if (l.redLow && v < *l.redLow) {
          raw = "RED_LOW";
        } else if (l.redHigh && v > *l.redHigh) {
          raw = "RED_HIGH";
        } else if (l.yellowLow && v < *l.yellowLow) {
          raw = "YELLOW_LOW";
        } else if (l.yellowHigh && v > *l.yellowHigh) {
          raw = "YELLOW_HIGH";
        }
        // A sensor counts as GREEN before its first reading. The reference stays valid when other
        // sensors are added to the map, and it is written through below when a transition is
        // reported.
        std::string& now = reported.try_emplace(l.sensor, "GREEN").first->second;
        // Has to come before run is updated, since it compares with the previous reading. On a
        // sensor's first reading the stored state is empty, so the count starts at 1.
        runLength[l.sensor] = run[l.sensor] == raw ? runLength[l.sensor] + 1 : 1;
        run[l.sensor] = raw;
        // With persistence 3, three RED_HIGH readings in a row give one transition, at the third
        // and with its value. RED_HIGH, RED_HIGH, GREEN gives none, because the count starts again
        // at 1. The way back to GREEN needs the same persistence.
        if (raw != now && runLength[l.sensor] == l.persistence) {
          // The row takes the old state from now, so it must be stored before now changes.
          rows.push_back({cells[0], cells[2], std::to_string(l.sensor), cells[col], raw, now});
          now = raw;
        }
      }
    }
    return rows;
  }

  std::vector<Row> Printed() {
    std::vector<Row> rows;
    const std::vector<std::string> lines = Split(out_.str(), '\n');
    EXPECT_EQ(lines.at(0), "entry\tlander_time\tsensor\tlabel\tvalue\tstate\tprevious");
    // The blank line before the summary ends the transitions.
    for (size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) {
      const std::vector<std::string> c = Split(lines[i], '\t');
      EXPECT_EQ(c.size(), 7u) << lines[i];
      if (c.size() == 7) rows.push_back({c[0], c[1], c[2], c[4], c[5], c[6]});
    }
    return rows;
  }

  LimitTable SampleLimits() {
    const LimitTableResult r = LoadLimitTable(dir_.Path("EGSE_info/Limits.txt"));
    EXPECT_TRUE(r.table && !r.missing);
    // EXPECT does not stop the test, so an empty table stands in when loading gave none.
    return r.table.value_or(LimitTable{});
  }

  test::TempDir dir_{"cli_limits"};
  std::ostringstream out_, err_;
};

TEST_F(CliLimitsTest, TransitionsAreThoseOfTheExportedValues) {
  const LimitTable limits = SampleLimits();
  ASSERT_EQ(Limits({}), 1) << err_.str();  // the sample goes red
  EXPECT_EQ(err_.str(), "");
  const std::vector<Row> want = FromExport(limits);
  // Without this, two empty lists would be equal and the comparison would prove nothing.
  ASSERT_GE(want.size(), 5u);
  EXPECT_EQ(Printed(), want);
  // The summary follows a blank line: one line per sensor with limits.
  const std::string text = out_.str();
  const size_t summary = text.find("\n\nsensor\tlabel\tworst\tsamples\tout_of_limits\tcurrent\n");
  ASSERT_NE(summary, std::string::npos) << text;
  // The columns after the label are the worst state, the samples, those out of limits and the
  // current state. Sensor 33 below has 43 of its 321 samples out of limits and is back at GREEN.
  EXPECT_NE(text.find("\n35\t28V supply current\tRED_HIGH\t321\t"), std::string::npos) << text;
  EXPECT_NE(text.find("\n33\t28V supply voltage\tYELLOW_LOW\t321\t43\tGREEN\n"), std::string::npos)
      << text;

  // Persistence 3 on the same bands gives other transitions, and the same
  // rule again.
  LimitTable slow;
  // Taken by value so that the persistence can be changed without touching the loaded table.
  for (SensorLimits l : limits.Rows()) {
    l.persistence = 3;
    slow.Set(l);
  }
  ASSERT_EQ(SaveLimitTable(dir_.Path("slow.txt"), slow), std::nullopt);
  Limits({"--limits", dir_.Path("slow.txt")});
  const std::vector<Row> slowWant = FromExport(slow);
  EXPECT_EQ(Printed(), slowWant);
  // Shows that the longer persistence really changed the result; otherwise the second comparison
  // would only repeat the first.
  EXPECT_NE(slowWant, want);
}

TEST_F(CliLimitsTest, JsonLinesHaveExactlyTheirKeys) {
  ASSERT_EQ(Limits({"--json"}), 1) << err_.str();
  // Matches a quoted lower-case name only when a colon follows directly, so values such as "GREEN"
  // are not taken for keys.
  const std::regex key("\"([a-z_]+)\":");
  int transitions = 0, summaries = 0;
  for (const std::string& line : Split(out_.str(), '\n')) {
    // This also shows that the JSON form has no header line and no blank line before the
    // summaries.
    ASSERT_EQ(line.front(), '{');
    ASSERT_EQ(line.back(), '}');
    std::vector<std::string> keys;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), key);
         it != std::sregex_iterator(); ++it) {
      keys.push_back((*it)[1]);
    }
    // Only summary lines begin with a "type" key; transitions are recognised by its absence.
    if (keys.front() == "type") {
      ++summaries;
      EXPECT_EQ(keys, (std::vector<std::string>{"type", "sensor", "label", "worst", "samples",
                                                "out_of_limits", "current"}));
      continue;
    }
    ++transitions;
    EXPECT_EQ(keys, (std::vector<std::string>{"entry", "lander_time", "sensor", "label", "value",
                                              "state", "previous"}));
  }
  // One summary for each sensor that has limits in the sample.
  EXPECT_EQ(summaries, 3);
  EXPECT_GE(transitions, 5);
  EXPECT_NE(out_.str().find("{\"entry\":252,\"lander_time\":40004,\"sensor\":35,\"label\":\"28V "
                            "supply current\",\"value\":1562.5,\"state\":\"RED_HIGH\","
                            "\"previous\":\"GREEN\"}\n"),
            std::string::npos)
      << out_.str();
}

TEST_F(CliLimitsTest, ExitCodesAndFaults) {
  // Yellow only: exit 0.
  std::ofstream(dir_.Path("yellow.txt")) << "' yellow only\n33, 26, 29, , \n";
  // The two empty fields leave the red limits unset, so no value can reach a red state and the
  // exit code cannot be 1.
  EXPECT_EQ(Limits({"--limits", dir_.Path("yellow.txt")}), 0) << err_.str();
  // No limits at all: only the headers.
  std::ofstream(dir_.Path("none.txt")) << "' nothing\n";
  EXPECT_EQ(Limits({"--limits", dir_.Path("none.txt")}), 0) << err_.str();
  EXPECT_EQ(out_.str(),
            "entry\tlander_time\tsensor\tlabel\tvalue\tstate\tprevious\n\n"
            "sensor\tlabel\tworst\tsamples\tout_of_limits\tcurrent\n");

  struct Fault {
    std::vector<std::string> args;
    const char* text;     // written to bad.txt first when not null
    const char* message;  // the start of stderr
  };
  const Fault faults[] = {
      {{"--limits", dir_.Path("bad.txt")},
       "35, 1, 2, x, 3\n",
       "taviron-cli limits: bad.txt: line 1, field red low: 'x' is not a number"},
      {{"--limits", dir_.Path("gone.txt")}, nullptr, "taviron-cli limits: "},  // names it
      {{"--limits", dir_.Path("bad.txt")},
       "99, 1, 2, 0, 3\n",
       "taviron-cli limits: bad.txt: line 1, field sensor number: sensor 99 is not in the sensor "
       "table"},
  };
  for (const Fault& f : faults) {
    // Two cases share bad.txt, so it is written just before each run. The temporary stream closes
    // at the end of the statement, which puts the text on disk before the command reads it.
    if (f.text) std::ofstream(dir_.Path("bad.txt")) << f.text;
    EXPECT_EQ(Limits(f.args), 2);
    // Only the start is compared; the case without a text has a bare prefix here and is checked
    // further below.
    EXPECT_EQ(err_.str().rfind(f.message, 0), 0u) << err_.str();
    // A fault leaves the output empty, without even the header lines.
    EXPECT_EQ(out_.str(), "");
    if (!f.text) {
      EXPECT_NE(err_.str().find("gone.txt: file not found"), std::string::npos);
    }
  }
  EXPECT_EQ(Limits({}, "no_such.dat"), 2);
  EXPECT_NE(err_.str().find("no_such.dat: file not found"), std::string::npos) << err_.str();

  // A bad Limits.txt in the configuration folder is the start-up message.
  std::ofstream(dir_.Path("EGSE_info/Limits.txt")) << "35, 1, 2\n";
  EXPECT_EQ(Limits({}), 2);
  EXPECT_EQ(err_.str().rfind("taviron-cli limits: Limits.txt: line 1, 3 fields", 0), 0u)
      << err_.str();
  // ... unless another limits file is named.
  EXPECT_EQ(Limits({"--limits", dir_.Path("yellow.txt")}), 0) << err_.str();
}

}  // namespace
}  // namespace taviron
