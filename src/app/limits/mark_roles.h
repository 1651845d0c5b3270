#pragma once

// A limit mark as the item views take it: the background and foreground
// roles of a marked cell.

#include <QVariant>

#include "app/display/picture_area_widget.h"
#include "core/limits/limit_marks.h"

namespace taviron {

// The colour of `mark` for Qt::BackgroundRole or Qt::ForegroundRole; an
// invalid variant for an unmarked cell and for every other role.
inline QVariant MarkRoleData(const LimitMark& mark, int role) {
  if (!mark.background) return {};
  if (role == Qt::BackgroundRole) return ToQColor(*mark.background);
  if (role == Qt::ForegroundRole) return ToQColor(mark.text);
  return {};
}

}  // namespace taviron
