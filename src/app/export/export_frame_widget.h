#pragma once

// The frame shared by the four export dialogs: the packet range (From, To
// and "All"), the "Deliminator" options, the data-format options, the
// layout ("Sheet" or "Analysis table"), the "Export" and "Cancel" buttons,
// and the export procedure: range check, save dialog, creation of the file
// (never over a telemetry file the session reads), the content and the
// messages.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/window_host.h"
#include "core/export/export_dialog_settings.h"
#include "core/export/export_file.h"
#include "core/export/export_kind.h"
#include "core/export/export_range.h"
#include "core/export/export_settings.h"
#include "core/export/export_text.h"
#include "core/telemetry/loader.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace taviron {

class Session;
class UserDialogs;

class ExportFrameWidget : public QWidget {
  Q_OBJECT
 public:
  // The frame of `kind`: its frames' captions, data formats, layouts and
  // range message; the lander-time boxes where the kind takes a time range.
  ExportFrameWidget(const ExportKindDescriptor& kind, EgseContext& context,
                    QWidget* parent = nullptr);

  const ExportKindDescriptor& Kind() const { return kind_; }

  // ---- range
  // The items of the loaded file by the kind's count rule (and their
  // entries, where the kind has its own list).
  void ReadItems();
  const ExportItems& Items() const { return items_; }
  std::int64_t Count() const { return items_.count; }
  // From := "1", To := Count.
  void ResetRange();
  // The data changed: the items are read again.  With "All" ticked the
  // range follows them; `reset` (another file) also sets From 1 and To
  // Count.  A range the user typed for the same file stays as typed.
  void ItemsChanged(bool reset);
  // As a click on "All": ticked gives 1..Count and locks the fields;
  // cleared unlocks them and keeps their texts.
  void SetAll(bool ticked);

  // ---- options
  ExportDelimiter Delimiter() const;
  void SetDelimiter(ExportDelimiter d);
  int FormatIndex() const;
  void SetFormatIndex(int index);
  ExportLayout Layout() const;
  void SetLayout(ExportLayout layout);
  // The user's decimal separator (from the locale).
  static char UserDecimalSeparator();
  // Delimiter, decimal separator and layout as chosen: what the writers
  // are given.
  ExportWriterSettings WriterSettings() const;
  // Makes a dialog wide enough to show its whole caption.
  static void FitToCaption(QWidget* dialog);

  // ---- remembered settings
  // The choices of the frame as they stand (the dialog adds its own).
  ExportDialogSettings Settings() const;
  // Sets the frame's choices: delimiter, format, layout, "All" (or 1..Count
  // unlocked) and the lander times.
  void ApplySettings(const ExportDialogSettings& settings);
  // What the kind's dialog was last left with, or its load defaults.
  ExportDialogSettings Remembered() const;
  void Remember(const ExportDialogSettings& settings) const;

  void SetExportEnabled(bool enabled);
  // Dialog-specific controls go below the data-format frame.
  QVBoxLayout* ExtraLayout() const { return extra_; }

  // The export procedure.  `content` writes the file's lines for the checked
  // range.  Returns true when a file was written.  When the list is empty
  // the message names what the file lacks; after the export, a file without
  // data rows or longer than spreadsheets show is reported, and the status
  // bar says where it went, how many rows and bytes.
  // The kind's writer is given `job` with the frame's range, text options,
  // data format and the loaded file's name.
  bool RunExport(ExportJob job);
  // Asked once the range is sound, before the file is chosen: false stops
  // the export (a question the window puts, such as "no sensor ticked").
  void SetBeforeSave(std::function<bool()> ask) { beforeSave_ = std::move(ask); }

  // Controls (tests).
  QLineEdit* FromEdit() const { return from_; }
  QLineEdit* ToEdit() const { return to_; }
  // Kinds with a time list: a lander-time range instead of the entries (seconds, hh:mm:ss or d
  // hh:mm:ss; an empty end is open).  When either box is filled, the export takes the entries whose
  // lander times lie in the range and shows them in From and To.
  QLineEdit* TimeFromEdit() const { return timeFrom_; }
  QLineEdit* TimeToEdit() const { return timeTo_; }
  QCheckBox* AllBox() const { return all_; }
  QRadioButton* DelimiterOption(int i) const { return delimiters_[static_cast<size_t>(i)]; }
  QRadioButton* FormatOption(int i) const { return formats_[static_cast<size_t>(i)]; }
  QRadioButton* LayoutOption(int i) const { return layouts_[static_cast<size_t>(i)]; }
  QGroupBox* DelimiterFrame() const { return delimiterFrame_; }
  // The one line under the delimiters when numbers cannot keep the user's
  // decimal separator.
  QLabel* DecimalNotice() const { return decimalNotice_; }
  int FormatOptionCount() const { return static_cast<int>(formats_.size()); }
  QPushButton* ExportButton() const { return export_; }
  QPushButton* CancelButton() const { return cancel_; }
  QGroupBox* RangeFrame() const { return rangeFrame_; }
  QGroupBox* FormatFrame() const { return formatFrame_; }

 signals:
  void ExportClicked();
  void CancelClicked();
  void FormatChosen(int index);

 private:
  bool RunExportSteps(ExportJob& job);
  std::function<bool()> beforeSave_;
  // Shows or hides the decimal notice and enables the delimiters as the
  // options now stand.
  void ShowOptionState();

  const ExportKindDescriptor& kind_;
  const Session& session_;
  UserDialogs& dialogs_;
  WindowHost& host_;
  ExportItems items_;
  QGroupBox* rangeFrame_ = nullptr;
  QGroupBox* formatFrame_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* timeFrom_ = nullptr;
  QLineEdit* timeTo_ = nullptr;
  // From and To set from the time boxes; false with a message when the
  // times are not sound or no entry lies between them.
  bool EntriesFromTimes();
  QLineEdit* to_ = nullptr;
  QCheckBox* all_ = nullptr;
  QGroupBox* delimiterFrame_ = nullptr;
  QLabel* decimalNotice_ = nullptr;
  std::vector<QRadioButton*> delimiters_;
  std::vector<QRadioButton*> layouts_;
  std::vector<QRadioButton*> formats_;
  QButtonGroup* formatGroup_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QVBoxLayout* extra_ = nullptr;
};

}  // namespace taviron
