#pragma once

// The telemetry formats of the lander's test equipment, one descriptor each:
// its name, the caption and object name of its load menu entry, the size of
// its lander packets, the flag rule of its complete spectra and the factory
// of the reader that reads it.  Everything that lists the formats or depends
// on one (the File menu, the command-line tool, the format dialog, the
// loader, the packet reader, the real-time poll, the simulator) asks this
// table; a new format is one row here and one reader.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taviron {

enum class FileFormat : std::uint8_t { None, CSS, QM, GRM, FM, OSK };

class TelemetryReader;

struct TelemetryFormat {
  FileFormat id = FileFormat::None;
  std::string_view name;         // held in FileFormat and shown in captions: "CSS"
  std::string_view menuCaption;  // its File menu entry: "Load &CSS file (282 bytes)"
  std::string_view menuEntry;    // that entry's object name: "mnuFileLoad_CSS"
  // Bytes per lander packet of a binary format; 0 for text records.
  int recordSize = 0;
  // The bit of SequenceFlags that makes an isotope spectrum packet count as
  // a complete spectrum.
  int completeFlagBit = 1;
  // Makes the reader of the format.
  std::unique_ptr<TelemetryReader> (*makeReader)(const TelemetryFormat& format) = nullptr;

  bool Binary() const { return recordSize > 0; }
};

// The formats in the order of the File menu.
const std::vector<TelemetryFormat>& TelemetryFormats();
// The descriptor of a format; nullptr for None.
const TelemetryFormat* FindTelemetryFormat(FileFormat format);
// The reader of a format, made once; nullptr for None.
const TelemetryReader* ReaderOf(FileFormat format);
// The names joined for a message: "CSS, GRM, FM, QM or OSK".
std::string FormatNameList();

// "CSS", "QM", "GRM", "FM", "OSK"; "" for None.
std::string_view FormatName(FileFormat format);
// Accepts the names of the table (case-insensitive); nullopt otherwise.
std::optional<FileFormat> ParseFormat(std::string_view name);
// Bytes per lander packet: 282 for CSS and QM, 280 for GRM and FM, 0 for
// OSK and None.
int RecordSize(FileFormat format);
inline bool IsBinaryFormat(FileFormat format) { return RecordSize(format) > 0; }
// A format of text records (OSK).
inline bool IsTextFormat(FileFormat format) {
  return format != FileFormat::None && !IsBinaryFormat(format);
}
// The first binary format of that record size (the one a file of such
// records is taken for when nothing else tells); None when there is none.
FileFormat BinaryFormatOfRecordSize(int recordSize);
// The complete-spectrum flag bit of binary records of that size.
int CompleteFlagBitOfRecordSize(int recordSize);

// Values per OSK record.
inline constexpr int kOskRecordValues = 136;

}  // namespace taviron
