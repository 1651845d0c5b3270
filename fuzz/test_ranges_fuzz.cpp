// The test range reader on any text: 38 records or a fault naming the file.
#include <cstdint>
#include <string>

#include "core/shorttest/test_ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto r = taviron::ParseTestRanges("CSS EAFT Mode.txt", text);
  if (!r.table && (!r.error || r.error->message.find("CSS EAFT Mode.txt") == std::string::npos)) {
    __builtin_trap();
  }
  return 0;
}
