#pragma once

// Plain text of what the windows show, for Copy and for the command-line
// tool: a display list as lines of tab-separated texts, and a grid of words
// eight to a line.  One rendering, so the clipboard and the CLI agree.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/display_list.h"

namespace taviron {

// The texts of `list` as lines: a text with the texts that continue it is
// one run; runs at one y form a line, top line first, ordered by x and
// separated by tabs.  Lines are not drawn and give no text.
std::vector<std::string> DisplayListLines(const DisplayList& list);

// `values` `perLine` to a line, tab-separated (the raw-words grid).
std::vector<std::string> WordGridLines(const std::vector<std::string>& values,
                                       std::size_t perLine = 8);

// `cells` joined by tabs.
std::string TabSeparated(const std::vector<std::string>& cells);

// Whether a typed keyword is `keyword`, in any case of the ASCII letters
// ("eaft", "Tab", "ANALYSIS").
bool SameKeyword(std::string_view typed, std::string_view keyword);

// `lines` joined by line feeds, with no line feed after the last.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace taviron
