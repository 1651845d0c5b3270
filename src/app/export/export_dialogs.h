#pragma once

// The window side of the export table: for each export kind of the core's
// table (core/export/export_kind.h) its dialog and its Export menu entry,
// in the order of the menu.  The Export menu and the window registry's rows
// of the export dialogs are made from this list.

#include <vector>

#include "app/shell/window_registry.h"
#include "core/export/export_kind.h"

namespace taviron {

struct ExportDialogRow {
  const char* cliWord;      // the kind, by its word in the core's table
  const char* menuCaption;  // "&Housekeeping"
  const char* menuEntry;    // "mnuExportHousekeeping"
  WindowId id;              // the dialog's object name
  ViewerWindow* (*create)(EgseContext& context);
  // Shown instead of the dialog (or nullptr to go on).
  const char* (*check)(const Session& session);

  const ExportKindDescriptor& Kind() const { return ExportKindOf(cliWord); }
  // The dialog's row in the window registry, its entry the `order`-th of
  // the Export menu.
  WindowRow Window(int order) const;
};

const std::vector<ExportDialogRow>& ExportDialogs();

}  // namespace taviron
