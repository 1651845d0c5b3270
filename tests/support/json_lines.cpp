/*
 * Checks one line against the JSON grammar by recursive descent and collects the keys of its
 * outermost object. All parsing methods share one read position that moves forward only, so a
 * false result may leave it in mid-token and ends the whole parse. Values are checked for form but
 * not kept.
 */
#include "support/json_lines.h"

#include <cstddef>

namespace taviron::test {

namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}

  // Nested objects come through Value with null keys, so {"a":{"b":1}} yields just "a". Duplicate
  // keys are listed as often as they occur. After a comma another key is required, which rejects
  // {"a":1,}.
  bool Object(std::vector<std::string>* keys) {
    if (!Take('{')) return false;
    Space();
    if (Take('}')) return true;
    do {
      Space();
      std::string key;
      if (!String(&key)) return false;
      if (keys != nullptr) keys->push_back(key);
      Space();
      if (!Take(':') || !Value()) return false;
      Space();
    } while (Take(','));
    return Take('}');
  }
  bool AtEnd() {
    Space();
    return i_ == s_.size();
  }

 private:
  bool Value() {
    Space();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{') return Object(nullptr);
    if (c == '[') return Array();
    if (c == '"') return String(nullptr);
    if (c == 't') return Word("true");
    if (c == 'f') return Word("false");
    if (c == 'n') return Word("null");
    return Number();
  }
  bool Array() {
    Take('[');
    Space();
    if (Take(']')) return true;
    do {
      if (!Value()) return false;
      Space();
    } while (Take(','));
    return Take(']');
  }
  // Each escape becomes one '?' in the key, so a\nb written with its backslash is returned as a?b.
  // Raw control characters, tab included, are refused.
  bool String(std::string* out) {
    if (!Take('"')) return false;
    while (i_ < s_.size() && s_[i_] != '"') {
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c < 0x20) return false;
      if (c == '\\') {
        ++i_;
        if (i_ >= s_.size()) return false;
        const char e = s_[i_];
        if (e == 'u') {
          for (int k = 1; k <= 4; ++k) {
            if (i_ + k >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_ + k]))) {
              return false;
            }
          }
          // This stops on the last hex digit; the common increment below steps past it.
          i_ += 4;
        } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
          return false;
        }
        if (out != nullptr) *out += '?';
      } else if (out != nullptr) {
        *out += static_cast<char>(c);
      }
      ++i_;
    }
    return Take('"');
  }
  bool Number() {
    const size_t start = i_;
    Take('-');
    // A leading zero ends the integer part. In 01 the 1 is left unread, and the caller rejects it
    // for want of a comma or closing bracket.
    if (Take('0')) {
    } else if (!Digits()) {
      return false;
    }
    if (Take('.') && !Digits()) return false;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    return i_ > start;
  }
  bool Digits() {
    const size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }
  // Text running on after the word, as in truex, is caught by the caller, which expects a
  // separator next.
  bool Word(const std::string& w) {
    if (s_.compare(i_, w.size(), w) != 0) return false;
    i_ += w.size();
    return true;
  }
  bool Take(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // Line breaks are not skipped, so a carriage return left at the end of the line makes AtEnd
  // false.
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }

  // Held by reference: the text must outlive the reader.
  const std::string& s_;
  size_t i_ = 0;
};

}  // namespace

std::optional<std::vector<std::string>> JsonObjectKeys(const std::string& line) {
  Reader r(line);
  std::vector<std::string> keys;
  if (!r.Object(&keys) || !r.AtEnd()) return std::nullopt;
  return keys;
}

}  // namespace taviron::test
