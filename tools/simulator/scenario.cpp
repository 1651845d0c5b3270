#include "simulator/scenario.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "simulator/ntype_reference.h"

namespace taviron::sim {

namespace {

using namespace sensor;

// Counter groups: one sequence counter per application process.
enum Apid {
  kHkApid,
  kEventApid,
  kAcceptanceApid,
  kDumpApid,
  kScienceApid,
  kOtherApid,  // applications the workstation does not know
  kApidCount
};

constexpr double kSessionStart = 36000.0;  // lander time of power-on, seconds
constexpr double kHousekeepingInterval = 16.0;
constexpr int kCompleteEvery = 4;         // every fourth housekeeping packet is complete
constexpr double kReadingInterval = 1.0;  // seconds between auxiliary readings
// At this interval a docking packet of 23 samples covers about 10.5 s, and the 196 samples of a
// run take about 89 s.
constexpr double kDockingSampleInterval = 0.4552;
constexpr std::uint16_t kTcPacketId = 0x1C3A;  // identifier of the instrument's telecommands
constexpr std::uint16_t kRfWord = 1650;        // RF generator tuning word (507.19 kHz)

// Event identifiers.
enum : std::uint16_t {
  kPowerOn = 55001,
  kFailure = 55002,
  kTimeout = 55003,
  kRsstChecksum = 55004,
  kModeSelection = 55005,
  kMemoryCheckFailure = 55006,
  kSafeLimit = 55007,
  kOperatingLimit = 55008,
  kLimitReturn = 55009,
  kSd2BackupRam = 55010,
  kBackupRam = 55011,
  kMonitorTimeout = 55101,
  kWgaCommunication = 55102,
  kWgaCheck = 55103,
  kScanMismatch = 55104,
  kHtRamp = 55105,
  kDockingFailed = 55106,
  kModeCompleted = 55107,
  kModeParameters = 55108,
  kNoRamPageSpectra = 55109,
  kSpectraPageFull = 55110,
  kScienceBufferFull = 55111,
  kNoRamPageScience = 55112,
  kRfReport = 55113,
  kDockingData = 55114,
};

// Offset of packet word k (W1 = the identifier).
constexpr int W(int k) { return 2 * (k - 1); }

// A bin count as a 12-bit mantissa and a 4-bit exponent.
std::uint16_t EncodeCount(double count) {
  // The smallest exponent that brings the count down to 4095 or less keeps the most precision. A
  // count of 5200 is too large for exponent 0, so it becomes mantissa 2600 with exponent 1, stored
  // as 0xA281. Negative counts become 0, and counts above 4095 * 2^15 are held at the largest
  // code.
  if (count < 0) count = 0;
  int exponent = 0;
  while (exponent < 15 && count / std::ldexp(1.0, exponent) > 4095.0) ++exponent;
  double mantissa = std::min(4095.0, std::round(count / std::ldexp(1.0, exponent)));
  return static_cast<std::uint16_t>((static_cast<unsigned>(mantissa) << 4) | exponent);
}

// Docking-station sensor ADC reading (0..20 V over the 16 bits).
std::uint16_t DockingSample(double millimetres) {
  // A position of 26 mm gives 5 V and the word 16384. The lower bound of 1 keeps a measured sample
  // distinct from the 0 that DockingCalibration uses to fill its last packet.
  double volts = millimetres / 5.2;
  double v = std::round(volts * 65535.0 / 20.0);
  return static_cast<std::uint16_t>(std::clamp(v, 1.0, 65535.0));
}

// ADC word of a thermocouple at `celsius` without cold-junction
// compensation, as the limit monitor of the instrument reports it.
std::uint16_t ThermocoupleWord(double celsius) {
  return AdcWord(NTypeReferenceEmf(celsius) / 10000.0);
}

// A Gaussian peak: `height` is the count at the centre, and `width` is the standard deviation in
// bins, because the spectra add height * exp(-d*d/2) with d = (b - bin) / width.
struct Peak {
  double bin;
  double height;
  double width;
};

// One run of the script. Everything that takes time must go through Wait, since that is where
// housekeeping packets are made, and every packet must go through Emit, since that is where counts
// and times are stamped. Use a Session for one Run only: the recording is moved out at the end.
class Session {
 public:
  // The exclusive or gives the session's own generator a different seed from the model's. The
  // draws from random_ are consumed in script order, so an additional draw in an early phase
  // changes the noise and the checksums in all later uses.
  explicit Session(std::uint64_t seed) : model_(seed), random_(seed ^ 0x5DEECE66Dull) {}

  ScenarioResult Run();

 private:
  // --- time and packet emission
  void Wait(double seconds);
  // Stamps the next sequence count of the group and the model time, then
  // records the packet unless it is lost.  Returns the recording index of
  // the packet, or -1 when it was lost.
  int Emit(PacketBuilder packet, Apid apid, bool lost = false, bool closesRecord = false);
  void Housekeeping(int subtype);

  // --- telecommands and information packets
  void Accept(int type, int subtype);
  void Reject(int type, int subtype, int code, std::uint16_t w13, std::uint16_t w14);
  PacketBuilder NewEvent(std::uint16_t subtypeWord, std::uint16_t id);
  void EmitEvent(std::uint16_t subtypeWord, std::uint16_t id,
                 const std::vector<std::pair<int, std::uint16_t>>& words = {});
  void SelectMode(int mode, std::uint16_t p1 = 0, std::uint16_t p2 = 0, std::uint16_t p3 = 0);
  void ModeCompleted(int mode);
  void PowerOn(bool anomalies);
  void BackupRam();
  void WgaCheck(bool errors);
  void RfReport(std::uint16_t word);
  void LimitEvent(std::uint16_t id, int s, std::uint16_t reading, std::uint16_t upper,
                  std::uint16_t lower);
  void MemoryDump(int type, const std::vector<std::vector<std::uint16_t>>& blocks,
                  std::uint16_t address);
  void ChecksumReport(bool asAcceptance, int type, int reports, std::uint16_t address);

  // --- science
  void AuxiliaryPacket(const std::vector<int>& sensors);
  void GcSpectrum(int number);
  void IsotopeSpectrum(int subPackets, int binsPerPacket, double scale, bool dataLoss,
                       int auxAfter);
  void ShortTest(ShortTestKind kind, const ShortTestFaults& faults, bool expectedPass,
                 const std::string& description);
  void DockingCalibration();

  // --- phases
  void PowerOnPhase();
  void CheckoutPhase();
  void ShortTestPhase();
  void CalibrationPhase();
  void AnalysisPhase();
  void FaultPhase();

  InstrumentModel model_;
  SimRandom random_;
  Recording recording_;
  // Doubles as the index that Emit returns for the next recorded packet, so it must not count lost
  // packets.
  int packets_ = 0;  // packets in the recording
  // Next sequence count of each group. Lost packets use up a count too, which is how a loss shows
  // in the recording.
  int counters_[kApidCount] = {};
  // Number of telecommands answered so far. Accept and Reject share it, so accepted and rejected
  // telecommands form one numbered series.
  int tcCount_ = 0;
  // Model time at which the next housekeeping packet is due. FaultPhase moves it by hand to keep
  // the instrument silent while it is off.
  double nextHk_ = kSessionStart + 4.0;
  int hkTick_ = 0;
  std::vector<ShortTestInfo> tests_;
};

// ---------------------------------------------------------------- emission

void Session::Wait(double seconds) {
  // The clock stops at each due time on the way, so a housekeeping packet carries the model state
  // of that moment and not of the end of the wait. In PowerOnPhase the 20 s wait begins at 36001.5
  // and ends at 36021.5, which yields packets at 36004 (complete, tick 0) and 36020 (tick 1). A
  // packet due exactly at the target is still sent. Housekeeping itself must not call Wait, or the
  // two would recurse.
  double target = model_.Time() + seconds;
  while (nextHk_ <= target) {
    model_.AdvanceTo(nextHk_);
    Housekeeping(hkTick_ % kCompleteEvery == 0 ? 2 : 1);
    ++hkTick_;
    nextHk_ += kHousekeepingInterval;
  }
  model_.AdvanceTo(target);
}

int Session::Emit(PacketBuilder packet, Apid apid, bool lost, bool closesRecord) {
  // The packet is a copy, so the stamps do not reach the caller's object. The top two bits of the
  // sequence word were set when the packet was built and are carried over; the lower 14 bits take
  // the group's count, which wraps from 16383 to 0.
  int flags = packet.WordAt(2) >> 14;
  packet.Sequence(flags, counters_[apid]);
  counters_[apid] = (counters_[apid] + 1) & 0x3FFF;
  double t = model_.Time();
  double whole = std::floor(t);
  packet.Time(static_cast<std::int64_t>(whole));
  // The fraction of the second in units of 1/65536, so half a second is 32768.
  packet.Word(10, static_cast<std::uint16_t>(std::min(65535.0, std::floor((t - whole) * 65536.0))));
  // The count has already moved on here, so dropping the packet leaves a gap of one in the
  // sequence of its group.
  if (lost) return -1;
  recording_.Add(packet, closesRecord);
  return packets_++;
}

void Session::Housekeeping(int subtype) {
  // The qualifier is needed because this method hides the packet-building function of the same
  // name; without it the call would find the method.
  PacketBuilder p = sim::Housekeeping(subtype);
  p.Byte(18, static_cast<std::uint8_t>(model_.Mode()));
  p.Word(20, static_cast<std::uint16_t>(model_.Line()));
  auto bytes = model_.HousekeepingBytes();
  // Sensors are numbered from 1 but the model's array starts at 0. SensorOffset gives the place in
  // the packet.
  for (int s = 1; s <= kSensorCount; ++s)
    p.Byte(SensorOffset(s), bytes[static_cast<size_t>(s - 1)]);
  if (subtype == 2) {
    auto registers = model_.Registers();
    // The 16 registers fill the words at byte offsets 64 to 94 and go into complete packets
    // (subtype 2) only.
    for (int k = 1; k <= 16; ++k) p.Word(62 + 2 * k, registers[static_cast<size_t>(k - 1)]);
  }
  Emit(p, kHkApid);
}

// ---------------------------------------------------------- information

void Session::Accept(int type, int subtype) {
  ++tcCount_;
  PacketBuilder p = Acceptance(0x0100);
  // Words 9 and 10 repeat the identifier and sequence word of the telecommand being answered, with
  // both sequence flag bits set. Word 12 holds type and subtype in one word: type 193 with subtype
  // 4 gives 0xC104.
  p.Word(W(9), kTcPacketId).Word(W(10), static_cast<std::uint16_t>(0xC000 | (tcCount_ & 0x3FFF)));
  p.Word(W(11), 0).Word(W(12), static_cast<std::uint16_t>(type * 256 + subtype));
  Emit(p, kAcceptanceApid);
  Wait(1.0);
}

void Session::Reject(int type, int subtype, int code, std::uint16_t w13, std::uint16_t w14) {
  // Built like Accept, but with an error code in word 11 and two further words whose content
  // depends on that code; CheckoutPhase chooses them.
  ++tcCount_;
  PacketBuilder p = Acceptance(0x0200);
  p.Word(W(9), kTcPacketId).Word(W(10), static_cast<std::uint16_t>(0xC000 | (tcCount_ & 0x3FFF)));
  p.Word(W(11), static_cast<std::uint16_t>(code));
  p.Word(W(12), static_cast<std::uint16_t>(type * 256 + subtype));
  p.Word(W(13), w13).Word(W(14), w14);
  Emit(p, kAcceptanceApid);
  Wait(1.0);
}

PacketBuilder Session::NewEvent(std::uint16_t subtypeWord, std::uint16_t id) {
  // Returns the event without sending it, for callers that write blocks of words or work with byte
  // offsets. Those callers must pass it to Emit and do their own waiting.
  return Event(subtypeWord, id);
}

void Session::EmitEvent(std::uint16_t subtypeWord, std::uint16_t id,
                        const std::vector<std::pair<int, std::uint16_t>>& words) {
  PacketBuilder p = NewEvent(subtypeWord, id);
  // The first number of each pair is a word number counted from 1, not a byte offset; W converts
  // it, so {10, x} lands at byte 18.
  for (const auto& [k, value] : words) p.Word(W(k), value);
  Emit(p, kEventApid);
  Wait(0.5);
}

void Session::SelectMode(int mode, std::uint16_t p1, std::uint16_t p2, std::uint16_t p3) {
  int current = model_.Mode();
  int line = model_.Line();
  Accept(193, mode);
  EmitEvent(0x0100, kModeSelection,
            {{10, static_cast<std::uint16_t>(current * 256 + (line & 0xFF))},
             {11, static_cast<std::uint16_t>(mode * 256)},
             {12, p1},
             {13, p2},
             {14, p3}});
  model_.SetMode(mode, 0);
}

void Session::ModeCompleted(int mode) {
  // Only reports the end of the mode. The model stays in it until the next SelectMode or SetMode.
  EmitEvent(0x0100, kModeCompleted, {{10, static_cast<std::uint16_t>(mode)}});
}

void Session::PowerOn(bool anomalies) {
  std::vector<std::pair<int, std::uint16_t>> words = {{10, 0xAA00}, {28, 3}, {29, 1}};
  if (anomalies) words.push_back({17, 0x0004});  // watchdog reset flag
  EmitEvent(0x0100, kPowerOn, words);
}

void Session::BackupRam() {
  EmitEvent(0x0100, kBackupRam,
            {{10, 0x0005}, {11, kRfWord}, {12, 0x6F40}, {13, 0x0520}, {14, 0x0540}, {15, 0x6E80}});
  EmitEvent(0x0100, kSd2BackupRam, {{10, 0x0011}, {11, 0x0000}, {12, 0x0003}, {13, 0x0002}});
}

void Session::WgaCheck(bool errors) {
  // Elapsed seconds since the session start are split at 256: 1000 s becomes 3 in word 10 and 232
  // in word 11.
  auto seconds = static_cast<std::uint32_t>(model_.Time() - kSessionStart);
  std::vector<std::pair<int, std::uint16_t>> words = {
      {10, static_cast<std::uint16_t>((seconds / 256) & 0xFFFF)},
      {11, static_cast<std::uint16_t>(seconds % 256)}};
  if (errors) {
    words.push_back({20, 0x0002});
    words.push_back({27, 0x0001});
  }
  EmitEvent(0x0100, kWgaCheck, words);
}

void Session::RfReport(std::uint16_t word) {
  // The report carries the generator's state in the top four bits and the
  // 12-bit tuning word below them.
  PacketBuilder p = NewEvent(0x0100, kRfReport);
  p.Word(W(10), 0x0001).Word(W(11), static_cast<std::uint16_t>(model_.Mode()));
  // This is a byte offset, the same place as word 29. The default tuning word 1650 is 0x672 and is
  // sent as 0x1672.
  p.Word(56, static_cast<std::uint16_t>(0x1000 | (word & 0x0FFF)));
  Emit(p, kEventApid);
  Wait(0.5);
}

void Session::LimitEvent(std::uint16_t id, int s, std::uint16_t reading, std::uint16_t upper,
                         std::uint16_t lower) {
  // The reading and both limits must be words on the same ADC scale, as they are compared with
  // each other. Nothing here checks the reading against the limits: the script decides when an
  // event is sent.
  EmitEvent(0x0200, id,
            {{10, static_cast<std::uint16_t>(SensorChannel(s))},
             {11, reading},
             {12, upper},
             {13, lower}});
}

void Session::MemoryDump(int type, const std::vector<std::vector<std::uint16_t>>& blocks,
                         std::uint16_t address) {
  PacketBuilder p = sim::MemoryDump();
  // Word 9 holds the memory type in the high byte and the number of blocks in the low byte, so a
  // dump without blocks still states its type.
  p.Word(W(9), static_cast<std::uint16_t>(type * 256 + static_cast<int>(blocks.size())));
  int k = 10;
  for (const auto& block : blocks) {
    // Each block has a three-word header (zero, address, length) followed by its data. In the
    // first dump of CheckoutPhase the header of block 1 is in words 10 to 12 and its five data
    // words in 13 to 17, so block 2 starts at word 18. An empty block still takes up its header.
    p.Word(W(k), 0x0000).Word(W(k + 1), address);
    p.Word(W(k + 2), static_cast<std::uint16_t>(block.size()));
    for (size_t i = 0; i < block.size(); ++i) p.Word(W(k + 3 + static_cast<int>(i)), block[i]);
    // The next block starts 0x10 bytes after the end of this one: five words at 0x1000 put it at
    // 0x101A. The address wraps at 16 bits.
    address = static_cast<std::uint16_t>(address + 2 * block.size() + 0x10);
    k += 3 + static_cast<int>(block.size());
  }
  // The blocks have words 10 to 32 at their disposal, headers included, if they are to end within
  // these 64 bytes. The fullest dumps in CheckoutPhase use exactly these 23 words, for instance
  // one block of 20 data words.
  p.Size(64);
  Emit(p, kDumpApid);
  Wait(1.0);
}

void Session::ChecksumReport(bool asAcceptance, int type, int reports, std::uint16_t address) {
  PacketBuilder p = asAcceptance ? Acceptance(0x0A00, 64) : NewEvent(0x0A00, 0);
  p.Word(W(9), static_cast<std::uint16_t>(type * 256 + reports));
  // Report i takes the four words from 4 * i + 6 on: a leading word, address, length and checksum.
  // The lengths grow by 0x400 words from report to report, and the areas adjoin: three reports
  // from 0x8000 start at 0x8000, 0x8800 and 0x9800. With no reports the loop is skipped and word 9
  // alone says so.
  for (int i = 1; i <= reports; ++i) {
    std::uint16_t words = static_cast<std::uint16_t>(0x0400 * i);
    p.Word(W(4 * i + 6), static_cast<std::uint16_t>(type == 152 ? 0x0001 : 0x0000));
    p.Word(W(4 * i + 7), address);
    p.Word(W(4 * i + 8), words);
    p.Word(W(4 * i + 9), static_cast<std::uint16_t>(random_.Next() & 0xFFFF));
    address = static_cast<std::uint16_t>(address + 2 * words);
  }
  Emit(p, asAcceptance ? kAcceptanceApid : kEventApid);
  Wait(1.0);
}

// ---------------------------------------------------------------- science

void Session::AuxiliaryPacket(const std::vector<int>& sensors) {
  std::vector<AuxReading> readings;
  for (int s : sensors) {
    // Waiting before each reading gives the readings times one second apart, and a list of 20
    // sensors takes 20 s. The packet itself is stamped after the last reading.
    Wait(kReadingInterval);
    AuxReading r;
    r.time = static_cast<std::int64_t>(std::floor(model_.Time()));
    // Sensor 0 marks an empty slot: it has a time but channel and word 0, and it must not be
    // looked up, since sensor numbers start at 1.
    r.channel = static_cast<std::uint16_t>(s == 0 ? 0 : SensorChannel(s));
    r.word = s == 0 ? 0 : model_.AdcReading(s);
    readings.push_back(r);
  }
  Emit(AuxiliaryData(readings), kScienceApid);
}

void Session::GcSpectrum(int number) {
  // A chromatogram of 100 bins with a few eluting peaks.
  std::vector<std::uint16_t> bins;
  const Peak peaks[] = {
      {12.0 + number, 1800, 1.5}, {31.0, 5200, 2.0}, {47.0 + number, 900, 2.5}, {72.0, 2600, 3.0}};
  for (int b = 0; b < 100; ++b) {
    // A noisy baseline of 40 to 52 counts lies under the peaks. The number moves two of the peaks
    // by one bin per run and raises all heights by a fifth of their base value: in run 1 the peak
    // of 5200 at bin 31 reaches 6240.
    double c = 40 + random_.Uniform(0, 12);
    for (const auto& p : peaks) {
      double d = (b - p.bin) / p.width;
      c += p.height * (1.0 + 0.2 * number) * std::exp(-0.5 * d * d);
    }
    bins.push_back(EncodeCount(c));
  }
  SpectrumHeader h;
  // Runs 3 and 6 report no DEU; in the other runs the number is 1 or 2 and the first one is given
  // as 64.
  h.deus = static_cast<std::uint16_t>(number % 3);
  h.firstDeu = h.deus != 0 ? 64 : 0;
  PacketBuilder p = SpectrumPacket(2, 3, 0, bins, h);
  Emit(p, kScienceApid);
  Wait(2.0);
}

void Session::IsotopeSpectrum(int subPackets, int binsPerPacket, double scale, bool dataLoss,
                              int auxAfter) {
  // Air and water peaks of a mass spectrum, seven bins per mass unit.
  auto bin = [](double mass) { return 7.0 * mass + 12.0; };
  const Peak peaks[] = {{bin(2), 800, 1.2},    {bin(4), 300, 1.2},    {bin(12), 1500, 1.4},
                        {bin(14), 42000, 1.5}, {bin(16), 9000, 1.5},  {bin(17), 6500, 1.5},
                        {bin(18), 26000, 1.5}, {bin(28), 3.6e6, 1.8}, {bin(29), 27000, 1.6},
                        {bin(32), 9.5e5, 1.8}, {bin(34), 4000, 1.6},  {bin(40), 4.2e4, 1.8},
                        {bin(44), 2.9e4, 1.8}, {bin(84), 600, 2.0},   {bin(132), 150, 2.2}};
  int totalBins = subPackets * binsPerPacket;
  std::vector<std::uint16_t> all;
  int overflows = 0, firstOverflow = 0;
  // The whole spectrum is computed before it is cut up, because each sub-packet header repeats the
  // overflow figures of the complete spectrum.
  for (int b = 0; b < totalBins; ++b) {
    double c = 3 + random_.Uniform(0, 4);
    for (const auto& p : peaks) {
      double d = (b - p.bin) / p.width;
      // Beyond eight widths a peak adds less than one count even at the largest height, so it is
      // left out.
      if (std::fabs(d) < 8) c += scale * p.height * std::exp(-0.5 * d * d);
    }
    // Overflow is judged on the count before encoding. At scale 1.0 only the top of the mass 28
    // peak passes the limit, in the five bins 206 to 210, so the header reports 5 overflows
    // starting at bin 206. Without any overflow the first bin is reported as 0.
    if (c > 1.0e6) {
      if (overflows == 0) firstOverflow = b;
      ++overflows;
    }
    all.push_back(EncodeCount(c));
  }
  for (int k = 0; k < subPackets; ++k) {
    int flags = 0;
    // Both flags are set when the spectrum has a single sub-packet, which gives 3; sub-packets in
    // the middle carry 0.
    if (k == 0) flags |= 2;               // first sub-packet
    if (k == subPackets - 1) flags |= 1;  // last sub-packet
    std::vector<std::uint16_t> part(all.begin() + k * binsPerPacket,
                                    all.begin() + (k + 1) * binsPerPacket);
    SpectrumHeader h;
    if (k == subPackets - 1) h.status |= 0x8000;  // DEU termination
    // This marks the second sub-packet, so the option has no effect on a spectrum with just one.
    if (dataLoss && k == 1) h.status |= 0x4000;   // possible data loss
    h.ricaOverflows = static_cast<std::uint16_t>(overflows);
    h.firstOverflow = static_cast<std::uint16_t>(firstOverflow);
    h.deus = 1;
    h.firstDeu = 0;
    Emit(SpectrumPacket(3, flags, static_cast<std::uint16_t>(k * binsPerPacket), part, h),
         kScienceApid);
    Wait(1.5);
    // An auxAfter of -1 matches no sub-packet. An inserted auxiliary packet draws its count from
    // the same science group, so the counts of the sub-packets around it are not consecutive.
    if (k == auxAfter) {
      AuxiliaryPacket({kOven, kGcHeater, kTransferPipe, kIonTrap, kGauge1, kGauge2, kGauge3, kAd590,
                       kDetectorVoltage, kNanotip, kCurrent5V, kCurrent28V});
    }
  }
}

void Session::ShortTest(ShortTestKind kind, const ShortTestFaults& faults, bool expectedPass,
                        const std::string& description) {
  const std::vector<TestStep> plan = ShortTestPlan(kind);
  // Faults are put into the model for the length of this test and taken out again at the end, so
  // that later phases start from a sound instrument.
  for (Load l : faults.failedLoads) model_.SetFailed(l, true);
  model_.SetSupply28Offset(faults.supply28Offset);

  ShortTestInfo info;
  info.kind = kind;
  info.expectedPass = expectedPass;
  info.missingPacket = faults.missingPacket;
  info.description = description;
  // The count the first packet of the test will get, read before anything is sent.
  info.firstSequenceCount = counters_[kScienceApid];

  std::vector<AuxReading> readings;
  int packet = 0;
  int taken = 0;
  int line = 0;
  for (const TestStep& step : plan) {
    // Each step of the plan is one line, counted from 1, and housekeeping packets sent during the
    // step show this number.
    model_.SetLine(++line);
    switch (step.kind) {
      case TestStep::Kind::SwitchOn:
      case TestStep::Kind::SwitchOff:
        for (Load l : step.loads) model_.Switch(l, step.kind == TestStep::Kind::SwitchOn);
        // The `continue` statements go on with the next step of the plan. Only Read and Unused
        // steps get past the switch, and both take one second and fill a place in the packet; an
        // Unused step records just its time.
        continue;
      case TestStep::Kind::Wait:
        Wait(step.seconds);
        continue;
      case TestStep::Kind::Read:
      case TestStep::Kind::Unused:
        break;
    }
    Wait(kReadingInterval);
    AuxReading r;
    r.time = static_cast<std::int64_t>(std::floor(model_.Time()));
    if (step.kind == TestStep::Kind::Read) {
      r.channel = static_cast<std::uint16_t>(SensorChannel(step.sensor));
      r.word = model_.AdcReading(step.sensor);
    }
    readings.push_back(r);
    ++taken;
    // Packets go out only when full, so the number of Read and Unused steps in a plan should be a
    // multiple of kShortTestReadingsPerPacket. Readings beyond the last full packet are not sent.
    if (static_cast<int>(readings.size()) == kShortTestReadingsPerPacket) {
      ++packet;
      // Packets are numbered from 1 for the fault settings. The first one has to be recorded,
      // because its index is needed just below to find its science position; the callers lose
      // packet 3 or 5.
      int index = Emit(AuxiliaryData(readings), kScienceApid, packet == faults.missingPacket);
      if (packet == 1) {
        info.startTime = static_cast<std::int64_t>(std::floor(model_.Time()));
        info.sciencePosition = recording_.SciencePosition(index);
      }
      readings.clear();
    }
    // Reached only after a reading, so the count of 120 is met once and at most one report is
    // sent. It comes after any packet completed by that same reading.
    if (taken == 120 && faults.withRfReport) {
      RfReport(static_cast<std::uint16_t>(kRfWord + random_.Int(-3, 3)));
    }
  }
  for (Load l : faults.failedLoads) model_.SetFailed(l, false);
  model_.SetSupply28Offset(0);
  model_.SetLine(0);
  tests_.push_back(info);
}

void Session::DockingCalibration() {
  // The docking station is driven up (undocked), held, and driven down
  // again while its position sensor is sampled; the last packet is only
  // partly filled when the run ends, so its last sample is 0.
  const int kUpSamples = 88, kHoldSamples = 22, kTotalSamples = 8 * 23 + 12;
  std::vector<std::uint16_t> samples;
  for (int i = 0; i < kTotalSamples; ++i) {
    model_.Switch(Load::DockingUp, i < kUpSamples);
    model_.Switch(Load::DockingDown, i >= kUpSamples + kHoldSamples);
    double mm = model_.TrueValue(kDockingStation) + random_.Noise(0.03);
    samples.push_back(DockingSample(mm));
    Wait(kDockingSampleInterval);
    if (samples.size() == 23 || i == kTotalSamples - 1) {
      // Fills the last packet with zeros to the fixed 23 samples; a full packet is left as it is.
      samples.resize(23, 0);
      PacketBuilder p = NewEvent(0x0100, kDockingData);
      p.Words(18, samples);
      Emit(p, kEventApid);
      samples.clear();
    }
  }
  model_.Switch(Load::DockingUp, false);
  model_.Switch(Load::DockingDown, false);
}

// ----------------------------------------------------------------- phases

void Session::PowerOnPhase() {
  // The lander runs a while before the instrument is switched on.
  recording_.AddIdle();
  recording_.AddIdle();
  PowerOn(false);
  BackupRam();
  Wait(20.0);
  WgaCheck(false);
  Wait(30.0);
  // Connection test.
  Accept(17, 17);
  EmitEvent(0x0200, 0);
  Wait(40.0);
  SelectMode(1, 0x0001, 0x0000, 0x0000);
  Wait(120.0);
}

void Session::CheckoutPhase() {
  SelectMode(4, 0x0002, 0x0010, 0x0000);
  Wait(30.0);
  // Memory dumps of every memory type.
  Accept(6, 5);
  MemoryDump(150,
             {{0x3C00, 0x0000, 0x1F2E, 0x0041, 0x7FFF},
              {0x1234, 0x5678, 0x9ABC, 0xDEF0, 0x0F0F, 0xF0F0, 0x0102, 0x0304, 0x0506, 0x0708,
               0x090A, 0x0B0C}},
             0x1000);
  Accept(6, 5);
  {
    std::vector<std::uint16_t> block;
    for (int i = 0; i < 20; ++i) block.push_back(static_cast<std::uint16_t>(0xEE00 + i * 3));
    MemoryDump(151, {block}, 0x8000);
  }
  Accept(6, 5);
  MemoryDump(152,
             {{0x0001, 0x0002, 0x0003, 0x0004},
              {},
              {0xAAAA, 0x5555, 0x0000, 0xFFFF, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666}},
             0x2000);
  Accept(6, 5);
  MemoryDump(158, {{0xCAFE, 0xBABE, 0xDEAD, 0xBEEF, 0x0BAD, 0xF00D, 0x1357, 0x2468}}, 0x0100);
  Accept(6, 5);
  MemoryDump(152, {}, 0x0000);
  Wait(20.0);
  // Memory checksums.
  Accept(6, 9);
  ChecksumReport(false, 150, 1, 0x0000);
  Accept(6, 9);
  ChecksumReport(false, 151, 3, 0x8000);
  Accept(6, 9);
  ChecksumReport(false, 152, 5, 0x0000);
  Accept(6, 9);
  ChecksumReport(false, 159, 2, 0x4000);
  Accept(6, 9);
  ChecksumReport(false, 152, 0, 0x0000);
  Accept(6, 9);
  ChecksumReport(true, 152, 2, 0x1000);
  Accept(6, 2);
  Accept(195, 1);
  Wait(30.0);
  // Rejected telecommands: every TC type of the instrument, with the error
  // codes in turn.
  std::vector<std::pair<int, int>> types = {{6, 2}, {6, 5}, {6, 9}, {17, 17}, {17, 0}};
  for (int m = 0; m <= 16; ++m) types.push_back({193, m});
  types.push_back({193, 255});
  types.push_back({194, 1});
  types.push_back({195, 1});
  types.push_back({200, 3});
  int code = 0;
  for (const auto& [type, subtype] : types) {
    code = code % 7 + 1;
    std::uint16_t w13 = 0, w14 = 0;
    // Codes 1, 2 and 5 come with additional words; for the others both stay 0.
    if (code == 1) {
      w13 = 24;
      w14 = 18;
    } else if (code == 2) {
      w13 = 0x3A7C;
      w14 = 0x3A7D;
    } else if (code == 5) {
      w13 = static_cast<std::uint16_t>(model_.Mode());
    }
    Reject(type, subtype, code, w13, w14);
    Wait(2.0);
  }
  // Packets the instrument's documentation does not describe.
  {
    PacketBuilder p = Acceptance(0x0300);
    p.Word(W(9), kTcPacketId);
    Emit(p, kAcceptanceApid);
    Wait(1.0);
  }
  EmitEvent(0x0300, 55001);
  EmitEvent(0x0101, kModeCompleted, {{10, 4}});
  EmitEvent(0x0100, 55020, {{10, 0x0042}});
  EmitEvent(0x0200, 55250);
  {
    PacketBuilder p = sim::Housekeeping(3);
    p.Byte(18, static_cast<std::uint8_t>(model_.Mode()));
    Emit(p, kHkApid);
    Wait(1.0);
    Emit(Science(4, 40), kScienceApid);
    Wait(1.0);
    // A packet of an application the workstation does not know ends its
    // lander packet.
    PacketBuilder unknown(0x0F3E, 40);
    unknown.Word(16, 1);
    // Counted in a group of its own, so that the sequence counts of the known applications show no
    // gap.
    Emit(unknown, kOtherApid);
    Wait(1.0);
  }
  // Warnings raised by the checkout's fault injection.
  for (std::uint16_t id : {kTimeout, kRsstChecksum, kMemoryCheckFailure, kMonitorTimeout,
                           kWgaCommunication, kScanMismatch, kHtRamp, kNoRamPageSpectra,
                           kSpectraPageFull, kScienceBufferFull, kNoRamPageScience}) {
    EmitEvent(0x0200, id);
    Wait(3.0);
  }
  EmitEvent(0x0200, kModeParameters,
            {{10, 4},
             {11, 17},
             {12, 0x0013},
             {13, 0x00FF},
             {14, 0x1000},
             {15, 0x0000},
             {16, 0x0002},
             {17, 0xFFFF}});
  WgaCheck(true);
  Wait(20.0);
  ModeCompleted(4);
  Wait(60.0);
}

void Session::ShortTestPhase() {
  SelectMode(3, 0x0003, 0x0000, 0x0000);
  Wait(20.0);
  ShortTest(ShortTestKind::CruisePhase, {}, true, "all readings in range");
  ModeCompleted(3);
  Wait(90.0);
  // The faults and the description passed with them are independent: the text is not derived from
  // the settings, so change both together.
  ShortTestFaults cruiseFaults;
  cruiseFaults.missingPacket = 5;
  cruiseFaults.failedLoads = {Load::Reactor2};
  SelectMode(3, 0x0003, 0x0000, 0x0000);
  Wait(20.0);
  ShortTest(ShortTestKind::CruisePhase, cruiseFaults, false,
            "packet 5 lost; Reactor 2 heater open (no temperature increase)");
  ModeCompleted(3);
  Wait(90.0);
  // The extended AFT versions run in ground test mode.
  SelectMode(1, 0x0001, 0x0000, 0x0000);
  Wait(20.0);
  ShortTestFaults eaftPass;
  eaftPass.withRfReport = false;
  ShortTest(ShortTestKind::Eaft, eaftPass, true, "all readings in range");
  Wait(90.0);
  ShortTestFaults eaftFaults;
  eaftFaults.withRfReport = false;
  eaftFaults.missingPacket = 3;
  eaftFaults.supply28Offset = -2.6;
  ShortTest(ShortTestKind::Eaft, eaftFaults, false,
            "packet 3 lost; 28 V supply sagging to about 25.5 V");
  ModeCompleted(1);
  Wait(60.0);
}

void Session::CalibrationPhase() {
  SelectMode(11, 0x000B, 0x0001, 0x0000);
  Wait(10.0);
  model_.Switch(Load::RfGenerator, true);
  Wait(30.0);
  RfReport(kRfWord);
  Wait(10.0);
  model_.Switch(Load::RfGenerator, false);
  Accept(194, 1);  // hazardous function: docking station drive
  DockingCalibration();
  Wait(20.0);
  ModeCompleted(11);
  Wait(30.0);
}

void Session::AnalysisPhase() {
  SelectMode(13, 0x000D, 0x0002, 0x0040);
  for (Load l : {Load::Oven, Load::GcHeater, Load::TransferPipe, Load::IonTrap, Load::Manifold1}) {
    model_.Switch(l, true);
  }
  for (int g = 1; g <= 3; ++g) model_.SetPressureTarget(g, 0.004, 90.0);
  Wait(120.0);
  model_.Switch(Load::HighVoltage, true);
  model_.Switch(Load::V6, true);
  Wait(60.0);
  AuxiliaryPacket({kOven,      kGcHeater,        kTransferPipe,  kIonTrap,        kManifold1,
                   kGauge1,    kGauge2,          kGauge3,        kGauge4,         kGauge5,
                   kAd590,     kDetectorVoltage, kNanotip,       kSupply5V,       kSupply28V,
                   kCurrent5V, kCurrent28V,      kRfCalibration, kDockingStation, 0});
  // The oven runs above its normal operating range for a while.
  const double kOvenLimit = 200.0;
  // Waits in steps of 10 s until the oven has passed the limit, but no longer than 600 s, so that
  // the script ends even if the oven never gets there. The event is sent in either case, so a
  // change to the oven's heating can leave a reading that does not exceed the limit.
  for (int i = 0; i < 60 && model_.TrueValue(kOven) <= kOvenLimit; ++i) Wait(10.0);
  LimitEvent(kOperatingLimit, kOven, ThermocoupleWord(model_.TrueValue(kOven)),
             ThermocoupleWord(kOvenLimit), ThermocoupleWord(15.0));
  for (int i = 0; i < 3; ++i) {
    GcSpectrum(i + 1);
    Wait(40.0);
  }
  IsotopeSpectrum(9, 112, 1.0, false, -1);
  Wait(30.0);
  IsotopeSpectrum(9, 112, 0.6, true, 3);  // an auxiliary packet between sub-packets
  Wait(30.0);
  model_.Switch(Load::Oven, false);
  Wait(60.0);
  // The same bounded wait in the other direction, while the oven cools after being switched off.
  for (int i = 0; i < 60 && model_.TrueValue(kOven) >= kOvenLimit; ++i) Wait(10.0);
  LimitEvent(kLimitReturn, kOven, ThermocoupleWord(model_.TrueValue(kOven)),
             ThermocoupleWord(kOvenLimit), ThermocoupleWord(15.0));
  // These 448 bins reach up to about mass 62, so the peaks of masses 84 and 132 are missing.
  IsotopeSpectrum(4, 112, 0.3, false, -1);  // a narrow mass range
  Wait(20.0);
  IsotopeSpectrum(1, 112, 0.1, false, -1);  // a single sub-packet
  for (int i = 3; i < 6; ++i) {
    GcSpectrum(i + 1);
    Wait(30.0);
  }
  AuxiliaryPacket({kOven, kGcHeater, kTransferPipe, kGauge1, kGauge2, kGauge3, kAd590, kCurrent5V,
                   kCurrent28V});
  model_.Switch(Load::HighVoltage, false);
  model_.Switch(Load::V6, false);
  for (int g = 1; g <= 3; ++g) model_.SetPressureTarget(g, 1.0, 40.0);
  Wait(60.0);
  // At this scale the mass 32 peak also passes the overflow limit: ten bins overflow, starting at
  // bin 205.
  IsotopeSpectrum(9, 112, 1.4, false, -1);
  ModeCompleted(13);
  model_.AllOff();
  Wait(60.0);
}

void Session::FaultPhase() {
  SelectMode(5, 0x0005, 0x0000, 0x0000);
  // HTO conditioning: the heaters come on one after the other and the 28 V
  // current climbs through the operating limit to the safe limit.
  const double kOperatingMa = 900.0, kSafeMa = 1500.0, kLowMa = 50.0;
  // Turns a current in mA into the ADC word the sensor would give, so that the limits can be
  // compared with AdcReading.
  auto currentWord = [](double ma) { return AdcWord(VoltageForValue(kCurrent28V, ma, 0)); };
  // The limit events below follow the clock and not the current. Changing these loads or waits can
  // make a reported reading disagree with its event.
  model_.Switch(Load::Oven, true);
  model_.Switch(Load::GcHeater, true);
  Wait(30.0);
  model_.Switch(Load::TransferPipe, true);
  Wait(8.0);
  LimitEvent(kOperatingLimit, kCurrent28V, model_.AdcReading(kCurrent28V),
             currentWord(kOperatingMa), currentWord(kLowMa));
  Wait(20.0);
  model_.Switch(Load::Manifold1, true);
  model_.Switch(Load::Manifold2, true);
  Wait(4.0);
  LimitEvent(kSafeLimit, kCurrent28V, model_.AdcReading(kCurrent28V), currentWord(kSafeMa),
             currentWord(kLowMa));
  // The registers must be read before AllOff switches the loads, so that the failure event shows
  // the state at the time of the failure.
  auto registers = model_.Registers();
  EmitEvent(0x0200, kFailure,
            {{10, 0x0000},
             {11, registers[4]},
             {12, registers[7]},
             {13, registers[5]},
             {14, registers[6]}});
  model_.AllOff();
  // Set directly and not through SelectMode, so there is no telecommand acceptance and no mode
  // selection event for this change.
  model_.SetMode(255, 0);
  Wait(10.0);
  LimitEvent(kLimitReturn, kCurrent28V, model_.AdcReading(kCurrent28V), currentWord(kOperatingMa),
             currentWord(kLowMa));
  EmitEvent(0x0200, kDockingFailed);
  Wait(60.0);
  // Power cycle: the instrument is off for a while, then restarts.
  recording_.EndRecord();
  recording_.AddIdle();
  recording_.AddIdle();
  recording_.AddIdle();
  model_.SetMode(0, 0);
  // Both lines keep the instrument silent while it is off. The clock is moved directly because
  // Wait would send housekeeping, and the due time is moved ahead so that the next Wait does not
  // catch up on missed packets. Power returns after 110 s, and the first housekeeping packet
  // follows 10 s later.
  nextHk_ = model_.Time() + 120.0;
  model_.AdvanceTo(model_.Time() + 110.0);
  PowerOn(true);
  BackupRam();
  Wait(20.0);
  WgaCheck(false);
  Wait(60.0);
}

ScenarioResult Session::Run() {
  // Must agree with the start value of nextHk_, which is derived from the same constant. The
  // phases depend on their order, since clock, mode, counters and random numbers carry over from
  // one to the next.
  model_.SetTime(kSessionStart);
  PowerOnPhase();
  CheckoutPhase();
  ShortTestPhase();
  CalibrationPhase();
  AnalysisPhase();
  FaultPhase();
  ScenarioResult result;
  result.recording = std::move(recording_);
  result.tests = tests_;
  result.startTime = static_cast<std::int64_t>(kSessionStart);
  result.endTime = static_cast<std::int64_t>(std::ceil(model_.Time()));
  return result;
}

}  // namespace

ScenarioResult BuildScenario(std::uint64_t seed) {
  Session session(seed);
  return session.Run();
}

bool WriteScenario(const std::string& path, SimFormat format, bool byteReverse,
                   std::uint64_t seed) {
  return BuildScenario(seed).recording.Write(path, format, byteReverse);
}

// ------------------------------------------------------- LanderPacketStream

LanderPacketStream::LanderPacketStream(SimFormat format, bool byteReverse, std::uint64_t seed)
    : recordSize_(SimRecordSize(format) == 0 ? 282 : SimRecordSize(format)),
      byteReverse_(byteReverse) {
  // The session is built once; from then on the stream only edits the bytes of this block.
  ScenarioResult session = BuildScenario(seed);
  block_ = session.recording.ToLanderFile(recordSize_).Bytes(byteReverse_);
  // Find every instrument packet as the workstation's classification does.
  std::int64_t firstTime = INT64_MAX, lastTime = INT64_MIN;
  int maxCount[5] = {-1, -1, -1, -1, -1};
  size_t records = block_.size() / static_cast<size_t>(recordSize_);
  for (size_t n = 0; n < records; ++n) {
    // A position within the record counted from 1. Packets start at byte 23 and follow one another
    // without gaps; none starts after byte 250.
    int pos = 23;
    while (pos <= 250) {
      size_t p = n * static_cast<size_t>(recordSize_) + static_cast<size_t>(pos - 1);
      std::uint16_t id = GetWord(p);
      // These numbers index the count arrays and follow the same order as the first five values of
      // Apid.
      int apid = id == kHousekeepingId ? 0
                 : id == kEventId      ? 1
                 : id == kAcceptanceId ? 2
                 : id == kMemoryDumpId ? 3
                 : id == kScienceId    ? 4
                                       : -1;
      // An unknown identifier ends the walk through this record, so nothing from there on is
      // patched and those bytes repeat unchanged in every block.
      if (apid < 0) break;
      int readings = 0;
      // Science packets with a 1 at offset 16 hold auxiliary readings, each with a time of its own
      // that has to move too. The number comes from the packet and is capped at 29.
      if (id == kScienceId && GetWord(p + 16) == 1) readings = std::min<int>(GetWord(p + 18), 29);
      patches_.push_back({p, apid, readings});
      maxCount[apid] = std::max(maxCount[apid], GetWord(p + 2) & 0x3FFF);
      std::int64_t t = static_cast<std::int64_t>(GetWord(p + 6)) * 65536 + GetWord(p + 8);
      firstTime = std::min(firstTime, t);
      lastTime = std::max(lastTime, t);
      // The length word holds the number of bytes after the 6-byte header, less one; a value of 57
      // therefore stands for a packet of 64 bytes.
      pos += GetWord(p + 4) + 7;
    }
  }
  // One more than the highest count, so a group that ends at 499 goes on with 500 in the next
  // block. A group without packets gets step 0.
  for (int a = 0; a < 5; ++a) countStep_[a] = maxCount[a] + 1;
  // The earliest packet of a block comes 120 s after the latest one of the block before.
  timeStep_ = patches_.empty() ? 0 : lastTime - firstTime + 120;
}

std::int64_t LanderPacketStream::RecordsPerBlock() const {
  return static_cast<std::int64_t>(block_.size()) / recordSize_;
}

std::uint16_t LanderPacketStream::GetWord(size_t at) const {
  // Bytes beyond the end of the block read as 0, so a packet cut off by the end needs no special
  // case in the callers.
  std::uint16_t a = at < block_.size() ? block_[at] : 0;
  std::uint16_t b = at + 1 < block_.size() ? block_[at + 1] : 0;
  return byteReverse_ ? static_cast<std::uint16_t>(b * 256 + a)
                      : static_cast<std::uint16_t>(a * 256 + b);
}

void LanderPacketStream::PutWord(size_t at, std::uint16_t w) {
  // A word that does not fit completely is not written at all.
  if (at + 1 >= block_.size()) return;
  std::uint8_t hi = static_cast<std::uint8_t>(w >> 8), lo = static_cast<std::uint8_t>(w & 0xFF);
  block_[at] = byteReverse_ ? lo : hi;
  block_[at + 1] = byteReverse_ ? hi : lo;
}

void LanderPacketStream::Advance() {
  auto moveTime = [this](size_t at) {
    std::int64_t high = GetWord(at);
    // The 32-bit time is signed, so the high word is given its sign before the two halves are
    // joined. Adding the step may not wrap into negative times: the result stays at 0x7FFFFFFF
    // once it is reached.
    if (high > 32767) high -= 65536;
    std::int64_t t = high * 65536 + GetWord(at + 2) + timeStep_;
    t = std::min<std::int64_t>(t, 0x7FFFFFFF);
    PutWord(at, static_cast<std::uint16_t>((t >> 16) & 0xFFFF));
    PutWord(at + 2, static_cast<std::uint16_t>(t & 0xFFFF));
  };
  for (const Patch& p : patches_) {
    std::uint16_t seq = GetWord(p.offset + 2);
    // The sum is cut to 14 bits and the two flag bits are put back. All counts of a group move by
    // the same step, so the gaps left by lost packets appear in every block.
    int count = ((seq & 0x3FFF) + static_cast<int>(countStep_[p.apid] & 0x3FFF)) & 0x3FFF;
    PutWord(p.offset + 2, static_cast<std::uint16_t>((seq & 0xC000) | count));
    moveTime(p.offset + 6);
    // The first reading is at offset 20 and each takes 8 bytes, beginning with its time.
    for (int j = 1; j <= p.auxReadings; ++j) moveTime(p.offset + 12 + 8 * static_cast<size_t>(j));
  }
}

// `out` must have room for count * recordSize_ bytes. The position is kept between calls, so the
// pieces of several calls join into the same stream that one large call would give.
void LanderPacketStream::Next(std::int64_t count, std::uint8_t* out) {
  size_t want = static_cast<size_t>(count) * static_cast<size_t>(recordSize_);
  while (want > 0) {
    // The block is moved forward only when more bytes are wanted after its end, not as soon as the
    // last byte has been handed out.
    if (position_ >= block_.size()) {
      Advance();
      position_ = 0;
    }
    size_t n = std::min(want, block_.size() - position_);
    std::memcpy(out, block_.data() + position_, n);
    out += n;
    position_ += n;
    want -= n;
  }
}

bool WriteBigFile(const std::string& path, SimFormat format, std::int64_t bytes, bool byteReverse,
                  std::string* error) {
  if (IsTextFormat(format)) {
    if (error) *error = "big files are made in the binary formats only (CSS, QM, GRM, FM)";
    return false;
  }
  LanderPacketStream stream(format, byteReverse);
  std::int64_t records = std::max<std::int64_t>(1, bytes / stream.RecordSize());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::int64_t kChunk = 8192;
  std::vector<std::uint8_t> buffer(static_cast<size_t>(kChunk * stream.RecordSize()));
  bool ok = true;
  for (std::int64_t done = 0; done < records && ok;) {
    std::int64_t n = std::min(kChunk, records - done);
    stream.Next(n, buffer.data());
    size_t size = static_cast<size_t>(n * stream.RecordSize());
    ok = std::fwrite(buffer.data(), 1, size, f) == size;
    done += n;
  }
  if (std::fclose(f) != 0) ok = false;
  if (!ok && error) *error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace taviron::sim
