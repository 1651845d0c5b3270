#pragma once

// The packet range of an export dialog: the From and To texts checked
// against the number of items the dialog exports.

#include <cstdint>
#include <optional>
#include <string_view>

namespace taviron {

// A checked range of 1-based item numbers, From <= To.
struct ExportRange {
  std::int64_t from = 1;
  std::int64_t to = 0;
  std::int64_t Size() const { return to - from + 1; }
};

// The value of a numeric text: optional spaces around, an optional sign,
// digits with an optional decimal point (a full stop, or `decimalSeparator`)
// and an optional exponent ("1e3").  nullopt for anything else, including
// an empty text, "inf", "nan", hexadecimal forms and numbers beyond the range
// of a double.
std::optional<double> ParseNumericText(std::string_view text, char decimalSeparator = '.');

// The range is valid when both texts are numeric whole numbers with
// 1 <= From <= Count, 1 <= To <= Count and From <= To.  nullopt otherwise
// (the dialog then shows its range message and resets the range).
std::optional<ExportRange> CheckExportRange(std::string_view fromText, std::string_view toText,
                                            std::int64_t count);

}  // namespace taviron
