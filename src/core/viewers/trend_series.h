#pragma once

// The series of the sensor trend window: for each chosen sensor, its
// engineering value in every housekeeping entry of the loaded file against
// the entry's lander time.  Readings are converted as the housekeeping
// window converts them (the low voltage of the reading step, thermocouples
// corrected for the cold junction measured by the AD590 sensor of the same
// packet), but the reading fields of the sensor table are left untouched.
// After a real-time poll only the new entries are converted.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/display/lander_time.h"
#include "core/shell/session.h"
#include "core/viewers/trend_decimation.h"

namespace taviron {

// Engineering values a recording was archived with, by housekeeping entry
// and sensor: what a recording read from the archive is plotted with, as
// no bytes of it are at hand to convert.
class TrendStoredValues {
 public:
  // The value of sensor s in entry h; NaN when none is stored (the reading
  // is left out of the series).
  virtual double Value(int sensor, std::int64_t h) const = 0;
  virtual ~TrendStoredValues() = default;
};

// What series are converted from: the session's tables and converted
// readings, over the session's own store or over another recording's store
// read beside it (an overlay), which the session never sees; or, with
// `stored`, that store's entries with the values stored of them.
struct TrendSource {
  // The session's loaded file.
  TrendSource(const Session& s) : session(s), store(s.Store()) {}  // NOLINT: implicit
  TrendSource(const Session& s, const PacketStore& other, const TrendStoredValues* values = nullptr)
      : session(s), store(other), stored(values) {}
  const Session& session;
  const PacketStore& store;
  const TrendStoredValues* stored = nullptr;
};

// Cold-junction EMF (microvolts) of housekeeping entry h: the EMF of the
// temperature that the AD590 sensor's low voltage gives; 0 when the sensor
// table holds no AD590 sensor.
double TrendColdJunctionEmf(const TrendSource& source, std::int64_t h);

// Engineering value of sensor s in housekeeping entry h from the session's
// converted readings, thermocouples corrected by the entry's AD590 byte
// (or as stored, for a source with stored values).
double TrendSensorValue(const TrendSource& source, int sensor, std::int64_t h);

// Housekeeping entries the store holds (entries 1..n can be converted).
std::int64_t TrendEntryCount(const TrendSource& source);

struct SensorTrend {
  int sensor = 0;
  std::string label;
  std::string units;  // "oC", "bar", ...; "" for a sensor without a rule
  int colour = 0;     // palette index, unique among the series of a set
  // Sorted by time; readings with equal times keep their entry order.
  std::vector<TrendPoint> points;
};

// The last reading of `trend` at or before `time`; nullptr when there is
// none.
const TrendPoint* TrendPointAtOrBefore(const SensorTrend& trend, double time);

// The read-out under the pointer: the lander time, then each series' name,
// value (its last reading at or before the time) and units, e.g.
// "38505 s   Oven Heater 120.30 oC   Reactor 1 -"; "" without series.  An
// overlay's series follow after "Overlay:", each read at the time less
// the overlay's offset.
struct TrendReadoutOverlay {
  const std::vector<SensorTrend>* series = nullptr;
  double offset = 0;  // seconds added to the overlay's lander times
};
std::string TrendReadout(const std::vector<SensorTrend>& series, double time,
                         LanderTimeFormat format = LanderTimeFormat::Seconds,
                         const TrendReadoutOverlay& overlay = {});

class TrendSeriesSet {
 public:
  // Adds sensor s, converted over the entries already converted, in the
  // palette colour given (else the first one free).  False when s is not
  // in the sensor table or is already in the set.
  bool Add(const TrendSource& source, int sensor, std::optional<int> colour = std::nullopt);
  bool Remove(int sensor);
  bool Contains(int sensor) const;
  void Clear();

  // Converts entries ConvertedEntries() + 1 .. TrendEntryCount() for every
  // series (every entry again when the set is stale).  Returns the number
  // of entries converted.
  std::int64_t Extend(const TrendSource& source);
  // True when what was converted belongs to an earlier generation of the
  // session (another file, calibration, byte order): a poll keeps the
  // generation and only appends.
  bool Stale(const TrendSource& source) const;
  // Forgets every reading and converts the sensors of the set again from
  // entry 1.
  void Rebuild(const TrendSource& source);

  std::int64_t ConvertedEntries() const { return converted_; }
  // Entries among the converted ones that carry no readings and are left
  // out of every series.
  std::int64_t LeftOut() const { return leftOut_; }
  // Series in the order they were added.
  const std::vector<SensorTrend>& Series() const { return series_; }
  const SensorTrend* Find(int sensor) const;
  // Earliest and latest lander time of the converted entries.
  struct Extent {
    double min = 0;
    double max = 0;
  };
  std::optional<Extent> TimeExtent() const { return extent_; }

 private:
  void ConvertRange(const TrendSource& source, std::int64_t from, std::int64_t to,
                    std::vector<SensorTrend*>& targets);
  int FreeColour() const;

  std::vector<SensorTrend> series_;
  std::int64_t converted_ = 0;
  std::int64_t leftOut_ = 0;
  std::optional<Extent> extent_;
  // The session's generation the readings were converted in.
  std::uint64_t generation_ = 0;
};

}  // namespace taviron
