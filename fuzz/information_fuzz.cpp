// Information decoding and memory listings on any packet bytes: every kind
// label's rule runs on the words of the input, and the whole view of every
// information entry of the input read as a CSS file.
#include <cstdint>

#include "core/information/information_decoder.h"
#include "core/information/information_display.h"
#include "core/information/memory_listing.h"
#include "fuzz_state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1) return 0;
  taviron::Session& state = taviron::fuzz::SampleState();
  const bool reverse = (data[0] & 1) != 0;
  const std::string path = taviron::fuzz::WriteScratch("info.dat", data + 1, size - 1);

  // The input as one packet.
  taviron::PacketReader reader(path, taviron::FileFormat::CSS, reverse);
  taviron::PacketEntry entry;
  entry.FilePosition = 1;
  entry.PacketLength = static_cast<std::int32_t>(size - 1);
  taviron::InformationWords words;
  words.Load(reader, entry);
  for (int k = 0; k < taviron::kPacketKindCount; ++k) {
    const auto kind = static_cast<taviron::PacketKind>(k);
    auto decoding = taviron::Translate_Information(kind, words, state.Tables());
    (void)taviron::DecodedTextDisplay(decoding);
  }
  (void)taviron::Display_Memory_Data(words);
  (void)taviron::Display_Memory_Checksum(words);
  (void)taviron::RawWordsDisplay(words);

  // The input as a recording.
  state.SetByteReverse(reverse);
  if (!state.Load(path, taviron::FileFormat::CSS).Failed()) {
    const std::int64_t n = state.Counts().InformationCount;
    for (std::int64_t i = 0; i <= n + 1 && i < 64; ++i) {
      (void)taviron::BuildInformationDisplay(state, i);
    }
  }
  return 0;
}
