/*
 * Reads three kinds of configuration table from text and writes configuration text back to disk.
 * Each Load function fetches the file's text and passes it to the matching Parse function, which
 * takes the fields in file order and stops at the first fault, so a result carries either a table
 * or an error. A thermocouple table is checked for ascending order, then its slope columns are
 * derived, then these are checked for finite numbers; each step relies on the one before. Saving
 * builds the complete text first and replaces the file only by renaming a finished temporary over
 * it.
 */
#include "core/calibration/config_tables.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>

#include "core/calibration/field_reader.h"
#include "core/display/number_format.h"
#include "core/telemetry/input_file.h"

#if defined(_WIN32)
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#endif

namespace taviron {

namespace {

// The limits are held as 64-bit values because fields are read as 64-bit integers and
// range-checked before they are narrowed.
constexpr std::int64_t kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kInt16Max = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
// A reading times 2^ScaleExponent stays a finite voltage, and every
// engineering value derived from it a finite number, for exponents up to
// 1000 either way (2^1000 x 256 x 10 / 32768 is about 8e299).
constexpr std::int64_t kMaxScaleExponent = 1000;

// Both separators count on every platform, so "a/b\c.txt" gives "c.txt"; a path without one is
// returned whole.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Builds the messages of one file: "<file>: record <n>, field <name>: ...".
class FaultText {
 public:
  explicit FaultText(const std::string& path) : path_(path), name_(Printable(BaseName(path), 64)) {}

  ConfigError Error(const std::string& text) const { return {path_, name_ + ": " + text}; }
  ConfigError CannotOpen(const InputFault& fault) const {
    return Error(FieldFileFaultText(path_, fault, "configuration file"));
  }

  // Record 0 marks a field outside the numbered records: it gives "field SensorCount", while
  // record 3 gives "record 3, field Emf".
  static std::string Where(int record, const char* field) {
    std::string w;
    if (record > 0) w = "record " + std::to_string(record) + ", ";
    w += "field ";
    w += field;
    return w;
  }
  ConfigError Missing(int record, const char* field, const std::string& why) const {
    return Error(Where(record, field) + ": missing" + (why.empty() ? "" : "; " + why));
  }
  ConfigError NotWhole(int record, const char* field, const std::string& raw, std::int64_t min,
                       std::int64_t max) const {
    // A whole number that does not fit the field's type is named as such.
    std::string_view t = raw;
    // One leading sign is dropped before the digit test, so "-40000" in a 16-bit field is reported
    // as out of range, while "12.5" or a lone "+" is reported as not a whole number.
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    const bool digitsOnly =
        !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    if (digitsOnly) {
      return Error(Where(record, field) + ": '" + Printable(raw) + "' is outside " +
                   std::to_string(min) + ".." + std::to_string(max));
    }
    return Error(Where(record, field) + ": '" + Printable(raw) + "' is not a whole number");
  }
  ConfigError NotNumber(int record, const char* field, const std::string& raw) const {
    return Error(Where(record, field) + ": " + NumberFaultText(raw));
  }

 private:
  std::string path_;
  std::string name_;
};

// Reads one integer field; on a fault fills `error`.
bool ReadIntegerField(FieldReader& r, const FaultText& f, int record, const char* field,
                      std::int64_t min, std::int64_t max, const std::string& missingWhy,
                      std::int64_t& out, std::optional<ConfigError>& error) {
  // The end is tested before reading, so that a file that stops early is reported as missing a
  // field and not as holding a bad number. On either fault `out` keeps its old value.
  if (r.AtEnd()) {
    error = f.Missing(record, field, missingWhy);
    return false;
  }
  std::string raw;
  auto v = r.ReadInteger(min, max, &raw);
  if (!v) {
    error = f.NotWhole(record, field, raw, min, max);
    return false;
  }
  out = *v;
  return true;
}

bool ReadRealField(FieldReader& r, const FaultText& f, int record, const char* field,
                   const std::string& missingWhy, double& out, std::optional<ConfigError>& error) {
  if (r.AtEnd()) {
    error = f.Missing(record, field, missingWhy);
    return false;
  }
  std::string raw;
  auto v = r.ReadReal(&raw);
  if (!v) {
    error = f.NotNumber(record, field, raw);
    return false;
  }
  out = *v;
  return true;
}

bool ReadTextField(FieldReader& r, const FaultText& f, int record, const char* field,
                   const std::string& missingWhy, std::string& out,
                   std::optional<ConfigError>& error) {
  if (r.AtEnd()) {
    error = f.Missing(record, field, missingWhy);
    return false;
  }
  // A text field that yields no value is reported as missing too, even when the end has not been
  // reached.
  auto v = r.ReadText();
  if (!v) {
    error = f.Missing(record, field, missingWhy);
    return false;
  }
  out = *v;
  return true;
}

// Callers pass the number of complete records: if 5 are announced and the text stops inside record
// 3, the message says that it ends after 2.
std::string ShortOf(int announced, int found, const char* what) {
  return "the file announces " + std::to_string(announced) + " " + what + " but ends after " +
         std::to_string(found);
}

}  // namespace

// ---------------------------------------------------------------------------
void ThermocoupleTable::DeriveColumns() {
  // Rows that the loops below skip keep these zeros, and a second call leaves nothing of an
  // earlier derivation behind.
  SlopeTemp.fill(0);
  CurveTemp.fill(0);
  SlopeEmf.fill(0);
  CurveEmf.fill(0);
  // The clamp keeps every index inside the arrays even if RowCount was set out of range.
  const int n =
      RowCount < 0 ? 0 : (RowCount > kMaxThermocoupleRows ? kMaxThermocoupleRows : RowCount);
  const auto& a = Emf;
  const auto& b = Temperature;
  // A slope needs a neighbour on both sides, so the first and last rows get none.
  for (int k = 2; k <= n - 1; ++k) {
    const double h1 = a[k] - a[k - 1];
    const double h2 = a[k + 1] - a[k];
    const double span = a[k + 1] - a[k - 1];
    if (h1 == 0 || h2 == 0 || span == 0) continue;  // not a strictly ascending table
    const double s1 = (b[k] - b[k - 1]) / h1;
    const double s2 = (b[k + 1] - b[k]) / h2;
    // This is the slope at row k of the parabola through the three rows; the nearer neighbour
    // weighs more. With Emf 0, 1, 3 and Temperature 0, 2, 4 the side slopes are 2 and 1, and the
    // result is (2 x 2 + 1 x 1) / 3 = 1.67.
    SlopeTemp[k] = (s1 * h2 + s2 * h1) / span;
  }
  // The curve is the change of slope across the interval from k to k + 1. It needs the slopes of
  // both ends, so this loop must follow the one above and stops one row earlier.
  for (int k = 2; k <= n - 2; ++k) {
    const double h = a[k + 1] - a[k];
    if (h != 0) CurveTemp[k] = (SlopeTemp[k + 1] - SlopeTemp[k]) / h;
  }
  for (int k = 2; k <= n - 1; ++k) {
    // The slope of the inverse function is the reciprocal; a zero slope has none and leaves 0.
    if (SlopeTemp[k] != 0) SlopeEmf[k] = 1.0 / SlopeTemp[k];
  }
  for (int k = 2; k <= n - 2; ++k) {
    // The inverse direction steps along Temperature, so the interval width comes from that column.
    const double h = b[k + 1] - b[k];
    if (h != 0) CurveEmf[k] = (SlopeEmf[k + 1] - SlopeEmf[k]) / h;
  }
}

// Works in three passes: the raw columns, the derived columns, then the interpolated values. A bad
// raw value in a late row is therefore reported before a bad derived value in an earlier one.
int ThermocoupleTable::FirstNonFiniteRow() const {
  const int n =
      RowCount < 0 ? 0 : (RowCount > kMaxThermocoupleRows ? kMaxThermocoupleRows : RowCount);
  const auto finite = [](double x) { return std::isfinite(x); };
  for (int k = 1; k <= n; ++k) {
    if (!finite(Emf[k]) || !finite(Temperature[k])) return k;
  }
  for (int k = 2; k <= n - 1; ++k) {
    if (!finite(SlopeTemp[k]) || !finite(SlopeEmf[k]) || !finite(CurveTemp[k]) ||
        !finite(CurveEmf[k])) {
      return k;
    }
  }
  // Over the interval from row k to k + 1 the conversions add slope x d and
  // curve x d x d / 2 to row k's value, d growing to the interval's width:
  // finite at the width, finite everywhere inside.
  const auto interval = [&](const auto& from, const auto& to, const auto& slope, const auto& curve,
                            int k) {
    // The same terms as in the conversion are formed here, because finite columns can still
    // overflow once multiplied by a wide interval.
    const double d = from[k + 1] - from[k];
    const double linear = slope[k] * d;
    const double square = curve[k] * d * d / 2;
    return finite(d) && finite(linear) && finite(square) && finite(to[k] + linear + square);
  };
  // Each interval is tested in both directions, Emf to Temperature and back, since either
  // conversion may be used later.
  for (int k = 2; k <= n - 2; ++k) {
    if (!interval(Emf, Temperature, SlopeTemp, CurveTemp, k) ||
        !interval(Temperature, Emf, SlopeEmf, CurveEmf, k)) {
      return k;
    }
  }
  return 0;
}

std::vector<std::int32_t> SensorTable::ByteOffsets() const {
  std::vector<std::int32_t> offsets;
  offsets.reserve(static_cast<size_t>(Count()));
  // The result counts from 0 while the table counts from 1: sensor s stands at index s - 1.
  for (int s = 1; s <= Count(); ++s) offsets.push_back((*this)[s].HkByteOffset);
  return offsets;
}

// Rows are compared in order and exactly, without a tolerance. The unused row 0 is not looked at,
// and a NaN makes a table unequal even to itself.
bool PressureCalibrationTable::operator==(const PressureCalibrationTable& o) const {
  if (Count() != o.Count()) return false;
  for (int r = 1; r <= Count(); ++r) {
    const auto& x = (*this)[r];
    const auto& y = o[r];
    if (x.SensorNumber != y.SensorNumber || x.AtmosphereMillivolts != y.AtmosphereMillivolts ||
        x.VacuumMillivolts != y.VacuumMillivolts) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
ThermocoupleResult ParseThermocoupleTable(const std::string& path, const std::string& text) {
  const FaultText f(path);
  ThermocoupleResult result;
  ThermocoupleTable table;
  FieldReader r(text);
  int n = 0;
  // This file announces no row count; rows are counted until the text ends, two numbers to a row.
  // An odd number of fields ends in a missing Temperature.
  while (!r.AtEnd()) {
    ++n;
    // Tested before anything is stored, because index 100 is the last one in the arrays.
    if (n > kMaxThermocoupleRows) {
      result.error = f.Error(
          "record " + std::to_string(n) + ": more than " + std::to_string(kMaxThermocoupleRows) +
          " rows; the table holds at most " + std::to_string(kMaxThermocoupleRows));
      return result;
    }
    // The reason is left empty because the loop condition has just found that there is more to
    // read.
    if (!ReadRealField(r, f, n, "Emf", "", table.Emf[n], result.error)) return result;
    if (!ReadRealField(r, f, n, "Temperature", "each row needs an Emf and a Temperature",
                       table.Temperature[n], result.error)) {
      return result;
    }
  }
  if (n == 0) {
    result.error = f.Error("the file holds no rows");
    return result;
  }
  // Conversions use rows 2 to n - 1 only, so with fewer than three rows there is no inner row to
  // work with.
  if (n < 3) {
    result.error =
        f.Error(std::to_string(n) + (n == 1 ? " row" : " rows") + "; at least 3 rows are needed");
    return result;
  }
  for (int k = 2; k <= n; ++k) {
    const struct {
      const char* name;
      double prev, cur;
    } columns[] = {{"Emf", table.Emf[k - 1], table.Emf[k]},
                   {"Temperature", table.Temperature[k - 1], table.Temperature[k]}};
    for (const auto& c : columns) {
      // Written as a negated comparison so that a NaN fails as well. Strict order keeps the
      // interval widths used as divisors from being zero, and the row search of the conversions
      // depends on it.
      if (!(c.cur > c.prev)) {
        result.error = f.Error(FaultText::Where(k, c.name) + ": " + ShortestRoundTrip(c.cur) +
                               " is not greater than " + ShortestRoundTrip(c.prev) + " of record " +
                               std::to_string(k - 1) + "; the column must be strictly ascending");
        return result;
      }
    }
  }
  // RowCount must be set before the next two calls: both take their loop limits from it and would
  // do nothing with 0.
  table.RowCount = n;
  table.DeriveColumns();
  if (const int k = table.FirstNonFiniteRow(); k > 0) {
    result.error = f.Error("record " + std::to_string(k) +
                           ": the interpolation of the table is not a finite number there (the "
                           "values are too large or too close together)");
    return result;
  }
  result.table = table;
  return result;
}

ThermocoupleResult LoadThermocoupleTable(const std::string& path) {
  std::string text;
  if (auto fault = ReadFieldFile(path, text)) {
    // A file that cannot be read gives an error without any attempt to parse.
    return {std::nullopt, FaultText(path).CannotOpen(*fault)};
  }
  return ParseThermocoupleTable(path, text);
}

// ---------------------------------------------------------------------------
SensorTableResult ParseSensorTable(const std::string& path, const std::string& text) {
  const FaultText f(path);
  SensorTableResult result;
  FieldReader r(text);
  std::int64_t count = 0;
  if (!ReadIntegerField(r, f, 0, "SensorCount", kInt16Min, kInt16Max, "the file is empty", count,
                        result.error)) {
    return result;
  }
  // A negative count passes the 16-bit range check, so it is refused here; turned into a size
  // below, it would become an enormous one.
  if (count < 0) {
    result.error =
        f.Error("field SensorCount: '" + std::to_string(count) + "' is not a count of records");
    return result;
  }
  SensorTable table;
  // One extra entry makes room for the unused index 0. A count of 0 is accepted and gives an empty
  // table.
  table.Records.resize(static_cast<size_t>(count) + 1);
  const int announced = static_cast<int>(count);
  for (int s = 1; s <= announced; ++s) {
    // Prepared before the record is read, so each of its fields can give the same explanation if
    // the text runs out.
    const std::string why = ShortOf(announced, s - 1, "records");
    SensorRecord& rec = table[s];
    std::int64_t v = 0;
    if (!ReadTextField(r, f, s, "Name", why, rec.Name, result.error)) return result;
    if (!ReadIntegerField(r, f, s, "HkByteOffset", kInt32Min, kInt32Max, why, v, result.error)) {
      return result;
    }
    // The cast loses nothing, as the field was read with the limits of this very type; the
    // narrowing casts below rest on the same rule.
    rec.HkByteOffset = static_cast<std::int32_t>(v);
    if (!ReadIntegerField(r, f, s, "ChannelId", kInt16Min, kInt16Max, why, v, result.error)) {
      return result;
    }
    rec.ChannelId = static_cast<std::int16_t>(v);
    if (!ReadIntegerField(r, f, s, "ScaleExponent", -kMaxScaleExponent, kMaxScaleExponent, why, v,
                          result.error)) {
      return result;
    }
    rec.ScaleExponent = static_cast<std::int32_t>(v);
    if (!ReadTextField(r, f, s, "Label", why, rec.Label, result.error)) return result;
  }
  // The table is handed over only after every announced record was read, so a caller never sees a
  // partly filled one.
  result.table = std::move(table);
  return result;
}

SensorTableResult LoadSensorTable(const std::string& path) {
  std::string text;
  if (auto fault = ReadFieldFile(path, text)) {
    return {std::nullopt, FaultText(path).CannotOpen(*fault)};
  }
  return ParseSensorTable(path, text);
}

// ---------------------------------------------------------------------------
PressureResult ParsePressureCalibration(const std::string& path, const std::string& text) {
  const FaultText f(path);
  PressureResult result;
  FieldReader r(text);
  std::int64_t count = 0;
  if (!ReadIntegerField(r, f, 0, "PressureSensorCount", kInt16Min, kInt16Max, "the file is empty",
                        count, result.error)) {
    return result;
  }
  // A 16-bit field may hold -1, which must not reach the resize below.
  if (count < 0) {
    result.error = f.Error("field PressureSensorCount: '" + std::to_string(count) +
                           "' is not a count of records");
    return result;
  }
  PressureCalibrationTable table;
  // Index 0 stays unused here too, so 5 announced rows need 6 entries.
  table.Rows.resize(static_cast<size_t>(count) + 1);
  const int announced = static_cast<int>(count);
  for (int i = 1; i <= announced; ++i) {
    const std::string why = ShortOf(announced, i - 1, "records");
    PressureCalibrationRow& row = table[i];
    std::int64_t sensor = 0;
    if (!ReadIntegerField(r, f, i, "SensorNumber", kInt16Min, kInt16Max, why, sensor,
                          result.error)) {
      return result;
    }
    // The number is stored as read; neither its order nor its uniqueness is checked here.
    row.SensorNumber = static_cast<std::int16_t>(sensor);
    if (!ReadRealField(r, f, i, "AtmosphereMillivolts", why, row.AtmosphereMillivolts,
                       result.error)) {
      return result;
    }
    if (!ReadRealField(r, f, i, "VacuumMillivolts", why, row.VacuumMillivolts, result.error)) {
      return result;
    }
  }
  result.table = std::move(table);
  return result;
}

PressureResult LoadPressureCalibration(const std::string& path) {
  std::string text;
  if (auto fault = ReadFieldFile(path, text)) {
    return {std::nullopt, FaultText(path).CannotOpen(*fault)};
  }
  return ParsePressureCalibration(path, text);
}

// ---------------------------------------------------------------------------
std::string PressureNumberText(double x) {
  std::string digits = ShortestRoundTrip(x);
  // The sign is set aside first so that the zero before the point can be found at the front of the
  // digits: "-0.25" becomes "-.25" and "0.5" becomes " .5". A plain "0" keeps its digit.
  const bool negative = !digits.empty() && digits.front() == '-';
  std::string_view body = digits;
  if (negative) body.remove_prefix(1);
  // No zero before the point of a number between -1 and 1.
  if (body.size() > 1 && body[0] == '0' && body[1] == '.') body.remove_prefix(1);
  return (negative ? "-" : " ") + std::string(body);
}

// Writes the count and then three fields per row, the order in which ParsePressureCalibration
// reads them. The space standing in for a plus sign follows the one after the comma, so a row may
// read " 1,  950.5, -.25".
std::string FormatPressureCalibration(const PressureCalibrationTable& table) {
  std::string out = PressureNumberText(table.Count()) + "\r\n";
  for (int i = 1; i <= table.Count(); ++i) {
    const auto& row = table[i];
    out += PressureNumberText(row.SensorNumber);
    out += ", ";
    out += PressureNumberText(row.AtmosphereMillivolts);
    out += ", ";
    out += PressureNumberText(row.VacuumMillivolts);
    out += "\r\n";
  }
  return out;
}

std::optional<std::string> SavePressureCalibration(const std::string& path,
                                                   const PressureCalibrationTable& table) {
  return SaveConfigurationText(path, FormatPressureCalibration(table));
}

// An empty optional means success; a text means that the file was not replaced.
std::optional<std::string> SaveConfigurationText(const std::string& path, const std::string& text) {
  const std::string shown = PrintablePath(path);
  const auto refuse = [&](const std::string& why) -> std::optional<std::string> {
    return "Could not save " + shown + ": " + why + "; the previous file is kept";
  };
#if defined(_WIN32)
  const std::string tmp = path + ".tmp";
  const auto fail = [&](const std::string& what, int err) -> std::optional<std::string> {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    return refuse(what + " (" + std::strerror(err) + ")");
  };
  {
    // The stream lives in a block of its own so that it is closed before the rename, which Windows
    // refuses for a file that is still open this way.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot create " + tmp, errno);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Output is buffered, so a full disk may show only at the flush; the state is tested after it.
    out.flush();
    if (!out) return fail("cannot write " + tmp, errno);
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) return fail("cannot replace the file", ec.value());
#else
  // A calibration file that is a link is written through to the file it
  // names, so that the link stays a link.
  std::string target = path;
  struct stat st {};
  bool exists = false;
  // lstat looks at the link itself, where stat would follow it and hide that there is one.
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // With a null buffer realpath allocates the result, which is freed once copied. A link whose
      // target does not exist fails here and is refused.
      char* real = ::realpath(path.c_str(), nullptr);
      if (!real) {
        return refuse(std::string("it is a link to a file that cannot be reached (") +
                      std::strerror(errno) + ")");
      }
      target = real;
      std::free(real);
      // Overwrites the link's own data in `st`, so that the type, mode and owner used below are
      // those of the real file.
      if (::stat(target.c_str(), &st) != 0) {
        return refuse(std::string("cannot examine the file it links to (") + std::strerror(errno) +
                      ")");
      }
    }
    exists = true;
    if (!S_ISREG(st.st_mode)) {
      const std::optional<InputFault> fault = CheckInputFile(target);
      return refuse("it " + (fault ? fault->what : std::string("is not a regular file")));
    }
    // Replacing a read-only file would need no write permission on it (only
    // on its folder), but its mode says it is not to be changed.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0) {
      // The write bits are tested besides access because root is granted write access even to a
      // file of mode 0444.
      return refuse("the file is read-only");
    }
  } else if (errno != ENOENT) {
    // Only ENOENT passes as a file yet to be created; any other error leaves it unknown what
    // stands there.
    return refuse(std::string("cannot examine the file (") + std::strerror(errno) + ")");
  }
  const std::filesystem::path targetPath(target);
  std::string folder = targetPath.parent_path().string();
  // A bare file name has no parent path, and the temporary then goes to the current directory.
  if (folder.empty()) folder = ".";
  // The new text goes to a temporary of a name no one else uses, created
  // afresh (never an existing file or a planted link), beside the target so
  // that the rename is atomic.
  static std::atomic<unsigned> serial{0};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const auto tick = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    // The process id separates processes and the serial number separates calls within one, threads
    // included.
    tmp = folder + "/." + targetPath.filename().string() + ".save-" + std::to_string(::getpid()) +
          "-" + std::to_string(serial++) + "-" + std::to_string(tick % 1000000007ULL);
    // O_EXCL makes the call fail if the name exists; only that case is tried again, with a new
    // name. Mode 0600 keeps others out until the final mode is set.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      return refuse("cannot create a new file in " + PrintablePath(folder) + " (" +
                    std::strerror(errno) + ")");
    }
  }
  if (fd < 0) return refuse("cannot create a new file in " + PrintablePath(folder));
  // Takes the error number by value, so closing and unlinking cannot change what is reported.
  const auto fail = [&](const std::string& what, int err) -> std::optional<std::string> {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return refuse(what + " (" + std::strerror(err) + ")");
  };
  // The file keeps its mode and, where the system allows, its owner.
  const mode_t mode = exists ? (st.st_mode & 07777) : 0644;
  // Set explicitly because the mode given to open is reduced by the process's umask.
  if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of the new file", errno);
  if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not permitted for others' files: the new file is then ours.
    }
  }
  size_t written = 0;
  while (written < text.size()) {
    // A write may take fewer bytes than offered, so the loop goes on from the count so far; an
    // interrupted call is repeated.
    const ssize_t w = ::write(fd, text.data() + written, text.size() - written);
    if (w < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write the new file", errno);
    }
    written += static_cast<size_t>(w);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd) != 0) return fail("cannot flush the new file", errno);
  const int closed = ::close(fd);
  // Cleared before the result is looked at, so that `fail` does not close the descriptor a second
  // time.
  fd = -1;
  if (closed != 0) return fail("cannot close the new file", errno);
  if (std::rename(tmp.c_str(), target.c_str()) != 0) return fail("cannot replace the file", errno);
  // Make the rename itself durable.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failures here are not reported: the file has already been replaced, and an error would claim
  // that the previous one is kept.
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
#endif
  return std::nullopt;
}

}  // namespace taviron
