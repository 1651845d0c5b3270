#pragma once

// The simulated ground-test session: power-on, ground test and checkout
// with telecommands, memory dumps and checksums, short-form (air) tests in
// the Cruise Phase and EAFT versions (passing and failing ones), RF and
// docking-station calibration, an atmosphere analysis with GC and isotope
// spectra, warnings and limit events, a safe-mode entry and a power cycle.
// Housekeeping packets (concise and complete) sample the instrument model
// throughout.  The same seed always gives the same recording.
//
// Also the fast generator of huge files for the benchmarks.

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/recording.h"
#include "simulator/short_test_plan.h"

namespace taviron::sim {

inline constexpr std::uint64_t kDefaultSeed = 20240611;

// Faults built into a short test.
struct ShortTestFaults {
  int missingPacket = 0;          // 1..8: this packet is lost on the way
  std::vector<Load> failedLoads;  // loads that draw no current and heat nothing
  double supply28Offset = 0;      // volts added to the 28 V rail
  bool withRfReport = true;       // an RF calibration report during the test
};

// What the scenario put into a short test.
struct ShortTestInfo {
  ShortTestKind kind = ShortTestKind::CruisePhase;
  bool expectedPass = true;
  std::int64_t startTime = 0;        // lander time of the first packet
  int firstSequenceCount = 0;        // sequence count of the first packet
  std::int64_t sciencePosition = 0;  // ScienceList entry of the first packet
  int missingPacket = 0;
  std::string description;  // the faults in words
};

struct ScenarioResult {
  Recording recording;
  std::vector<ShortTestInfo> tests;
  std::int64_t startTime = 0;
  std::int64_t endTime = 0;
};

// Runs the whole session.
ScenarioResult BuildScenario(std::uint64_t seed = kDefaultSeed);

// Writes the session in a format; false when the file cannot be written.
bool WriteScenario(const std::string& path, SimFormat format, bool byteReverse,
                   std::uint64_t seed = kDefaultSeed);

// A block of lander packets that repeats without end: the session's lander
// packets first, then the same again with sequence counts and lander times
// moved on by one session each time.  Used by the big-file generator and by
// the live log writer.
class LanderPacketStream {
 public:
  LanderPacketStream(SimFormat format, bool byteReverse, std::uint64_t seed = kDefaultSeed);
  int RecordSize() const { return recordSize_; }
  // Lander packets in one repetition of the block.
  std::int64_t RecordsPerBlock() const;
  // Copies the next `count` lander packets into `out` (count * RecordSize()
  // bytes).
  void Next(std::int64_t count, std::uint8_t* out);

 private:
  struct Patch {
    size_t offset;    // byte offset of the packet in the block
    int apid;         // counter group 0..4
    int auxReadings;  // readings whose times move too (auxiliary data)
  };
  void Advance();  // moves the block on by one repetition
  void PutWord(size_t at, std::uint16_t w);
  std::uint16_t GetWord(size_t at) const;

  int recordSize_;
  bool byteReverse_;
  std::vector<std::uint8_t> block_;
  std::vector<Patch> patches_;
  std::int64_t timeStep_ = 0;
  std::int64_t countStep_[5] = {0, 0, 0, 0, 0};
  size_t position_ = 0;  // next byte of block_ to hand out
};

// Writes a binary file of about `bytes` bytes (whole lander packets, at
// least one) made of the repeating session.  OSK is not offered.  Returns
// false with a message in `error` on failure.
bool WriteBigFile(const std::string& path, SimFormat format, std::int64_t bytes, bool byteReverse,
                  std::string* error);

}  // namespace taviron::sim
