#pragma once

// A short-test result as plain text: each page's tables as tab-separated
// lines, as the result window copies them and the command-line tool prints
// them.

#include <string>
#include <vector>

#include "core/shorttest/test_evaluation.h"

namespace taviron {

// A row's cells, blanks trimmed: the item, its cells, its verdict.
std::vector<std::string> ResultRowCells(const ResultRow& row);

// A table as lines: the group headers (each over its first column), the
// column headers, then one line per row; cells separated by tabs.
std::vector<std::string> ResultTableLines(const ResultTable& table);

// One page: its tab name, then each table after an empty line; the summary
// page ends with the packet-collection message.  "" for a page that does
// not exist.
std::string ResultPageText(const ShortTestResult& result, int pageIndex);

// The mode title, the start caption and the result line, then every page
// after an empty line.
std::string ResultAllPagesText(const ShortTestResult& result);

}  // namespace taviron
