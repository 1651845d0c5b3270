#include "core/export/auxiliary_export.h"

#include <algorithm>

#include "core/calibration/conversion.h"
#include "core/export/analysis_columns.h"
#include "core/export/export_text.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

// In the order of the AuxDataFormat enumerators, so an enumerator's value can serve as the index.
const std::array<const char*, 4> kAuxFormatCaptions = {
    "Raw Data - ADC",
    "Raw Data - voltage",
    "Calibrated Data         (no AD590 correction)",
    "Calibrated Data         (with AD590 correction)",
};

Ad590Temperature ParseAd590Temperature(const std::string& text, const ThermocoupleTable& table,
                                       char decimalSeparator) {
  Ad590Temperature t;
  if (const std::optional<double> value = ParseNumericText(text, decimalSeparator)) {
    // Both fields are set together or keep their defaults, so the title never shows a temperature
    // whose EMF was not worked out.
    t.text = text;
    t.emf = NTypeTemperatureToEmf(table, *value);
  }
  return t;
}

std::string AuxiliaryTitle(AuxDataFormat format, const std::string& temperatureText) {
  switch (format) {
    case AuxDataFormat::RawAdc:
      return "Auxiliary Science - Raw data - ADC values";
    case AuxDataFormat::RawVoltage:
      return "Auxiliary Science - Raw data - Voltage";
    case AuxDataFormat::Calibrated:
      return "Auxiliary Science - Calibrated Data (no AD590 correction)";
    case AuxDataFormat::CalibratedWithAd590:
      return "Auxiliary Science - Calibrated Data with AD590 correction of " + temperatureText +
             " oC";
  }
  // Reached only for a value that is none of the enumerators.
  return "";
}

namespace {

// Number of readings of the packet at `p` that are read.
int ReadingCount(TelemetryFile& file, std::int64_t p, bool reverse) {
  return AuxReadingsRead(file.Get_Word(p + kAuxReadingCountByte, reverse));
}

AuxiliaryReading ReadReading(TelemetryFile& file, std::int64_t p, int j, bool reverse) {
  return ReadAuxiliaryReading([&](int offset) { return file.Get_Word(p + offset, reverse); }, j);
}

// Guards every read from the file: in a non-binary format WriteAuxiliaryExport leaves the file
// unopened, and an entry without a positive position has no packet to read.
bool HasReadings(const Session& state, const PacketEntry& e) {
  return e.Kind == PacketKind::AuxiliaryData && IsBinaryFormat(state.Format()) &&
         e.FilePosition > 0;
}

constexpr const char* kNoSensorKind = "Auxiliary Data (no sensor)";

void WriteAuxiliaryTableHeader(const Session& state, AuxDataFormat format,
                               const std::vector<int>& columns, ExportFile& out) {
  std::vector<std::string> names = {"Reading", "Reading time [s]", "Channel"};
  std::vector<std::string> units;
  // Units are built in step with `columns`, one for each sensor, because SensorColumnNames takes
  // the two lists side by side.
  for (int s : columns) {
    units.push_back(format == AuxDataFormat::RawAdc       ? "raw"
                    : format == AuxDataFormat::RawVoltage ? "V"
                                                          : CalibratedUnits(s));
  }
  for (std::string& name : SensorColumnNames(state.Sensors(), columns, units)) {
    names.push_back(std::move(name));
  }
  out.Append(kAnalysisLeadHeader);
  EndAnalysisHeader(out, names);
}

}  // namespace

std::optional<ExportError> WriteAuxiliaryExport(const Session& state,
                                                const AuxiliaryExportRequest& request,
                                                ExportFile& out, const ProgressFn& progress) {
  const PacketStore& store = state.Store();
  const ConversionTables tables = state.Tables();
  const bool reverse = state.ByteReverse();
  const char d = request.Delimiter();
  const char separator = request.NumberSeparator();
  const bool analysis = request.Analysis();
  const Ad590Temperature ad590 = ParseAd590Temperature(
      request.temperatureText, state.Thermocouple(), request.decimalSeparator);
  const std::int64_t from = std::max<std::int64_t>(request.range.from, 1);
  const std::int64_t to = std::min(request.range.to, store.ScienceList.Count());

  TelemetryFile file;
  if (IsBinaryFormat(state.Format()) && !file.Open(state.DataFileName())) {
    return FileNotFoundError(state.DataFileName());
  }

  // Pass 1: the sensors met in the range give the columns.
  const int lastColumnSensor = std::min(kAuxMaxColumnSensor, state.Sensors().Count());
  std::vector<bool> present(static_cast<size_t>(kAuxMaxColumnSensor) + 1, false);
  for (std::int64_t k = from; k <= to; ++k) {
    const PacketEntry& e = store.ScienceList[k];
    if (!HasReadings(state, e)) continue;
    const int n = ReadingCount(file, e.FilePosition, reverse);
    for (int j = 1; j <= n; ++j) {
      const int s = Get_Sensor_ID(state.Sensors(),
                                  file.Get_Word(e.FilePosition + AuxChannelOffset(j), reverse));
      if (s >= 1 && s <= lastColumnSensor) present[static_cast<size_t>(s)] = true;
    }
  }
  std::vector<int> columns;
  for (int s = 1; s <= lastColumnSensor; ++s) {
    if (present[static_cast<size_t>(s)]) columns.push_back(s);
  }

  if (analysis) {
    WriteAuxiliaryTableHeader(state, request.format, columns, out);
  } else {
    out.AppendField(AuxiliaryTitle(request.format, ad590.text), d);
    out.EndLine();
    WriteSensorColumnHeaders(out, "Sci number", state.Sensors(), columns, d);
  }

  // Pass 2: one line per reading.
  std::string value;
  for (std::int64_t k = from; k <= to; ++k) {
    if ((k - from) % 1024 == 1023) {
      if (out.Failed()) return out.Error();
      if (progress &&
          !progress(static_cast<double>(k - from) / static_cast<double>(to - from + 1))) {
        return CancelledExport();
      }
    }
    const PacketEntry& e = store.ScienceList[k];
    if (!HasReadings(state, e)) continue;
    const int n = ReadingCount(file, e.FilePosition, reverse);
    for (int j = 1; j <= n; ++j) {
      const AuxiliaryReading r = ReadReading(file, e.FilePosition, j, reverse);
      const int s = Get_Sensor_ID(state.Sensors(), r.ChannelId);
      const bool hasColumn = s >= 1 && s <= lastColumnSensor;
      if (analysis) {
        AppendAnalysisLead(out, k, e, hasColumn ? std::string_view() : kNoSensorKind);
        out.Put(',');
        out.AppendInt(j);
        out.Put(',');
      } else {
        out.AppendInt(k);
        out.Put(d);
      }
      out.AppendInt(r.LanderTime);
      out.Put(d);
      if (analysis) out.AppendInt(r.ChannelId);
      if (hasColumn) {
        double voltage = ADC_Voltage(r.Word);
        switch (request.format) {
          case AuxDataFormat::RawAdc:
            value = std::to_string(r.Word);
            break;
          case AuxDataFormat::RawVoltage:
            value = analysis ? AnalysisNumberText(voltage) : GeneralNumberText(voltage, separator);
            break;
          case AuxDataFormat::Calibrated:
          case AuxDataFormat::CalibratedWithAd590: {
            if (request.format == AuxDataFormat::CalibratedWithAd590 && IsThermocoupleSensor(s)) {
              voltage = ColdJunctionCorrected(voltage, ad590.emf);
            }
            double converted = 0;
            std::string units;
            ConvertSensorVoltage(tables, s, voltage, converted, units);
            value =
                analysis ? AnalysisNumberText(converted) : GeneralNumberText(converted, separator);
            break;
          }
        }
      }
      if (analysis) {
        for (int c : columns) {
          out.Put(',');
          if (c == s) out.Append(value);
        }
      } else {
        for (int c : columns) {
          if (c == s) out.Append(value);
          out.Put(d);
        }
      }
      out.EndRow();
    }
  }
  if (out.Failed()) return out.Error();
  if (progress) progress(1.0);
  return std::nullopt;
}

bool VisitAuxiliaryReadings(const Session& state, std::int64_t from, std::int64_t to,
                            const std::function<bool(const AuxiliaryTableReading&)>& visit) {
  const PacketStore& store = state.Store();
  const bool reverse = state.ByteReverse();
  TelemetryFile file;
  if (!IsBinaryFormat(state.Format())) return true;
  if (!file.Open(state.DataFileName())) return false;
  const ConversionTables tables = state.Tables();
  const int lastColumnSensor = std::min(kAuxMaxColumnSensor, state.Sensors().Count());
  to = std::min(to, store.ScienceList.Count());
  for (std::int64_t k = std::max<std::int64_t>(from, 1); k <= to; ++k) {
    const PacketEntry& e = store.ScienceList[k];
    if (!HasReadings(state, e)) continue;
    const int n = ReadingCount(file, e.FilePosition, reverse);
    for (int j = 1; j <= n; ++j) {
      const AuxiliaryReading r = ReadReading(file, e.FilePosition, j, reverse);
      AuxiliaryTableReading a;
      a.entry = k;
      a.packet = &e;
      a.reading = j;
      a.time = r.LanderTime;
      a.channel = r.ChannelId;
      a.word = r.Word;
      const int s = Get_Sensor_ID(state.Sensors(), r.ChannelId);
      if (s >= 1 && s <= lastColumnSensor) {
        a.sensor = s;
        double voltage = ADC_Voltage(r.Word);
        double converted = 0;
        std::string units;
        ConvertSensorVoltage(tables, s, voltage, converted, units);
        a.value = converted;
      }
      if (!visit(a)) return true;
    }
  }
  return true;
}

}  // namespace taviron
