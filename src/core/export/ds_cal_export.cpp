#include "core/export/ds_cal_export.h"

#include <algorithm>

#include "core/calibration/conversion.h"
#include "core/export/export_text.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

const std::array<const char*, 3> kDsCalFormatCaptions = {"ADC Values", "Sensor Voltages",
                                                         "Distance (mm)"};

std::vector<std::int64_t> BuildDsCalList(const Session& state) {
  std::vector<std::int64_t> list;
  if (!IsBinaryFormat(state.Format())) return list;
  TelemetryFile file(state.DataFileName());
  if (!file.IsOpen()) return list;
  const EntryList& info = state.Store().InformationList;
  for (std::int64_t e = 1; e <= info.Count(); ++e) {
    const PacketEntry& entry = info[e];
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
  const char d = request.delimiter;
  const char separator = NumberDecimalSeparator(request.decimalSeparator, d);
  const ConversionTables tables = state.Tables();

  TelemetryFile file;
  if (!file.Open(state.DataFileName())) return FileNotFoundError(state.DataFileName());

  const TitleAndHeader titles = Titles(request.format);
  out.Append("Docking station calibration data acquired from ");
  out.Append(request.sourceName);
  out.EndLine();
  out.Append(titles.title);
  out.EndLine();
  out.EndLine();
  out.Append("Time");
  out.Put(d);
  out.Append(titles.column);
  out.EndLine();
  out.EndLine();

  const std::int64_t listSize = static_cast<std::int64_t>(dsCalList.size());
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
    if (k == from) {
      base = t - kDsSamplesPerPacket * kDsNominalInterval;
    } else {
      const std::int64_t previous = dsCalList[static_cast<size_t>(k - 2)];
      const double previousTime =
          info.Valid(previous) ? PacketTime(file, info[previous], reverse) : t;
      base = previousTime;
      if (file.Get_Word(p + 18 + 2 * (kDsSamplesPerPacket - 1), reverse) != 0) {
        interval = (t - previousTime) / kDsSamplesPerPacket;
      }
    }
    for (int s = 0; s < kDsSamplesPerPacket; ++s) {
      const std::uint16_t v = file.Get_Word(p + 18 + 2 * s, reverse);
      out.Append(PatternNumberText(base + interval * s, "0.00", separator));
      out.Put(d);
      switch (request.format) {
        case DsCalDataFormat::AdcValues:
          out.AppendInt(v);
          break;
        case DsCalDataFormat::SensorVoltages:
          out.Append(PatternNumberText(DockingStationSampleVoltage(v), "0.000", separator));
          break;
        case DsCalDataFormat::Distance: {
          double voltage = DockingStationSampleVoltage(v);
          double value = 0;
          std::string units;
          ConvertSensorVoltage(tables, kDockingStationSensor, voltage, value, units);
          out.Append(PatternNumberText(value, "0.000", separator));
          break;
        }
      }
      out.EndLine();
    }
  }
  if (out.Failed()) return out.Error();
  if (progress) progress(1.0);
  return std::nullopt;
}

}  // namespace taviron
