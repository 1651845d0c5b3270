#pragma once

// What a picture area shows, as a list of items: texts and lines at
// positions with a colour and a font size.  Core code builds the list; the
// picture-area widget renders it.  Positions are in twips (1/1440 inch) from
// the area's top-left corner, y downward, unless the list carries a user
// scale, in which case they are in the scale's units (y may grow upward).
// A text's y is the top of the text, as in the picture areas of old.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace taviron {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kWhite{255, 255, 255};

// How a text item is placed horizontally.
enum class Anchor : std::uint8_t {
  Left,      // text starts at x
  Right,     // text ends at x (its measured width is subtracted)
  Center,    // text is centred on x
  Continue,  // text starts where the previous text item ended; x is ignored,
             // y is the previous item's y plus `y` (a raise is negative)
};

struct DisplayItem {
  enum class Type : std::uint8_t { Text, Line };
  Type type = Type::Text;
  double x = 0, y = 0;    // text: position; line: start
  double x2 = 0, y2 = 0;  // line: end
  Rgb color = kBlack;
  double fontSize = 0;  // points; 0 = the area's default font
  Anchor anchor = Anchor::Left;
  std::string text;  // UTF-8
  // Text only: the box the text takes is filled with this colour first (a
  // value marked by its limit state).
  std::optional<Rgb> background;
};

// Mapping of user coordinates onto the area: (left, top) is the top-left
// corner, (right, bottom) the bottom-right corner.
struct UserScale {
  double left = 0, top = 0, right = 1, bottom = 1;
  bool operator==(const UserScale&) const = default;
};

class DisplayList {
 public:
  void Clear() {
    items_.clear();
    scale_.reset();
  }
  void SetUserScale(const UserScale& s) { scale_ = s; }
  const std::optional<UserScale>& Scale() const { return scale_; }

  DisplayItem& Text(double x, double y, std::string text, Rgb color = kBlack,
                    Anchor anchor = Anchor::Left, double fontSize = 0);
  // A text that continues after the previous one, raised by `dy` (negative
  // is up in twips).
  DisplayItem& ContinueText(std::string text, Rgb color = kBlack, double dy = 0,
                            double fontSize = 0);
  DisplayItem& Line(double x1, double y1, double x2, double y2, Rgb color = kBlack);

  const std::vector<DisplayItem>& Items() const { return items_; }
  bool Empty() const { return items_.empty(); }
  void Append(const DisplayList& other);

  // The first text item whose text equals `text` (tests).
  const DisplayItem* FindText(const std::string& text) const;
  // All text items' texts, in order (tests).
  std::vector<std::string> Texts() const;

 private:
  std::vector<DisplayItem> items_;
  std::optional<UserScale> scale_;
};

}  // namespace taviron
