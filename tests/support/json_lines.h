#pragma once

// A strict reader of JSON Lines for the tests of the command-line tool: each
// line must be one JSON object (RFC 8259: strings with their escapes,
// numbers, true, false, null, arrays, nested objects) and nothing else.

#include <optional>
#include <string>
#include <vector>

namespace taviron::test {

// The keys of the object on `line`, in order; nullopt when the line is not
// exactly one JSON object.
std::optional<std::vector<std::string>> JsonObjectKeys(const std::string& line);

}  // namespace taviron::test
