/*
 * Converts limits to editable texts and back. LimitEditRows writes the numbers so that reading
 * them again gives the same values; LimitTableFromRows parses each field, then checks the row as a
 * whole before adding it. The first fault ends the work, and the table is handed over only when no
 * row has failed.
 */
#include "core/limits/limit_editor.h"

#include <charconv>
#include <cmath>

#include "core/display/number_format.h"

namespace taviron {

namespace {

// Without a precision, to_chars gives the fewest digits that read back as the same double, at most
// 24 characters, well within the buffer.
std::string Shortest(double v) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string RowName(const LimitEditRow& row) {
  return (row.label.empty() ? std::string("Sensor") : row.label) + " (sensor " + Dec(row.sensor) +
         ")";
}

}  // namespace

std::vector<LimitEditRow> LimitEditRows(const LimitTable& table, const SensorTable& sensors) {
  std::vector<LimitEditRow> rows;
  for (int s = 1; s <= sensors.Count(); ++s) {
    LimitEditRow row;
    row.sensor = s;
    row.label = sensors[s].Label;
    if (const SensorLimits* l = table.Find(s)) {
      const std::optional<double>* values[4] = {&l->yellowLow, &l->yellowHigh, &l->redLow,
                                                &l->redHigh};
      for (int k = 0; k < 4; ++k) {
        if (*values[k]) row.fields[static_cast<size_t>(k)] = Shortest(**values[k]);
      }
      if (l->persistence != 1) row.fields[4] = Dec(l->persistence);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

LimitEditResult LimitTableFromRows(const std::vector<LimitEditRow>& rows,
                                   const SensorTable& sensors) {
  LimitEditResult out;
  LimitTable table;
  auto fail = [&](size_t r, int field, const std::string& why) {
    out.row = r;
    out.field = field;
    out.error = RowName(rows[r]) + ", " +
                std::string(kLimitEditFieldNames[static_cast<size_t>(field)]) + ": " + why;
    return out;
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    const LimitEditRow& row = rows[r];
    SensorLimits limits;
    limits.sensor = row.sensor;
    std::optional<double>* values[4] = {&limits.yellowLow, &limits.yellowHigh, &limits.redLow,
                                        &limits.redHigh};
    for (int k = 0; k < 4; ++k) {
      const std::string_view text = Trim(row.fields[static_cast<size_t>(k)]);
      if (text.empty()) continue;
      double v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      // from_chars stops at the first character it can't use, so '1,5' fails the end test; it also
      // accepts 'inf' and 'nan', which isfinite turns away.
      if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
        return fail(r, k, "'" + std::string(text) + "' is not a number");
      }
      *values[k] = v;
    }
    const std::string_view p = Trim(row.fields[4]);
    if (!p.empty()) {
      long long n = 0;
      const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), n);
      // '2.5' stops at the full stop and fails the end test; a number too large for long long sets
      // ec.
      if (ec != std::errc() || end != p.data() + p.size() || n < 1 || n > kMaxPersistence) {
        return fail(
            r, 4, "'" + std::string(p) + "' is no whole number from 1 to " + Dec(kMaxPersistence));
      }
      limits.persistence = static_cast<int>(n);
    }
    // Comes after the parsing, so a bad text is reported even in a row without limits; a row with
    // only a persistence is dropped.
    if (!limits.Any()) continue;
    if (const std::string fault = LimitRowFault(limits, &sensors); !fault.empty()) {
      out.row = r;
      out.field = 0;
      out.error = RowName(row) + ": " + fault;
      return out;
    }
    table.Set(limits);
  }
  out.table = std::move(table);
  return out;
}

}  // namespace taviron
