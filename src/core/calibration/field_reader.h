#pragma once

// Reader of the configuration files' field syntax: fields separated by
// commas or line ends; spaces and tabs before a field are skipped; a number
// ends at the first space, comma or line end; a text field may be enclosed in
// double quotes (a comma inside belongs to the text); an unquoted text field
// ends at the next comma or line end.  Line breaks carry no meaning beyond
// separating fields.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/telemetry/input_file.h"

namespace taviron {

class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : text_(text) {}

  // True when only spaces, tabs and line ends remain.
  bool AtEnd() const;
  // Line (1-based) where the next field starts.
  int Line() const;

  // Each returns nullopt when the field is missing or not of its type; the
  // reader then stands after the offending field.  `raw` receives the field
  // text as found, for messages.
  std::optional<std::string> ReadText();
  std::optional<double> ReadReal(std::string* raw = nullptr);
  std::optional<std::int64_t> ReadInteger(std::int64_t min, std::int64_t max,
                                          std::string* raw = nullptr);

 private:
  void SkipBlanks();
  void SkipSeparator();
  std::string ReadNumberToken();

  std::string_view text_;
  size_t pos_ = 0;
  // Line() counts on from where it last counted.
  mutable size_t linePos_ = 0;
  mutable int lineAt_ = 1;
};

// Parses a whole text as a decimal number with a full stop (leading and
// trailing spaces allowed).  Used for text boxes too.
std::optional<double> ParseNumber(std::string_view text);

// Parses a whole text as a whole number from `min` to `max` (leading and
// trailing spaces and a sign allowed).
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min,
                                             std::int64_t max);

// The most a file in this syntax may hold.  The configuration files and the
// range files are small tables: the largest one the field types allow
// (32767 sensor records of some 30 characters) stays below 1 MiB, while the
// shipped ones are a few KiB.
inline constexpr std::int64_t kMaxFieldFileBytes = std::int64_t{1} << 20;

// Reads a whole file in this syntax into `out`: a regular file (links
// followed) of at most kMaxFieldFileBytes; a UTF-8 byte-order mark at its
// start is dropped.
std::optional<InputFault> ReadFieldFile(const std::string& path, std::string& out);
// Why a file in this syntax could not be read, for messages: "cannot open
// <path>", "cannot open <path>: it is a FIFO ...", "<path> is larger than
// 1 MiB, the most a <kind> may hold".
std::string FieldFileFaultText(const std::string& path, const InputFault& fault,
                               std::string_view kind);
// Why a field that was to be a number is none, quoting it: "'x' is not a
// number", "'1e999' is out of range".
std::string NumberFaultText(std::string_view raw);
// The same; false on any fault.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace taviron
