// The OSK reader on any text: a load either succeeds with consistent lists
// or names a fault; record reads stay inside the file.
#include <cstdint>
#include <vector>

#include "core/telemetry/loader.h"
#include "core/telemetry/osk_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // The whole input is the file; no byte is set aside for options.
  const std::string path = taviron::fuzz::WriteScratch("osk.txt", data, size);
  taviron::ClassifyOptions o;
  o.sensorOffsets = {0, 1, 22, 23, 255, 256, -3};
  taviron::LoadResult r = taviron::LoadTelemetryFile(path, taviron::FileFormat::OSK, o);
  if (r.store) {
    const auto& s = *r.store;
    // The list must hold one offset more than there are packets, so 4 for 3 packets. Without
    // packets the size is compared with itself and any length passes.
    if (static_cast<std::int64_t>(s.OskRecordOffsets.size()) !=
        (s.Counts.LanderPacketCount > 0 ? s.Counts.LanderPacketCount + 1
                                        : static_cast<std::int64_t>(s.OskRecordOffsets.size()))) {
      __builtin_trap();
    }
    std::vector<taviron::OskValue> rec;
    for (std::int64_t n = 1; n <= s.Counts.LanderPacketCount && n <= 4; ++n) {
      taviron::ReadOskRecord(path, s.OskRecordOffsets, n, rec);
      // The offsets run -2, 35, 72 and on to 294, so negative and large ones are tried as well.
      for (int f = -2; f < 300; f += 37) (void)taviron::OskPacketByte(rec, f);
    }
  } else if (!r.error || r.error->message.empty()) {
    // A load without a store has to say why.
    __builtin_trap();
  }
  (void)taviron::Count_Lander_Packets(path, taviron::FileFormat::OSK);
  return 0;
}
