/*
 * Collects text and line items in the order they are added and lets a caller search them. Text,
 * ContinueText and Line each fill a new item, move it to the end of items_ and return a reference
 * to it, so the caller can set further fields. Append adds copies of another list's items behind
 * the present ones.
 */
#include "core/display/display_list.h"

#include <utility>

namespace taviron {

DisplayItem& DisplayList::Text(double x, double y, std::string text, Rgb color, Anchor anchor,
                               double fontSize) {
  DisplayItem item;
  item.type = DisplayItem::Type::Text;
  item.x = x;
  item.y = y;
  item.color = color;
  item.anchor = anchor;
  item.fontSize = fontSize;
  item.text = std::move(text);
  items_.push_back(std::move(item));
  return items_.back();
}

// A continued item has no position of its own: x is 0 and y holds the offset dy, which
// Anchor::Continue marks.
DisplayItem& DisplayList::ContinueText(std::string text, Rgb color, double dy, double fontSize) {
  DisplayItem item;
  item.type = DisplayItem::Type::Text;
  item.x = 0;
  item.y = dy;
  item.color = color;
  item.anchor = Anchor::Continue;
  item.fontSize = fontSize;
  item.text = std::move(text);
  items_.push_back(std::move(item));
  return items_.back();
}

DisplayItem& DisplayList::Line(double x1, double y1, double x2, double y2, Rgb color) {
  DisplayItem item;
  item.type = DisplayItem::Type::Line;
  item.x = x1;
  item.y = y1;
  item.x2 = x2;
  item.y2 = y2;
  item.color = color;
  items_.push_back(std::move(item));
  return items_.back();
}

void DisplayList::Append(const DisplayList& other) {
  // An empty list takes the other's coordinate system; a list that already
  // holds items keeps its own.
  if (items_.empty() && !scale_) scale_ = other.scale_;
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

// The match is exact and the earliest item added wins. The result points into items_, so use it
// before the list changes; it is null when no text matches.
const DisplayItem* DisplayList::FindText(const std::string& text) const {
  for (const DisplayItem& item : items_) {
    if (item.type == DisplayItem::Type::Text && item.text == text) return &item;
  }
  return nullptr;
}

std::vector<std::string> DisplayList::Texts() const {
  std::vector<std::string> texts;
  for (const DisplayItem& item : items_) {
    if (item.type == DisplayItem::Type::Text) texts.push_back(item.text);
  }
  return texts;
}

}  // namespace taviron
