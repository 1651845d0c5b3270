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
};

// Parses a whole text as a decimal number with a full stop (leading and
// trailing spaces allowed).  Used for text boxes too.
std::optional<double> ParseNumber(std::string_view text);

// Parses a whole text as a whole number from `min` to `max` (leading and
// trailing spaces and a sign allowed).
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min,
                                             std::int64_t max);

// Reads a whole file into `out`; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace taviron
