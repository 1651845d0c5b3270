#include "core/telemetry/telemetry_format.h"

#include <array>
#include <cctype>

#include "core/telemetry/binary_reader.h"
#include "core/telemetry/osk_reader.h"
#include "core/telemetry/telemetry_reader.h"

namespace taviron {

const std::vector<TelemetryFormat>& TelemetryFormats() {
  // clang-format off
  static const std::vector<TelemetryFormat> formats = {
    // id              name   menu caption                    menu entry               record flag reader
    {FileFormat::CSS, "CSS", "Load &CSS file (282 bytes)",   "mnuFileLoad_CSS",       282,   2,   MakeBinaryReader},
    {FileFormat::GRM, "GRM", "Load &GRM file (280 bytes)",   "mnuLoadFile_GRM",       280,   1,   MakeBinaryReader},
    {FileFormat::FM,  "FM",  "Load & FM file (280 bytes)",   "mnuLoadFile_FM",        280,   1,   MakeBinaryReader},
    {FileFormat::QM,  "QM",  "Load &QM file (282 bytes)",    "mnuLoadFile_QM",        282,   2,   MakeBinaryReader},
    {FileFormat::OSK, "OSK", "Load File (&OSK format)",      "mnuLoadFile_OskFormat", 0,     1,   MakeOskReader},
  };
  // clang-format on
  return formats;
}

const TelemetryFormat* FindTelemetryFormat(FileFormat format) {
  for (const TelemetryFormat& f : TelemetryFormats()) {
    if (f.id == format) return &f;
  }
  return nullptr;
}

const TelemetryReader* ReaderOf(FileFormat format) {
  // One reader per format, made on first use; readers keep no state.
  static const std::vector<std::unique_ptr<TelemetryReader>> readers = [] {
    std::vector<std::unique_ptr<TelemetryReader>> made;
    for (const TelemetryFormat& f : TelemetryFormats()) made.push_back(f.makeReader(f));
    return made;
  }();
  const std::vector<TelemetryFormat>& formats = TelemetryFormats();
  for (size_t i = 0; i < formats.size(); ++i) {
    if (formats[i].id == format) return readers[i].get();
  }
  return nullptr;
}

std::string FormatNameList() {
  const std::vector<TelemetryFormat>& formats = TelemetryFormats();
  std::string list;
  for (size_t i = 0; i < formats.size(); ++i) {
    if (i > 0) list += i + 1 == formats.size() ? " or " : ", ";
    list += formats[i].name;
  }
  return list;
}

std::string_view FormatName(FileFormat format) {
  const TelemetryFormat* f = FindTelemetryFormat(format);
  return f ? f->name : std::string_view{};
}

std::optional<FileFormat> ParseFormat(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const TelemetryFormat& f : TelemetryFormats()) {
    if (upper == f.name) return f.id;
  }
  return std::nullopt;
}

int RecordSize(FileFormat format) {
  const TelemetryFormat* f = FindTelemetryFormat(format);
  return f ? f->recordSize : 0;
}

FileFormat BinaryFormatOfRecordSize(int recordSize) {
  for (const TelemetryFormat& f : TelemetryFormats()) {
    if (f.Binary() && f.recordSize == recordSize) return f.id;
  }
  return FileFormat::None;
}

int CompleteFlagBitOfRecordSize(int recordSize) {
  const TelemetryFormat* f = FindTelemetryFormat(BinaryFormatOfRecordSize(recordSize));
  return f ? f->completeFlagBit : 1;
}

}  // namespace taviron
