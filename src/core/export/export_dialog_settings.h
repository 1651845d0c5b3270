#pragma once

// What an export dialog remembers of its last use, across openings and
// runs: the delimiter, data format and layout, whether "All" was ticked, the
// lander-time range, and the kind's own choices (the ticked sensors, the
// AD590 temperature).  Kept as named texts, so the window side stores them
// where it keeps its other conveniences; a value that does not fit the
// kind (an older or edited store) falls back to the dialog's load default.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/export/export_kind.h"
#include "core/export/export_text.h"

namespace taviron {

struct ExportDialogSettings {
  ExportDelimiter delimiter = ExportDelimiter::Tab;
  int format = 0;  // 0-based
  ExportLayout layout = ExportLayout::Sheet;
  bool all = true;
  std::string timeFrom;
  std::string timeTo;
  std::vector<int> sensors;  // kinds that take sensors
  std::string temperature;   // kinds that take a temperature; "" = the default

  bool operator==(const ExportDialogSettings&) const = default;

  // The load defaults of the kind's dialog.
  static ExportDialogSettings Defaults(const ExportKindDescriptor& kind);
  std::map<std::string, std::string> ToValues(const ExportKindDescriptor& kind) const;
  // The values read back; each value that is missing or does not fit the
  // kind gives that setting's default.
  static ExportDialogSettings FromValues(const ExportKindDescriptor& kind,
                                         const std::map<std::string, std::string>& values);
};

}  // namespace taviron
