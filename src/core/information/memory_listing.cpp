/*
 * Lays out the words of memory dump and checksum packets as positioned text. Both listings take
 * their count from the low byte of word 9 and start at word 10.
 */
#include "core/information/memory_listing.h"

#include "core/display/number_format.h"

namespace taviron {

DisplayList Display_Memory_Data(const InformationWords& words) {
  DisplayList list;
  double x = 0;
  double y = kDumpStartY;
  auto print = [&](int k, Rgb color) {
    list.Text(x, y, words.Hex(k), color);
    x += kDumpColumnWidth;
    // x = 4900 is the eighth column; the step to 5600 wraps to the next row.
    if (x > kDumpLastColumnX) {
      x = 0;
      y += kListingRowHeight;
    }
  };
  const int blocks = words.Word(9) % 256;
  const int last = words.Count();
  int p = 10;
  for (int b = 0; b < blocks; ++b) {
    // Each block is two leading words, a length word L and L data words.
    if (p + 2 > last) break;
    const int length = words.Word(p + 2);
    // Tested before printing, so a cut-off block draws nothing. With p = 10 and word 12 = 2, words
    // 13 and 14 are data and the next block starts at 15.
    if (p + 2 + length > last) break;
    print(p, kRed);
    print(p + 1, kRed);
    print(p + 2, kBlack);
    for (int k = 1; k <= length; ++k) print(p + 2 + k, kBlue);
    p += 3 + length;
  }
  return list;
}

DisplayList Display_Memory_Checksum(const InformationWords& words) {
  DisplayList list;
  const int reports = words.Word(9) % 256;
  // At most five reports fit 32 words: the fifth ends at word 29, a sixth would need word 33.
  for (int i = 1; i <= reports; ++i) {
    // Report i occupies words 4i+6 .. 4i+9.
    if (4 * i + 9 > words.Count()) break;
    const double y = kListingRowHeight * i;
    list.Text(0, y, "Checksum " + Dec(i), kBlack);
    list.Text(1200, y, "Address  " + words.Hex(4 * i + 6) + "  " + words.Hex(4 * i + 7), kBlack);
    list.Text(3000, y, "Words ", kBlack);
    list.ContinueText(words.Hex(4 * i + 8), kBlack);
    list.Text(4500, y, "Checksum  =  ", kBlack);
    list.ContinueText(words.Hex(4 * i + 9), kBlack);
  }
  return list;
}

}  // namespace taviron
