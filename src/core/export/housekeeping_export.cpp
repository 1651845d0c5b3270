/*
 * Turns a range of housekeeping entries into a sheet or an analysis table by looking up ready-made
 * cell texts instead of formatting the readings row by row. WriteHousekeepingExport settles the
 * columns, writes the header and sets up HkCells before its row loop. A row then picks a
 * thermocouple block by the entry's AD590 byte, takes one cell per column and copies them back to
 * back into reserved output space. HkReadableCells decides, for the analysis table alone, which
 * cells stay empty. The column list must be final before both objects are built, since they
 * address cells by column position, not by sensor number.
 */
#include "core/export/housekeeping_export.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/calibration/conversion.h"
#include "core/export/analysis_columns.h"
#include "core/export/export_text.h"

namespace taviron {

// A shorter list would still compile, with null pointers at the end, so a further sensor box needs
// its caption here too.
const std::array<const char*, kHkSensorBoxes> kHkSensorCaptions = {
    "Reactor 1",          "Reactor 2",         "Reactor 4",          "Reactor 5",
    "Reactor 6",          "Reactor 7",         "Reactor 8",          "Reactor 9",
    "Reactor 13",         "Reactor 15",        "L-Valve 1",          "L-Valve 2",
    "L-Valve 5",          "L-Valve 6",         "L-Valve 7",          "GC Heater",
    "Manifold 1",         "Manifold 2",        "Ion Trap Heater",    "Oven Heater",
    "Transfer Pipe",      "Pressure Gauge 1",  "Pressure gauge 2",   "Pressure Gauge 3",
    "Pressure Gauge 4",   "Pressure Gauge 5",  "Reactor 14",         "AD590",
    "Docking Station",    "Nano-tip current",  "Detector voltagre",  "5V supply voltage",
    "28V supply voltage", "5V supply current", "28V supply current", "RF Calibration",
};

const std::array<const char*, 3> kHkFormatCaptions = {
    "Raw Data",
    "Calibrated Data         (no AD590 correction)",
    "Calibrated Data         (with AD590 correction)",
};

// Indexed by the numeric value of HkDataFormat, so the texts have to keep the order of its
// enumerators.
const std::array<const char*, 3> kHkFormatTitles = {
    "Housekeeping - Raw data",
    "Housekeeping - Calibrated Data (no AD590 correction)",
    "Housekeeping - Calibrated Data (with AD590 correction)",
};

namespace {

constexpr int kByteValues = 256;
// Rows between two looks at the write state and the progress callback.
constexpr std::int64_t kProgressLines = 8192;

// One cell of a row as written: the value text with its delimiter (after
// it in the sheet, before it in the analysis table), in a fixed slot that
// is copied whole.  A general-format number has at most 22 characters.
struct HkCell {
  // The text has to come first, because a copy of the whole slot must begin with its characters.
  char text[31] = {};
  std::uint8_t size = 0;
};
static_assert(sizeof(HkCell) == 32);

// The cells of the export.  A value depends only on the sensor, its byte
// and (for thermocouples with correction) the AD590 byte of the same entry,
// so each cell is converted and formatted once and then reused.
class HkCells {
 public:
  // Converts the cells that depend on one byte alone up front, 256 per column, whatever the number
  // of entries. A corrected thermocouple depends on two bytes, 65536 pairs per column, so it just
  // gets a running index here and is converted on first use.
  HkCells(const Session& state, HkDataFormat format, const ExportTextOptions& text,
          const std::vector<int>& columns)
      : state_(state),
        format_(format),
        separator_(text.NumberSeparator()),
        analysis_(text.Analysis()),
        delimiter_(text.Delimiter()),
        columns_(columns),
        plain_(columns.size() * kByteValues),
        tcIndex_(columns.size(), -1) {
    for (size_t c = 0; c < columns_.size(); ++c) {
      const int sensor = columns_[c];
      if (format_ == HkDataFormat::CalibratedWithAd590 && IsThermocoupleSensor(sensor)) {
        tcIndex_[c] = thermocouples_++;
        continue;
      }
      for (int b = 0; b < kByteValues; ++b) {
        plain_[c * kByteValues + static_cast<size_t>(b)] = MakeCell(
            format_ == HkDataFormat::Raw ? std::to_string(b)
                                         : ValueText(sensor, static_cast<std::uint8_t>(b), 0));
      }
    }
    // Made by MakeCell so that it still carries its delimiter and keeps the following columns in
    // place.
    empty_ = MakeCell("");
  }

  // The thermocouple cells of the entries whose AD590 byte is `ad590Byte`
  // (nullptr when no column needs them).
  struct Block;
  // Creates a block at the first entry with this AD590 byte and then keeps it, so the pointer
  // stays valid as long as this object. With 2 corrected columns a block has 512 cells, none of
  // them converted yet.
  Block* BlockFor(std::uint8_t ad590Byte) {
    if (thermocouples_ == 0) return nullptr;
    std::unique_ptr<Block>& block = blocks_[ad590Byte];
    if (!block) {
      block = std::make_unique<Block>();
      block->ad590Byte = ad590Byte;
      block->cells.resize(static_cast<size_t>(thermocouples_) * kByteValues);
      block->ready.assign(block->cells.size(), 0);
    }
    return block.get();
  }

  // `block` must come from BlockFor; it is null just when no column is a corrected thermocouple,
  // and then it is not touched here. Thermocouple cells are packed by `tc`, not by column: tc 1
  // with byte 10 is cell 1 * 256 + 10 = 266.
  const HkCell& Cell(size_t column, std::uint8_t byte, Block* block) {
    const int tc = tcIndex_[column];
    if (tc < 0) return plain_[column * kByteValues + byte];
    const size_t i = static_cast<size_t>(tc) * kByteValues + byte;
    if (!block->ready[i]) {
      block->cells[i] = MakeCell(ValueText(columns_[column], byte, block->ad590Byte));
      block->ready[i] = 1;
    }
    return block->cells[i];
  }
  // The cell of a reading the packet does not carry (analysis table).
  const HkCell& Empty() const { return empty_; }

  struct Block {
    std::uint8_t ad590Byte = 0;
    std::vector<HkCell> cells;
    // One flag per cell, 1 once its text has been made.
    std::vector<std::uint8_t> ready;
  };

 private:
  // The value 21.5 becomes ",21.5" in the analysis table and "21.5" plus the delimiter in the
  // sheet. The length check keeps the copy inside the 31 characters of the slot.
  HkCell MakeCell(const std::string& value) const {
    HkCell cell;
    const std::string text = analysis_ ? "," + value : value + delimiter_;
    if (text.size() > sizeof cell.text) throw std::length_error("cell text too long: " + text);
    text.copy(cell.text, text.size());
    cell.size = static_cast<std::uint8_t>(text.size());
    return cell;
  }

  // The constructor passes 0 as `ad590Byte`, for cells on which it has no bearing; Cell passes the
  // byte of the block.
  std::string ValueText(int sensor, std::uint8_t byte, std::uint8_t ad590Byte) const {
    const double value = state_.Readings().Value(sensor, byte, ad590Byte,
                                                 format_ == HkDataFormat::CalibratedWithAd590);
    return analysis_ ? AnalysisNumberText(value) : GeneralNumberText(value, separator_);
  }

  const Session& state_;
  HkDataFormat format_;
  char separator_;
  bool analysis_;
  char delimiter_;
  std::vector<int> columns_;
  std::vector<HkCell> plain_;
  HkCell empty_;
  // The position of a column among the corrected thermocouples, or -1 for a column served by
  // plain_.
  std::vector<int> tcIndex_;
  int thermocouples_ = 0;
  std::array<std::unique_ptr<Block>, kByteValues> blocks_;
};

// The analysis table's header row.
void WriteHousekeepingTableHeader(const Session& state, HkDataFormat format,
                                  const std::vector<int>& columns, ExportFile& out) {
  std::vector<std::string> units;
  for (int s : columns) units.push_back(format == HkDataFormat::Raw ? "raw" : CalibratedUnits(s));
  out.Append(kAnalysisLeadHeader);
  EndAnalysisHeader(out, SensorColumnNames(state.Sensors(), columns, units));
}

// Which cells of the analysis table carry readings: those of complete and
// concise packets whose byte lies inside the packet.  With AD590 correction
// a thermocouple also needs the AD590 byte of the packet.
class HkReadableCells {
 public:
  HkReadableCells(const Session& state, HkDataFormat format, const std::vector<int>& columns) {
    const int bytesPerEntry = state.Store().SensorBytes.SensorCount();
    const bool corrected = format == HkDataFormat::CalibratedWithAd590;
    for (int s : columns) {
      lastByte_.push_back(state.Readings().LastByteNeeded(s, bytesPerEntry, corrected));
      highest_ = std::max(highest_, lastByte_.back());
    }
  }
  bool Readable(const PacketEntry& e, size_t column) const {
    return CarriesSensorReadings(e) && lastByte_[column] < e.PacketLength;
  }
  // One comparison settles the whole row: if the largest offset lies inside the packet, so do the
  // others. With offsets 4, 9 and 30, a packet length of 31 passes and 30 does not.
  bool AllReadable(const PacketEntry& e) const {
    return CarriesSensorReadings(e) && highest_ < e.PacketLength;
  }

 private:
  std::vector<std::int64_t> lastByte_;  // the highest byte offset each cell needs
  std::int64_t highest_ = 0;
};

}  // namespace

std::optional<ExportError> WriteHousekeepingExport(const Session& state,
                                                   const HousekeepingExportRequest& request,
                                                   ExportFile& out, const ProgressFn& progress) {
  const PacketStore& store = state.Store();
  const char d = request.Delimiter();
  const bool analysis = request.Analysis();
  const int bytesPerEntry = store.SensorBytes.SensorCount();

  std::vector<int> columns;
  for (int s : request.sensors) {
    if (state.Sensors().Valid(s)) columns.push_back(s);
  }
  // std::unique drops neighbouring repeats only, so the sort has to come first: 5, 2, 5 becomes 2,
  // 5, 5 and then 2, 5.
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());

  // Header lines.
  if (analysis) {
    WriteHousekeepingTableHeader(state, request.format, columns, out);
  } else {
    out.Append(kHkFormatTitles[static_cast<size_t>(request.format)]);
    out.EndLine();
    WriteSensorColumnHeaders(out, "HK number", state.Sensors(), columns, d);
  }

  const std::int64_t from = std::max<std::int64_t>(request.range.from, 1);
  // Keeps the loop on entries that exist; if `from` is then above `to`, just the header is
  // written.
  const std::int64_t to = std::min(request.range.to, store.HousekeepingList.Count());
  HkCells cells(state, request.format, request, columns);
  const HkReadableCells readable(state, request.format, columns);
  const size_t rowRoom = sizeof(HkCell) * (columns.size() + 1);
  for (std::int64_t k = from; k <= to; ++k) {
    // With `from` 1 the first look comes at entry 8192, before its row; a stop leaves the earlier
    // rows in `out`.
    if ((k - from) % kProgressLines == kProgressLines - 1) {
      if (out.Failed()) return out.Error();
      if (progress &&
          !progress(static_cast<double>(k - from) / static_cast<double>(to - from + 1))) {
        return CancelledExport();
      }
    }
    const PacketEntry& entry = store.HousekeepingList[k];
    const std::uint8_t* row = store.SensorBytes.Row(k);
    // Sensor numbers start at 1, so sensor s is at row[s - 1]. An entry without a row, or rows too
    // short for the AD590 sensor, count as byte 0.
    const std::uint8_t ad590 =
        (row != nullptr && bytesPerEntry >= kAd590Sensor) ? row[kAd590Sensor - 1] : 0;
    HkCells::Block* block = cells.BlockFor(ad590);
    if (analysis) {
      AppendAnalysisLead(out, k, entry);
    } else {
      out.AppendInt(k);
      out.Put(d);
      out.AppendInt(entry.LanderTime);
      out.Put(d);
    }
    // Each cell is copied as its whole slot; only its text counts.
    char* const start = out.Room(rowRoom);
    char* p = start;
    const auto put = [&p](const HkCell& cell) {
      // Writes 32 bytes while `p` moves on by at most 31, so the next cell overwrites the unused
      // tail. With n columns the last copy ends by 31 * (n - 1) + 32, which is within rowRoom.
      std::memcpy(p, &cell, sizeof(HkCell));
      p += cell.size;
    };
    if (!analysis) {
      for (size_t c = 0; c < columns.size(); ++c) {
        const int s = columns[c];
        // The sheet has no empty readings: a missing row or a sensor past the stored bytes shows
        // the value of byte 0.
        put(cells.Cell(c, (row != nullptr && s <= bytesPerEntry) ? row[s - 1] : 0, block));
      }
    } else if (row != nullptr && readable.AllReadable(entry)) {
      for (size_t c = 0; c < columns.size(); ++c) put(cells.Cell(c, row[columns[c] - 1], block));
    } else {
      for (size_t c = 0; c < columns.size(); ++c) {
        put(row != nullptr && readable.Readable(entry, c)
                ? cells.Cell(c, row[columns[c] - 1], block)
                : cells.Empty());
      }
    }
    // Takes over the text lengths alone, so the tail of the last slot is not output.
    out.Advance(static_cast<size_t>(p - start));
    out.EndRow();
  }
  // Exports of fewer than 8192 rows have their write state checked here for the first time.
  if (out.Failed()) return out.Error();
  if (progress) progress(1.0);
  return std::nullopt;
}

}  // namespace taviron
