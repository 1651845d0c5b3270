// The plain-language decoding of every information packet kind, from small
// packets written to a file and classified as the workstation does.
#include <gtest/gtest.h>

#include "core/information/information_decoder.h"
#include "support/information_fixture.h"

namespace taviron {
namespace {

using testing_info::InformationTest;
using testing_info::kAd590Channel;
using testing_info::kHeaterChannel;
using testing_info::kMissingChannel;
using testing_info::kTwinChannel;
using testing_info::WithWords;
using Words = std::vector<std::pair<int, std::uint16_t>>;

// These one-letter names keep the colour column of the tables below short. An entry with no colour
// falls back to black, so B is needed only where a table spells black out next to red.
constexpr Rgb B = kBlack;
constexpr Rgb R = kRed;

// One expected output line. Both members have defaults, so {} in a table demands an empty black
// line; it does not mean "don't care".
struct Expected {
  std::string text;
  Rgb color = kBlack;
};

// One table row: a packet and what its decoding must show. Entries left out of lines are
// value-initialised, so a row that ends in {} for lines requires five empty black lines.
struct Case {
  std::string name;
  sim::PacketBuilder packet;
  std::string label;
  std::array<Expected, 5> lines;
};

class InformationDecoderTest : public InformationTest {
 protected:
  // Runs each packet through ViewOne, which takes it from the file to the finished display, then
  // compares the label and five lines. SCOPED_TRACE adds the case name to failures, as the table
  // shares one call site. The ASSERT returns from this function at once, so a packet that is not
  // decoded also stops the cases after it; the EXPECT checks carry on.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const InformationDisplay view = ViewOne(c.packet);
      EXPECT_EQ(view.kindLabel, c.label);
      ASSERT_TRUE(view.decoded);
      for (int n = 1; n <= 5; ++n) {
        const Expected& want = c.lines[static_cast<size_t>(n - 1)];
        EXPECT_EQ(view.decoding.Line(n).text, want.text) << "line " << n;
        EXPECT_EQ(view.decoding.Line(n).color, want.color) << "line " << n;
      }
    }
  }
};

sim::PacketBuilder Failure(const Words& words) { return WithWords(sim::Acceptance(0x0200), words); }
// The id goes to the event builder and selects the event's text. The tables add the event's own
// parameters from W10 on.
sim::PacketBuilder Normal(std::uint16_t id, const Words& words = {}) {
  return WithWords(sim::Event(0x0100, id), words);
}
// Differs from Normal in the first builder argument alone, so the same id can be tried as a
// progress event and as a warning, with different results: 55002 is unknown as progress but
// reports a failure as a warning.
sim::PacketBuilder Warning(std::uint16_t id, const Words& words = {}) {
  return WithWords(sim::Event(0x0200, id), words);
}

// The labels are padded with spaces to 25 characters and compared exactly, so trimming one in the
// decoder breaks these tests.
const char* kAccLabel = " Acceptance Failure      ";
const char* kNormalLabel = " Normal Progress Event   ";
const char* kWarningLabel = " Warning Anomalous Event ";

// In a rejection report W9 and W10 identify the rejected packet, W11 is the error code and W12 the
// telecommand, with its type in the high byte and sub-type in the low byte: 0x0602 gives type 6,
// sub-type 2. The code decides how W13 and W14 are read. Code 1 prints them as decimal byte
// counts, code 2 as hex checksums, and code 5 prints W13 as a decimal status.
TEST_F(InformationDecoderTest, AcceptanceReports) {
  Check({
      {"success",
       WithWords(sim::Acceptance(0x0100), {{9, 0x0F3C}, {10, 0xC0A1}}),
       " Acceptance Success      ",
       {{{"Packet ID of accepted packet         0F3C"},
         {"Sequence control accepted packet C0A1"},
         {},
         {},
         {}}}},
      {"incomplete",
       Failure({{9, 0x0F3C}, {10, 0xC123}, {11, 1}, {12, 0x0602}, {13, 20}, {14, 12}}),
       kAccLabel,
       {{{"Packet ID of rejected packet         0F3C", R},
         {"Sequence control rejected packet C123", R},
         {"Incomplete packet ", R},
         {"TC type  6    TC sub-type 2    -    Load memory", R},
         {"20 bytes in header, 12 bytes actually received", R}}}},
      {"checksum",
       Failure({{11, 2}, {12, 0x0605}, {13, 0xBEEF}, {14, 0x0A1F}}),
       kAccLabel,
       {{{"Packet ID of rejected packet         0000", R},
         {"Sequence control rejected packet 0000", R},
         {"Incorrect Checksum ", R},
         {"TC type  6    TC sub-type 5    -    Dump memory", R},
         {"Checksum received: BEEF  Calculated checksum: 0A1F", R}}}},
      {"application id",
       Failure({{11, 3}, {12, 0x0609}}),
       kAccLabel,
       {{{"Packet ID of rejected packet         0000", R},
         {"Sequence control rejected packet 0000", R},
         {"Incorrect Application ID", R},
         {"TC type  6    TC sub-type 9    -    Check memory", R},
         {"", R}}}},
      {"command code",
       Failure({{11, 4}, {12, 0x1111}}),
       kAccLabel,
       {{{"Packet ID of rejected packet         0000", R},
         {"Sequence control rejected packet 0000", R},
         {"Invalid Command Code", R},
         {"TC type  17    TC sub-type 17    -    Connection test", R},
         {"", R}}}},
      {"mode",
       Failure({{11, 5}, {12, 0xC10C}, {13, 3}}),
       kAccLabel,
       {{{"Packet ID of rejected packet         0000", R},
         {"Sequence control rejected packet 0000", R},
         {"Not allowed in this mode/state", R},
         {"TC type  193    TC sub-type 12    -    Ice Core Analysis (HTO)", R},
         {"Current operating mode or SD2 status 3", R}}}},
      {"inconsistent",
       Failure({{11, 6}, {12, 0xC1FF}}),
       kAccLabel,
       {{{"Packet ID of rejected packet         0000", R},
         {"Sequence control rejected packet 0000", R},
         {"Packet data field inconsistent", R},
         {"TC type  193    TC sub-type 255    -    Safe", R},
         {"Further manual decoding necessary", R}}}},
      {"type 17 sub-type 0 has no name",
       Failure({{11, 7}, {12, 4352}}),
       kAccLabel,
       {{{"Packet ID of rejected packet         0000", R},
         {"Sequence control rejected packet 0000", R},
         {"Error code, 7, not known", R},
         {"TC type  17    TC sub-type 0    -    ", R},
         {"You'll have to sort out what's happening", R}}}},
      {"unknown sub-type",
       WithWords(sim::Acceptance(0x0300), {{11, 2}}),
       " Unknown - acceptance    ",
       {{{"Unknown Acceptance Packet"}, {"I haven't a clue what's happening"}, {}, {}, {}}}},
      {"checksum acceptance is not decoded",
       WithWords(sim::Acceptance(0x0A00), {{9, 0x9601}}),
       " Memory Checksum         ",
       {}},
  });
}

// Checks the name lookup on its own. Next to named telecommands stand unnamed neighbours, such as
// 0xC111 just past the last numbered mode and 0xC1FE just below 0xC1FF, so a range test that is
// one too wide shows up. An empty name means the line keeps its numbers and ends after the dash.
TEST_F(InformationDecoderTest, RejectedTelecommandNames) {
  const std::pair<std::uint16_t, std::string> names[] = {
      {0x0602, "Load memory"},
      {0x0605, "Dump memory"},
      {0x0609, "Check memory"},
      {0x0603, ""},
      {0x1111, "Connection test"},
      {0x1110, ""},
      {0xC100, "Standby"},
      {0xC101, "Ground Test"},
      {0xC102, "Post Launch"},
      {0xC103, "Cruise Phase"},
      {0xC104, "Instrument Checkout"},
      {0xC105, "HTO Conditioning"},
      {0xC106, "MTO Conditioning"},
      {0xC107, "CASE Conditioning"},
      {0xC108, "Survival Evaluation"},
      {0xC109, "Helium Tank Rupture"},
      {0xC10A, "Dynamic Pre-operations"},
      {0xC10B, "Calibration"},
      {0xC10C, "Ice Core Analysis (HTO)"},
      {0xC10D, "Atmosphere Analysis"},
      {0xC10E, "Silicate Analysis"},
      {0xC10F, "Ice Core Analysis (MTO)"},
      {0xC110, "Additional Science"},
      {0xC111, ""},
      {0xC1FE, ""},
      {0xC1FF, "Safe"},
      {0xC201, "Hazardous Function"},
      {0xC202, ""},
      {0xC301, "Parameter update"},
      {0xC300, ""},
      {0x0000, ""},
      {0xFFFF, ""},
  };
  for (const auto& [word, name] : names) {
    const InformationDisplay view = ViewOne(Failure({{11, 3}, {12, word}}));
    // Splits the word as the decoder has to, with both parts in decimal: 0xC10C is 49420, which
    // gives type 193 and sub-type 12.
    const int type = word / 256;
    EXPECT_EQ(view.decoding.Line(4).text, "TC type  " + std::to_string(type) + "    TC sub-type " +
                                              std::to_string(word % 256) + "    -    " + name)
        << word;
  }
}

// Covers the event ids that have their own text, then an id unknown to progress events and an
// unknown sub-type with a known id. The sub-type is decided first: 55001 under 0x0101 does not
// produce the power-on text.
TEST_F(InformationDecoderTest, NormalProgressEvents) {
  // A clean start needs 43520, which is 0xAA00, in W10 and zeros in the start-up parameters. W28
  // and W29 hold the selected pages and are not zero here, which shows that they do not count as
  // anomalies.
  Words clean = {{10, 43520}, {28, 3}, {29, 4}};
  Words oneSet = clean;
  oneSet.push_back({20, 1});
  // W27 is the last word before the page numbers, so this guards the end of the scanned range. As
  // a signed 16-bit number 0x8000 is negative, and a test for values above zero on signed words
  // would miss it.
  Words lastSet = clean;
  lastSet.push_back({27, 0x8000});
  const std::string anomalies =
      "Anomalies detected, there are lots of start-up parameters - use the TC/TM document";
  Check({
      {"power-on clean",
       Normal(55001, clean),
       kNormalLabel,
       {{{"Taviron Power-on start"},
         {"Normal startup - no anomalies detected"},
         {"Selected RAM data page  3"},
         {"Selected RAM code page 4"},
         {}}}},
      {"power-on one parameter set",
       Normal(55001, oneSet),
       kNormalLabel,
       {{{"Taviron Power-on start"},
         {anomalies, R},
         {"Selected RAM data page  3"},
         {"Selected RAM code page 4"},
         {}}}},
      {"power-on last parameter set",
       Normal(55001, lastSet),
       kNormalLabel,
       {{{"Taviron Power-on start"},
         {anomalies, R},
         {"Selected RAM data page  3"},
         {"Selected RAM code page 4"},
         {}}}},
      {"power-on other start word",
       Normal(55001, {{10, 0xAA01}}),
       kNormalLabel,
       {{{"Taviron Power-on start"},
         {anomalies, R},
         {"Selected RAM data page  0"},
         {"Selected RAM code page 0"},
         {}}}},
      {"mode selection",
       Normal(55005, {{10, 0x0305}, {11, 0x04FF}, {12, 0x0001}, {13, 0x0002}, {14, 0xABCD}}),
       kNormalLabel,
       {{{"Operating mode selection"},
         {"Current mode  3 at line 5"},
         {"Selected mode 4"},
         {"Mode parameters   0001   0002   ABCD"},
         {}}}},
      {"SD2 backup",
       Normal(55010, {{10, 0x0011}, {11, 0x0022}, {12, 0x0033}, {13, 0x0044}}),
       kNormalLabel,
       {{{"SD2 Backup RAM Received"},
         {"SD2 status 0011"},
         {"Drill depth   0022"},
         {"Carousel position 0033 Oven number 0044"},
         {}}}},
      {"Taviron backup",
       Normal(55011, {{10, 1}, {11, 2}, {12, 3}, {13, 4}, {14, 5}, {15, 0xFFFF}}),
       kNormalLabel,
       {{{"Taviron Backup RAM Received"},
         {"Carousel use state 0001         RF Calibration word0002"},
         {"Docking station motor,     upper position 0003,   lower position 0004"},
         {"Docking station sensor value,   docked 0005,         undocked FFFF"},
         {}}}},
      {"WGA check clean",
       Normal(55103, {{10, 1}, {11, 2}}),
       kNormalLabel,
       {{{"WGA memory check at 258 seconds"},
         {"No errors in WGA memory map detected"},
         {},
         {},
         {}}}},
      {"WGA check errors",
       Normal(55103, {{10, 0xFFFF}, {11, 0xFFFF}, {32, 1}}),
       kNormalLabel,
       {{{"WGA memory check at 16842495 seconds"},
         {"Errors in WGA memory map detected"},
         {},
         {},
         {}}}},
      {"WGA words before 14 do not count",
       Normal(55103, {{12, 5}, {13, 5}}),
       kNormalLabel,
       {{{"WGA memory check at 0 seconds"}, {"No errors in WGA memory map detected"}, {}, {}, {}}}},
      {"mode completed",
       Normal(55107, {{10, 9}}),
       kNormalLabel,
       {{{"Mode 9 execution just completed"}, {}, {}, {}, {}}}},
      {"RF calibration",
       Normal(55113),
       kNormalLabel,
       {{{"RF Calibration report"}, {}, {}, {}, {}}}},
      {"docking data",
       Normal(55114),
       kNormalLabel,
       {{{"Docking station sensor data"}, {}, {}, {}, {}}}},
      {"unknown event",
       Normal(55002),
       kNormalLabel,
       {{{"Unknown Event ID"}, {"You're on you own for this one"}, {}, {}, {}}}},
      {"unknown progress sub-type",
       WithWords(sim::Event(0x0101, 55001), {}),
       " Unknown - progress event",
       {{{"An unknown progress event occurred"}, {}, {}, {}, {}}}},
  });
}

// Warnings are drawn in red, including their blank lines. The connection test, id 0, is the
// exception: its two lines with text are black while its blank lines stay red.
TEST_F(InformationDecoderTest, WarningEvents) {
  // The mode event shows W10 and W11 in decimal and the six parameters W12 to W17 in hex. The
  // failure registers start at W11, so W10 is left unset in that row.
  Check({
      {"connection test",
       Warning(0),
       kWarningLabel,
       {{{"Connection Test", B}, {"", R}, {"All OK", B}, {"", R}, {"", R}}}},
      {"failure registers",
       Warning(55002, {{11, 0x0011}, {12, 0x0022}, {13, 0x0033}, {14, 0x0044}}),
       kWarningLabel,
       {{{"Taviron Failure", R},
         {"DAC Control Register                     0011", R},
         {"PWM Control Register                   0022", R},
         {"Valve Control Register                   0033", R},
         {"Critical Functions Control Register 0044", R}}}},
      {"mode event parameters",
       Warning(55108,
               {{10, 4}, {11, 17}, {12, 1}, {13, 2}, {14, 3}, {15, 4}, {16, 5}, {17, 0xABCD}}),
       kWarningLabel,
       {{{"Parameters for a mode event are incorrect", R},
         {"Operating mode 4, at line number 17", R},
         {"", R},
         {"Mode event parameters causing problem", R},
         {"0001   0002   0003   0004   0005   ABCD", R}}}},
  });
  // Ids whose whole message is one line. The last three must fall through to the unknown text:
  // 55107 and 55001 have a meaning as progress events but none as warnings, and 1 lies next to the
  // connection test's id 0.
  const std::pair<std::uint16_t, std::string> single[] = {
      {55003, "Taviron Timeout"},
      {55004, "RSST checksum failure"},
      {55006, "Memory check failure"},
      {55101, "Monitor mode event - Timed out"},
      {55102, "WGA communication error"},
      {55104, "Scan function in WGA does not match that written"},
      {55105, "HT did not ramp to required value within timeout period"},
      {55106, "Docking station failed to dock/undock"},
      {55109, "No RAM page available for science spectra storage"},
      {55110, "Spectra storage data page is full"},
      {55111, "Science data packets buffer is full"},
      {55112, "No RAM page available for Science data packet storage"},
      {55107, "Unknown cause of anomalous warning packet"},
      {55001, "Unknown cause of anomalous warning packet"},
      {1, "Unknown cause of anomalous warning packet"},
  };
  std::vector<Case> cases;
  for (const auto& [id, text] : single) {
    cases.push_back({std::to_string(id),
                     Warning(id, {{10, 0x1234}, {11, 0x5678}}),
                     kWarningLabel,
                     {{{text, R}, {"", R}, {"", R}, {"", R}, {"", R}}}});
  }
  Check(cases);
}

// W10 names the sensor channel, W11 is the reading, W12 the maximum and W13 the minimum. The id
// selects the wording, and the captions differ in spacing and in where "(hex)" stands. These
// differences are compared exactly, so making the captions uniform would fail.
TEST_F(InformationDecoderTest, LimitEvents) {
  // Words are taken as signed 16-bit readings. For the heater 32768 counts are 10000 mA: 0x4000 is
  // 16384 and gives 5000, 0xFFFF is -1 and gives -0.305, and 0x8000 gives -10000. For the AD590,
  // 4096 counts are 125 degrees above -273: 0x2000 gives 250 - 273 = -23. With an unknown channel
  // the hex values remain, but the converted value is 0.000 with no unit.
  Check({
      {"safe limit",
       Warning(55007, {{10, kHeaterChannel}, {11, 0x4000}, {12, 0x7FFF}, {13, 0x8000}}),
       kWarningLabel,
       {{{"Safe limit violation", R},
         {"Heater current reading exceeded safe limit", R},
         {"Sensor ADC reading 4000    -   5000.000 mA", R},
         {"Maximum safe limit 7FFF(hex)  -   9999.695 mA", R},
         {"Minimum safe limit 8000(hex)  -   -10000.000 mA", R}}}},
      {"operating limit, reading 65535 is -1",
       Warning(55008, {{10, kHeaterChannel}, {11, 65535}, {12, 32768}, {13, 1}}),
       kWarningLabel,
       {{{"Operating limit excursion", R},
         {"Heater current reading exceeded normal operating limit", R},
         {"Sensor ADC reading FFFF(hex)    -   -0.305 mA", R},
         {"Maximum operating limit 8000(hex)  -   -10000.000 mA", R},
         {"Minimum operating limit  0001(hex)  -   0.305 mA", R}}}},
      {"operating return",
       Warning(55009, {{10, kAd590Channel}, {11, 0x2000}, {12, 0x3000}, {13, 0x1000}}),
       kWarningLabel,
       {{{"Operating limit return", R},
         {"AD590 sensor reading returned to normal operating range", R},
         {"Sensor ADC reading 2000    -   -23.000 oC", R},
         {"Maximum operating limit 3000(hex)  -   102.000 oC", R},
         {"Minimum operating limit  1000(hex)  -   -148.000 oC", R}}}},
      {"unknown sensor",
       Warning(55007, {{10, kMissingChannel}, {11, 0x4000}, {12, 0x7FFF}, {13, 0x8000}}),
       kWarningLabel,
       {{{"Safe limit violation", R},
         {"Unknown sensor reading exceeded safe limit", R},
         {"Sensor ADC reading 4000    -   0.000 ", R},
         {"Maximum safe limit 7FFF(hex)  -   0.000 ", R},
         {"Minimum safe limit 8000(hex)  -   0.000 ", R}}}},
  });
}

// Where sensors share a channel, the later one in the table supplies the name, so a lookup that
// returns at its first match would change the result.
TEST_F(InformationDecoderTest, SensorNameAndReadingUseTheLastMatchingSensor) {
  const SensorTable& sensors = State().Sensors();
  EXPECT_EQ(Get_Sensor_Name(sensors, kTwinChannel), "Second twin");
  EXPECT_EQ(Get_Sensor_Name(sensors, kHeaterChannel), "Heater current");
  EXPECT_EQ(Get_Sensor_Name(sensors, kMissingChannel), "Unknown sensor");
  // An empty table must take the same path as a channel that is not found.
  EXPECT_EQ(Get_Sensor_Name(SensorTable{}, kHeaterChannel), "Unknown sensor");
  const ConversionTables tables = State().Tables();
  // Sensor 12 is a thermocouple; 0 V is 0 uV, the table's 0 oC row.
  EXPECT_EQ(get_line_result(tables, kTwinChannel, 0), "0.000 oC");
  // Callers pass the raw unsigned word, and the sign is applied inside: 32768 becomes -32768 and
  // so -10000 mA.
  EXPECT_EQ(get_line_result(tables, kHeaterChannel, 32768), "-10000.000 mA");
  EXPECT_EQ(get_line_result(tables, kHeaterChannel, 65535), "-0.305 mA");
  // The reading has no influence when no sensor matches. The space before the missing unit stays
  // in the text.
  EXPECT_EQ(get_line_result(tables, kMissingChannel, 12345), "0.000 ");
}

TEST_F(InformationDecoderTest, MemoryDumpAndChecksumLines) {
  // An unknown type is a red second line in a dump, but part of the black first line in a checksum
  // event. The wording is singular for a count of 1 alone, so 0 and 2 are both tested with
  // "reports".
  Check({
      {"PROM dump",
       WithWords(sim::MemoryDump(), {{9, 0x9602}}),
       " Memory Dump             ",
       {{{"Memory dump          Total of 2 blocks of memory"},
         {"Memory type - PROM"},
         {},
         {},
         {}}}},
      {"EEPROM dump",
       WithWords(sim::MemoryDump(), {{9, 0x9700}}),
       " Memory Dump             ",
       {{{"Memory dump          Total of 0 blocks of memory"},
         {"Memory type - EEPROM"},
         {},
         {},
         {}}}},
      {"RAM dump",
       WithWords(sim::MemoryDump(), {{9, 0x98FF}}),
       " Memory Dump             ",
       {{{"Memory dump          Total of 255 blocks of memory"},
         {"Memory type - RAM"},
         {},
         {},
         {}}}},
      {"unknown memory",
       WithWords(sim::MemoryDump(), {{9, 0x9901}}),
       " Memory Dump             ",
       {{{"Memory dump          Total of 1 blocks of memory"},
         {"Unknown memory type", R},
         {},
         {},
         {}}}},
      {"one report",
       sim::Event(0x0A00, 0x9601),
       " NPE - Memory Checksum   ",
       {{{"Memory Checksum packet of PROM.    1 Checksum report."}, {}, {}, {}, {}}}},
      {"no report",
       sim::Event(0x0A00, 0x9700),
       " NPE - Memory Checksum   ",
       {{{"Memory Checksum packet of EEPROM.    0 Checksum reports."}, {}, {}, {}, {}}}},
      {"two reports",
       sim::Event(0x0A00, 0x9802),
       " NPE - Memory Checksum   ",
       {{{"Memory Checksum packet of RAM.    2 Checksum reports."}, {}, {}, {}, {}}}},
      {"unknown type",
       sim::Event(0x0A00, 0x0102),
       " NPE - Memory Checksum   ",
       {{{"Memory Checksum packet of Unknown memory type.    2 Checksum reports."},
         {},
         {},
         {},
         {}}}},
  });
}

TEST_F(InformationDecoderTest, EmptyAndUnknownPackets) {
  LoadPackets({sim::PacketBuilder(0x1234, 40), sim::Acceptance(0x0100, 32)});
  const EntryList& list = State().Store().InformationList;
  // The display index is 1-based, so this count must hold before entries 1 and 3 are requested
  // below.
  ASSERT_EQ(list.Count(), 3);  // unknown; acceptance and the empty rest of its lander packet
  const InformationDisplay unknown = BuildInformationDisplay(State(), 1);
  EXPECT_EQ(unknown.kindLabel, " Unknown ");
  EXPECT_EQ(unknown.decoding.Line(1).text, "Unknown packet - user to interpret");
  EXPECT_EQ(unknown.decoding.Line(1).color, kBlack);
  // The packet was built 40 bytes long, yet an unknown kind offers no words to display.
  EXPECT_EQ(unknown.words.Count(), 0);
  const InformationDisplay empty = BuildInformationDisplay(State(), 3);
  EXPECT_EQ(empty.kindLabel, "  Empty  ");
  EXPECT_EQ(empty.decoding.Line(1).text, "Looks like an empty packet, perhaps Taviron is bored");
  // Default lines have no text and the default colour, so this also catches text left in the lines
  // that the message does not use.
  for (int n = 2; n <= 5; ++n) EXPECT_EQ(empty.decoding.Line(n), DecodedLine{});
}

// The flag given to ViewOne selects a byte-reversed file. The packet itself is the same, so the
// reader has to undo the swap before any word is interpreted.
TEST_F(InformationDecoderTest, ByteReversedFilesDecodeAlike) {
  const sim::PacketBuilder packet =
      Warning(55007, {{10, kHeaterChannel}, {11, 0x4000}, {12, 0x7FFF}, {13, 0x8000}});
  const InformationDisplay plain = ViewOne(packet, false);
  const InformationDisplay reversed = ViewOne(packet, true);
  EXPECT_EQ(plain.decoding.lines, reversed.decoding.lines);
  // Comparing the two results would also pass if both were wrong in the same way, so one line is
  // pinned to its literal text.
  EXPECT_EQ(reversed.decoding.Line(3).text, "Sensor ADC reading 4000    -   5000.000 mA");
}

TEST_F(InformationDecoderTest, ShortPacketsDecodeMissingWordsAsZero) {
  // An 18-byte failure report holds no words past W9.
  const InformationDisplay view = ViewOne(WithWords(sim::Acceptance(0x0200, 18), {{9, 0x0F3C}}));
  // 18 bytes make nine words. W10 and W11 then read as zero, which gives sequence control 0000 and
  // error code 0, and that code has no text of its own.
  EXPECT_EQ(view.words.Count(), 9);
  EXPECT_EQ(view.decoding.Line(1).text, "Packet ID of rejected packet         0F3C");
  EXPECT_EQ(view.decoding.Line(2).text, "Sequence control rejected packet 0000");
  EXPECT_EQ(view.decoding.Line(3).text, "Error code, 0, not known");
}

TEST_F(InformationDecoderTest, DecodedTextDrawsListingThenTheLines) {
  const InformationDisplay view = ViewOne(WithWords(
      sim::MemoryDump(), {{9, 0x9901}, {10, 0xA001}, {11, 0xA002}, {12, 1}, {13, 0xD001}}));
  const auto& items = view.decodedText.Items();
  ASSERT_EQ(items.size(), 4u + 2u);
  EXPECT_EQ(items[0].text, "A001");
  EXPECT_EQ(items[4].text, "Memory dump          Total of 1 blocks of memory");
  EXPECT_DOUBLE_EQ(items[4].x, 0);
  EXPECT_DOUBLE_EQ(items[4].y, 0);
  EXPECT_EQ(items[4].color, kBlack);
  EXPECT_EQ(items[5].text, "Unknown memory type");
  // Text line n stands at 200 * (n - 1). The listing comes first in the item list, so the indexes
  // of the text depend on the number of cells before it.
  EXPECT_DOUBLE_EQ(items[5].y, 200);
  EXPECT_EQ(items[5].color, kRed);

  // With the first four lines blank, the fifth still stands at 4 * 200 = 800. Blank lines are left
  // out of the list without moving up those that follow.
  InformationDecoding decoding;
  decoding.lines[4] = {"fifth", kRed};
  const DisplayList list = DecodedTextDisplay(decoding);
  ASSERT_EQ(list.Items().size(), 1u);
  EXPECT_DOUBLE_EQ(list.Items()[0].y, 800);
}

}  // namespace
}  // namespace taviron
