/*
 * Parses the text of a summary filter and picks the list entries that pass it. The text is split
 * at commas; in each part, keyword ranges are taken out and the words left over form one label
 * phrase, which is wanted or, after "!", excluded. Parsing stops at the first fault with a
 * message. When all parts are read, DecideKinds turns the phrases into one yes or no per packet
 * kind. AppendMatchingEntries then tests entries by number, with an extra pass when a single time
 * was given.
 */
#include "core/viewers/summary_filter.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace taviron {

namespace {

// Changes ASCII letters only, independent of the locale; other bytes pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one. The parser skips
// parts without words.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// Digits, '-' and '.' only: a range or a piece of one.
bool IsRangeText(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return IsDigit(c) || c == '-' || c == '.'; });
}
// Used beside IsRangeText because a lone "-" or ".." passes that test without holding a number.
bool HasDigit(std::string_view s) { return std::any_of(s.begin(), s.end(), IsDigit); }
bool StartsWithSeparator(std::string_view s) { return !s.empty() && (s[0] == '-' || s[0] == '.'); }
bool EndsWithSeparator(std::string_view s) {
  return !s.empty() && (s.back() == '-' || s.back() == '.');
}

// The values also index the parser's given array, so a new field needs a larger array there and
// its own target range.
enum class Field { Sequence, Time, LanderPacket };

struct Keyword {
  std::string_view name;
  Field field;
};
constexpr Keyword kKeywords[] = {
    {"seq", Field::Sequence}, {"time", Field::Time}, {"pkt", Field::LanderPacket}};

// The keyword a word starts, and the range text joined to it ("seq:1-5").
struct KeywordWord {
  const Keyword* keyword = nullptr;
  std::string rest;
};
// Expects lower-case text. A keyword counts only as a whole word or directly before ":" or "=", so
// "seq:1-5" matches with rest "1-5", while "sequence" and "seq1-5" remain label words.
KeywordWord MatchKeyword(const std::string& lower) {
  for (const Keyword& k : kKeywords) {
    if (lower == k.name) return {&k, ""};
    if (lower.size() > k.name.size() && lower.compare(0, k.name.size(), k.name) == 0 &&
        (lower[k.name.size()] == ':' || lower[k.name.size()] == '=')) {
      return {&k, lower.substr(k.name.size() + 1)};
    }
  }
  return {};
}

enum class NumberFault { None, NotANumber, TooLarge };

NumberFault ParseNumber(std::string_view s, std::int64_t& value) {
  // The digit check comes first because from_chars would accept a leading minus sign.
  if (s.empty() || !std::all_of(s.begin(), s.end(), IsDigit)) return NumberFault::NotANumber;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Told apart from a malformed number so that the message fits: 9223372036854775808 is one above
  // the 64-bit limit and lands here.
  if (ec == std::errc::result_out_of_range) return NumberFault::TooLarge;
  if (ec != std::errc() || end != s.data() + s.size()) return NumberFault::NotANumber;
  return NumberFault::None;
}

// RANGE: N, N-M, N..M, N-, N.., -M, ..M.  An open low end is 0: entries
// without a value (-1) never fall in a range.
std::optional<std::string> ParseRange(std::string_view key, std::string_view text,
                                      ValueRange& out) {
  // Both messages quote the key and range text. The function returns a message on a fault and
  // nullopt on success, and writes out only on success.
  const std::string quoted = "\"" + std::string(key) + " " + std::string(text) + "\"";
  const std::string form = quoted + ": write the range as N, N-M or N..M";
  std::string_view lowText = text;
  std::string_view highText = text;
  bool isRange = false;
  // ".." is looked for before "-", and only the first separator splits the text. In "1-2-3" the
  // high part is "2-3", which then fails as a number.
  if (const size_t dots = text.find(".."); dots != std::string_view::npos) {
    lowText = text.substr(0, dots);
    highText = text.substr(dots + 2);
    isRange = true;
  } else if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
    lowText = text.substr(0, dash);
    highText = text.substr(dash + 1);
    isRange = true;
  }
  if (isRange && lowText.empty() && highText.empty()) return form;
  ValueRange r;
  const auto read = [&](std::string_view s, std::int64_t& v) -> std::optional<std::string> {
    switch (ParseNumber(s, v)) {
      case NumberFault::None:
        return std::nullopt;
      case NumberFault::TooLarge:
        return quoted + ": the number is too large";
      case NumberFault::NotANumber:
        break;
    }
    return form;
  };
  if (!isRange) {
    if (auto e = read(text, r.low)) return e;
    // A single number becomes a range with equal ends, which the parser later checks for the time
    // field.
    r.high = r.low;
  } else {
    r.low = 0;
    if (!lowText.empty()) {
      if (auto e = read(lowText, r.low)) return e;
    }
    // An open high end leaves the default of ValueRange in place.
    if (!highText.empty()) {
      if (auto e = read(highText, r.high)) return e;
    }
    if (r.low > r.high) return quoted + ": the range runs backwards";
  }
  out = r;
  return std::nullopt;
}

std::string JoinWords(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

}  // namespace

// A new filter accepts every packet kind.
SummaryFilter::SummaryFilter() { kinds_.fill(true); }

// Phrases are alternatives, so one match is enough, and with no phrases every kind is wanted. An
// excluded phrase wins over a wanted one. The phrases must already be lower case, since only the
// label is converted here.
void SummaryFilter::DecideKinds() {
  for (int i = 0; i < kPacketKindCount; ++i) {
    const std::string label = ToLower(KindLabel(static_cast<PacketKind>(i)));
    const auto contains = [&](const std::string& phrase) {
      return label.find(phrase) != std::string::npos;
    };
    const bool wanted = phrases_.empty() || std::any_of(phrases_.begin(), phrases_.end(), contains);
    const bool excluded = std::any_of(excluded_.begin(), excluded_.end(), contains);
    kinds_[static_cast<size_t>(i)] = wanted && !excluded;
  }
}

// Builds the filter in a local object and hands it over only after the last part has parsed, so a
// fault returns before the result's filter is assigned.
struct SummaryFilterParser {
  static SummaryFilterParse Parse(std::string_view text) {
    SummaryFilterParse result;
    SummaryFilter f;
    // Declared outside the loop over parts, so a keyword repeated after a comma is also refused.
    bool given[3] = {false, false, false};
    for (const std::string& part : Split(text, ',')) {
      const std::vector<std::string> words = Words(part);
      std::vector<std::string> phrase;
      for (size_t i = 0; i < words.size(); ++i) {
        const std::string lower = ToLower(words[i]);
        const KeywordWord kw = MatchKeyword(lower);
        if (!kw.keyword) {
          // A bare "100-200" could mean any of the three fields, so it is refused with the three
          // possible spellings.
          if (IsRangeText(lower) && HasDigit(lower)) {
            result.error = "\"" + words[i] + "\" is not a label text; write seq " + words[i] +
                           ", time " + words[i] + " or pkt " + words[i];
            return result;
          }
          // Words before and after a keyword range join into one phrase: "a seq 1-5 b" gives "a
          // b".
          phrase.push_back(lower);
          continue;
        }
        // The range: the rest of the word, else the next word (after a lone
        // ":" or "="); pieces written apart ("100 - 200") are joined.
        std::string range = kw.rest;
        if (range.empty()) {
          if (i + 1 < words.size() && (words[i + 1] == ":" || words[i + 1] == "=")) ++i;
          // A word with a digit is taken as the range even when it is not
          // one, so that the fault names it.
          if (i + 1 < words.size() && !MatchKeyword(ToLower(words[i + 1])).keyword &&
              (IsRangeText(words[i + 1]) || HasDigit(words[i + 1]))) {
            // Taking the word here advances i, so the outer loop does not read it again as label
            // text.
            range = ToLower(words[++i]);
          }
        }
        // Joins only where a separator touches the break. "seq : 100 - 200" grows from "100" to
        // "100-" to "100-200", but in "seq 100 200" the second number stays apart and is refused
        // as a bare range.
        while (!range.empty() && IsRangeText(range) && i + 1 < words.size() &&
               IsRangeText(words[i + 1]) &&
               (EndsWithSeparator(range) || StartsWithSeparator(words[i + 1]))) {
          range += words[++i];
        }
        const std::string key(kw.keyword->name);
        if (range.empty()) {
          result.error = "\"" + key + "\" needs a range, e.g. " + key + " 100-200";
          return result;
        }
        const size_t slot = static_cast<size_t>(kw.keyword->field);
        if (given[slot]) {
          result.error = "\"" + key + "\" is given twice";
          return result;
        }
        given[slot] = true;
        ValueRange* target = kw.keyword->field == Field::Sequence ? &f.sequence_
                             : kw.keyword->field == Field::Time   ? &f.time_
                                                                  : &f.landerPacket_;
        if (auto error = ParseRange(key, range, *target)) {
          result.error = *error;
          return result;
        }
        // A single time is rarely an exact hit, so it selects the nearest earlier time instead.
        // "time 5000-5000" has equal ends too and is treated the same way.
        if (kw.keyword->field == Field::Time && target->low == target->high) {
          f.timeAtOrBefore_ = true;
        }
        f.active_ = true;
      }
      if (phrase.empty()) continue;
      // "!words" or "! words": labels without the phrase.
      bool exclude = false;
      if (phrase.front()[0] == '!') {
        exclude = true;
        phrase.front().erase(0, 1);
        // In "! words" the mark stands alone, so removing it leaves an empty word that would
        // otherwise put a space at the front of the phrase.
        if (phrase.front().empty()) phrase.erase(phrase.begin());
        if (phrase.empty()) {
          result.error = "\"!\" needs a label text after it";
          return result;
        }
      }
      (exclude ? f.excluded_ : f.phrases_).push_back(JoinWords(phrase));
      f.active_ = true;
    }
    // Must follow the loop, because the decision needs the phrases of all parts.
    f.DecideKinds();
    result.filter = std::move(f);
    return result;
  }
};

SummaryFilterParse ParseSummaryFilter(std::string_view text) {
  return SummaryFilterParser::Parse(text);
}

// Works on entries first to last, with both ends cut to the list, and adds to out without clearing
// it. Entry numbers are added in rising order.
void AppendMatchingEntries(const EntryList& list, const SummaryFilter& filter, std::int64_t first,
                           std::int64_t last, std::vector<std::int64_t>& out) {
  first = std::max<std::int64_t>(first, 1);
  last = std::min(last, list.Count());
  if (first > last) return;
  const PacketEntry* const base = list.begin() - 1;  // base[k] is entry k
  if (filter.TimeAtOrBefore()) {
    // The latest lander time at or before T among the entries that pass
    // the rest of the filter; then those entries at that time.
    SummaryFilter nearest = filter;
    // Clearing the flag makes the recursive call below take the plain loop; left set, the call
    // would come back here without end.
    nearest.timeAtOrBefore_ = false;
    nearest.time_ = {0, filter.time_.low};
    std::int64_t best = -1;
    // Starts at entry 1 even when first is larger, so a nearer time in an earlier entry still
    // counts. For T = 5000 and times 4000, 4900, 4900, 5100, best is 4900 and entries 2 and 3
    // match.
    for (std::int64_t k = 1; k <= last; ++k) {
      if (nearest.Matches(base[k])) best = std::max<std::int64_t>(best, base[k].LanderTime);
    }
    // best is still -1 when no entry passed, and then nothing is added.
    if (best < 0) return;
    nearest.time_ = {best, best};
    AppendMatchingEntries(list, nearest, first, last, out);
    return;
  }
  for (std::int64_t k = first; k <= last; ++k) {
    if (filter.Matches(base[k])) out.push_back(k);
  }
}

std::vector<std::int64_t> MatchingEntries(const EntryList& list, const SummaryFilter& filter) {
  std::vector<std::int64_t> out;
  AppendMatchingEntries(list, filter, 1, list.Count(), out);
  return out;
}

}  // namespace taviron
