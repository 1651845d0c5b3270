/*
 * Finds the information entries that hold docking-station samples and writes a range of them as a
 * table of times and values. BuildDsCalList comes first: WriteDsCalExport takes its list, and the
 * requested range counts positions in that list, not entry numbers. A packet carries one time for
 * its 23 samples, so the time of each sample is worked out from the packet's own time and that of
 * the packet before it in the list. Both functions read the words from the telemetry file at the
 * entry's byte position. Committing the output is left to the caller.
 */
#include "core/export/ds_cal_export.h"

#include <algorithm>

#include "core/calibration/conversion.h"
#include "core/export/analysis_columns.h"
#include "core/export/export_text.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

// In the order of the DsCalDataFormat enumerators.
const std::array<const char*, 3> kDsCalFormatCaptions = {"ADC Values", "Sensor Voltages",
                                                         "Distance (mm)"};

std::vector<std::int64_t> BuildDsCalList(const Session& state) {
  std::vector<std::int64_t> list;
  if (!IsBinaryFormat(state.Format())) return list;
  TelemetryFile file(state.DataFileName());
  // A file that cannot be opened also gives an empty list, so the caller cannot tell it from a
  // file without such packets.
  if (!file.IsOpen()) return list;
  const EntryList& info = state.Store().InformationList;
  for (std::int64_t e = 1; e <= info.Count(); ++e) {
    const PacketEntry& entry = info[e];
    // The kind is tested first, so the file is read only for normal progress events; the subtype
    // and event words then pick out the docking-station ones.
    if (entry.Kind != PacketKind::NormalProgressEvent) continue;
    const std::int64_t p = entry.FilePosition;
    if (file.Get_Word(p + 14, state.ByteReverse()) == kNormalEventSubtypeWord &&
        file.Get_Word(p + 16, state.ByteReverse()) == kDockingStationEventId) {
      list.push_back(e);
    }
  }
  return list;
}

namespace {

// Wording of the plain layout only; the analysis table takes its column name from ValueColumnName.
struct TitleAndHeader {
  const char* title;
  const char* column;
};

TitleAndHeader Titles(DsCalDataFormat format) {
  switch (format) {
    case DsCalDataFormat::AdcValues:
      return {"Data in sensor ADC values", "ADC value"};
    case DsCalDataFormat::SensorVoltages:
      return {"Data in sensor voltages (V)", "Voltage"};
    case DsCalDataFormat::Distance:
      return {"Data in calibrated position (mm)", "Position"};
  }
  return {"", ""};
}

std::string ValueColumnName(const Session& state, DsCalDataFormat format) {
  const char* units = format == DsCalDataFormat::AdcValues        ? "raw"
                      : format == DsCalDataFormat::SensorVoltages ? "V"
                                                                  : "mm";
  return SensorColumnNames(state.Sensors(), {kDockingStationSensor}, {units})[0];
}

// The word at offset 10 is a fraction in units of 1/65536. A LanderTime of 100 with the word 32768
// gives 100.5.
double PacketTime(TelemetryFile& file, const PacketEntry& e, bool reverse) {
  return static_cast<double>(e.LanderTime) +
         static_cast<double>(file.Get_Word(e.FilePosition + 10, reverse)) / 65536.0;
}

}  // namespace

std::optional<ExportError> WriteDsCalExport(const Session& state,
                                            const std::vector<std::int64_t>& dsCalList,
                                            const DsCalExportRequest& request, ExportFile& out,
                                            const ProgressFn& progress) {
  const EntryList& info = state.Store().InformationList;
  const bool reverse = state.ByteReverse();
  const char d = request.Delimiter();
  const char separator = request.NumberSeparator();
  const bool analysis = request.Analysis();
  const ConversionTables tables = state.Tables();

  TelemetryFile file;
  // Opened before any heading is written, so a missing file leaves `out` untouched.
  if (!file.Open(state.DataFileName())) return FileNotFoundError(state.DataFileName());

  if (analysis) {
    out.Append(kAnalysisLeadHeader);
    EndAnalysisHeader(out, {"Sample", "Sample time [s]", ValueColumnName(state, request.format)});
  } else {
    const TitleAndHeader titles = Titles(request.format);
    out.AppendField("Docking station calibration data acquired from " + request.sourceName, d);
    out.EndLine();
    out.Append(titles.title);
    out.EndLine();
    out.EndLine();
    out.Append("Time");
    out.Put(d);
    out.Append(titles.column);
    out.EndLine();
    out.EndLine();
  }

  const std::int64_t listSize = static_cast<std::int64_t>(dsCalList.size());
  // List numbers start at 1 while the vector starts at 0, hence the k - 1 below. An empty list
  // makes `to` 0, and only the headings are written.
  const std::int64_t from = std::max<std::int64_t>(request.range.from, 1);
  const std::int64_t to = std::min(request.range.to, listSize);
  for (std::int64_t k = from; k <= to; ++k) {
    if ((k - from) % 256 == 255) {
      if (out.Failed()) return out.Error();
      if (progress &&
          !progress(static_cast<double>(k - from) / static_cast<double>(to - from + 1))) {
        return CancelledExport();
      }
    }
    const std::int64_t e = dsCalList[static_cast<size_t>(k - 1)];
    if (!info.Valid(e)) continue;
    const PacketEntry& entry = info[e];
    const std::int64_t p = entry.FilePosition;
    const double t = PacketTime(file, entry, reverse);
    double base = 0;
    double interval = kDsNominalInterval;
    // The first packet of the range does not look back, even if the list has an earlier one. Its
    // samples are placed by the nominal interval: with t = 1000 they start at 1000 - 23 * 0.4552 =
    // 989.5304 and end at 999.5448, one interval before t.
    if (k == from) {
      base = t - kDsSamplesPerPacket * kDsNominalInterval;
    } else {
      // List number k - 1. Here k is above `from`, so it is at least 2 and the index cannot go
      // below 0.
      const std::int64_t previous = dsCalList[static_cast<size_t>(k - 2)];
      const double previousTime =
          info.Valid(previous) ? PacketTime(file, info[previous], reverse) : t;
      base = previousTime;
      // A last sample other than 0 marks a full packet, whose samples are spread evenly from the
      // previous packet's time. From 1000 to 1011.5 the step is 0.5 and the samples run from 1000
      // to 1011. Otherwise the nominal interval stays.
      if (file.Get_Word(p + 18 + 2 * (kDsSamplesPerPacket - 1), reverse) != 0) {
        interval = (t - previousTime) / kDsSamplesPerPacket;
      }
    }
    // All samples are read before any row is written, because the trailing zeros can only be found
    // from the end.
    std::array<std::uint16_t, kDsSamplesPerPacket> samples{};
    for (int s = 0; s < kDsSamplesPerPacket; ++s)
      samples[s] = file.Get_Word(p + 18 + 2 * s, reverse);
    int written = kDsSamplesPerPacket;
    // Only zeros at the end are dropped: 5, 0, 7 followed by zeros leaves three rows, and a packet
    // of zeros alone leaves none. The plain layout keeps all 23 rows.
    if (analysis && samples[kDsSamplesPerPacket - 1] == 0) {
      while (written > 0 && samples[static_cast<size_t>(written - 1)] == 0) --written;
    }
    for (int s = 0; s < written; ++s) {
      const std::uint16_t v = samples[static_cast<size_t>(s)];
      const double time = base + interval * s;
      if (analysis) {
        AppendAnalysisLead(out, e, entry);
        out.Put(',');
        out.AppendInt(s);
        out.Put(',');
        out.Append(AnalysisNumberText(time));
      } else {
        out.Append(PatternNumberText(time, "0.00", separator));
      }
      out.Put(d);
      const double voltage = DockingStationSampleVoltage(v);
      switch (request.format) {
        case DsCalDataFormat::AdcValues:
          out.AppendInt(v);
          break;
        case DsCalDataFormat::SensorVoltages:
          out.Append(analysis ? AnalysisNumberText(voltage)
                              : PatternNumberText(voltage, "0.000", separator));
          break;
        case DsCalDataFormat::Distance: {
          double converted = voltage;
          double value = 0;
          std::string units;
          // `units` is filled in but not used, since the heading already names the unit.
          ConvertSensorVoltage(tables, kDockingStationSensor, converted, value, units);
          out.Append(analysis ? AnalysisNumberText(value)
                              : PatternNumberText(value, "0.000", separator));
          break;
        }
      }
      out.EndRow();
    }
  }
  if (out.Failed()) return out.Error();
  // The result is ignored, as nothing is left to cancel.
  if (progress) progress(1.0);
  return std::nullopt;
}

}  // namespace taviron
