// The archive URL parser and its masking on any text: neither throws, and a
// URL that holds a password is never taken.  Then a password is placed in
// the text (a user part, or a password parameter under any of its names and
// encodings): the URL is refused and neither the masked text nor the
// refusal shows it.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/archive/archive_url.h"

namespace {

constexpr std::string_view kSecret = "Zq7SecretPw";

// A text the secret is placed in, around the fuzzer's bytes.
std::string Placed(std::uint8_t form, std::string_view prefix, std::string_view suffix) {
  static constexpr std::string_view kSeparators[] = {"?", "&", "#", " ", ";", "/"};
  static constexpr std::string_view kKeys[] = {
      "password", "PASSWORD", "p%61ssword", "P%2561SSWORD", "sslpassword", "pwd", "Passwd"};
  static constexpr std::string_view kEnds[] = {"", "&", "#", " "};
  std::string text(prefix);
  if (form % 3 == 0) {
    text += "://u:";
    text += kSecret;
    text += '@';
  } else {
    text += kSeparators[(form / 3) % std::size(kSeparators)];
    text += kKeys[(form / 16) % std::size(kKeys)];
    text += '=';
    if (form % 3 == 2) {
      text += '\'';
      text += kSecret;
      text += " and more'";
    } else {
      text += kSecret;
    }
    text += kEnds[(form / 128) % std::size(kEnds)];
  }
  text += suffix;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  {
    const taviron::ArchiveUrlResult r = taviron::ParseArchiveUrl(all);
    const std::string shown = taviron::DisplayUrl(all);
    if (r.url && taviron::UrlHoldsPassword(all)) __builtin_trap();
    if (!r.url && r.error.empty()) __builtin_trap();
    if (!taviron::UrlHoldsPassword(all) && shown != all) __builtin_trap();
  }
  if (size < 2) return 0;
  const std::string_view rest = all.substr(2);
  if (rest.find(kSecret) != std::string_view::npos) return 0;
  const size_t cut = data[1] % (rest.size() + 1);
  const std::string text = Placed(data[0], rest.substr(0, cut), rest.substr(cut));
  if (taviron::DisplayUrl(text).find(kSecret) != std::string::npos) __builtin_trap();
  const taviron::ArchiveUrlResult r = taviron::ParseArchiveUrl(text);
  if (r.url || r.error.find(kSecret) != std::string::npos) __builtin_trap();
  return 0;
}
