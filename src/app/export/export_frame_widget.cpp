/*
 * Builds the controls the export dialogs share and runs an export from them. The option setters
 * end in one state routine, which greys the delimiters and shows the decimal notice. An export
 * runs as a chain in which each step can stop it: lander times become entry numbers, the range
 * texts are checked, the owner's question is put, a path is asked for, and the owner's content
 * function writes into the created file. The entry count is held here but supplied by the owner,
 * which must set it before the range is filled or an export is started.
 */
#include "app/export/export_frame_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cctype>
#include <exception>
#include <limits>
#include <new>

#include "core/display/number_format.h"
#include "core/display/user_dialogs.h"
#include "core/export/export_target.h"
#include "core/shell/session.h"
#include "core/viewers/time_navigation.h"

namespace taviron {

// Builds the controls from top to bottom and sets the default options last, because the setters
// index the button vectors and refresh the decimal notice, which must exist by then. The entry
// count is still 0 here and From and To are blank; the owning dialog fills them afterwards.
ExportFrameWidget::ExportFrameWidget(const ExportFrameTexts& texts, ExportKind kind,
                                     EgseContext& context, QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      session_(context.session),
      dialogs_(context.dialogs),
      host_(context.host),
      rangeMessage_(texts.rangeMessage) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  rangeFrame_ = new QGroupBox(QString::fromStdString(texts.rangeFrame), this);
  rangeFrame_->setObjectName("fraRange");
  auto* range = new QGridLayout(rangeFrame_);
  range->addWidget(new QLabel("From", rangeFrame_), 0, 0);
  from_ = new QLineEdit(rangeFrame_);
  from_->setObjectName("txtFrom");
  range->addWidget(from_, 0, 1);
  range->addWidget(new QLabel("To", rangeFrame_), 1, 0);
  to_ = new QLineEdit(rangeFrame_);
  to_->setObjectName("txtTo");
  range->addWidget(to_, 1, 1);
  all_ = new QCheckBox("All", rangeFrame_);
  all_->setObjectName("chkAll");
  range->addWidget(all_, 0, 2, 2, 1);
  // For other kinds timeFrom_ and timeTo_ stay null, and EntriesFromTimes takes that as no time
  // range given.
  if (kind_ == ExportKind::Housekeeping || kind_ == ExportKind::Auxiliary) {
    range->addWidget(new QLabel("or lander time", rangeFrame_), 2, 0);
    auto* times = new QHBoxLayout;
    timeFrom_ = new QLineEdit(rangeFrame_);
    timeFrom_->setObjectName("txtTimeFrom");
    timeFrom_->setPlaceholderText("from");
    timeTo_ = new QLineEdit(rangeFrame_);
    timeTo_->setObjectName("txtTimeTo");
    timeTo_->setPlaceholderText("to");
    times->addWidget(timeFrom_);
    times->addWidget(timeTo_);
    range->addLayout(times, 2, 1, 1, 2);
  }
  layout->addWidget(rangeFrame_);
  // The clicked signal comes from the user only, so the setChecked call inside SetAll does not
  // lead back here.
  connect(all_, &QCheckBox::clicked, this, [this](bool ticked) { SetAll(ticked); });

  delimiterFrame_ = new QGroupBox("Deliminator", this);
  delimiterFrame_->setObjectName("fraDeliminator");
  auto* delimiterRow = new QHBoxLayout(delimiterFrame_);
  auto* delimiterGroup = new QButtonGroup(this);
  // The button order carries meaning: Delimiter reads positions 1 and 2 as comma and semicolon,
  // and SetDelimiter uses the enum value as the position. Captions, enum and Delimiter must change
  // together.
  for (const char* caption : kDelimiterCaptions) {
    auto* option = new QRadioButton(caption, delimiterFrame_);
    option->setObjectName(QString("opt") + caption);
    delimiterGroup->addButton(option);
    delimiterRow->addWidget(option);
    delimiters_.push_back(option);
  }
  layout->addWidget(delimiterFrame_);
  connect(delimiterGroup, &QButtonGroup::buttonClicked, this, [this] { ShowOptionState(); });
  decimalNotice_ = new QLabel(kDecimalSeparatorNotice, this);
  decimalNotice_->setObjectName("lblDecimalNotice");
  decimalNotice_->setWordWrap(true);
  layout->addWidget(decimalNotice_);

  formatFrame_ = new QGroupBox(QString::fromStdString(texts.formatFrame), this);
  formatFrame_->setObjectName("fraFormat");
  auto* formatColumn = new QVBoxLayout(formatFrame_);
  formatGroup_ = new QButtonGroup(this);
  for (size_t i = 0; i < texts.formats.size(); ++i) {
    auto* option = new QRadioButton(QString::fromStdString(texts.formats[i]), formatFrame_);
    option->setObjectName(QString("optFormat%1").arg(i + 1));
    // The button id is the position in texts.formats, so checkedId gives the format index directly
    // and FormatChosen passes on the same number.
    formatGroup_->addButton(option, static_cast<int>(i));
    formatColumn->addWidget(option);
    formats_.push_back(option);
  }
  layout->addWidget(formatFrame_);
  connect(formatGroup_, &QButtonGroup::idClicked, this, &ExportFrameWidget::FormatChosen);

  auto* layoutFrame = new QGroupBox(kLayoutFrame, this);
  layoutFrame->setObjectName("fraLayout");
  auto* layoutRow = new QHBoxLayout(layoutFrame);
  auto* layoutGroup = new QButtonGroup(this);
  for (const char* caption : kLayoutCaptions) {
    auto* option = new QRadioButton(caption, layoutFrame);
    option->setObjectName(QString("optLayout%1").arg(layouts_.size() + 1));
    layoutGroup->addButton(option);
    layoutRow->addWidget(option);
    layouts_.push_back(option);
  }
  layout->addWidget(layoutFrame);
  connect(layoutGroup, &QButtonGroup::buttonClicked, this, [this] { ShowOptionState(); });

  extra_ = new QVBoxLayout();
  layout->addLayout(extra_);

  auto* buttons = new QHBoxLayout();
  export_ = new QPushButton("Export", this);
  export_->setObjectName("cmdExport");
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("cmdCancel");
  buttons->addWidget(export_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  layout->addStretch(1);
  connect(export_, &QPushButton::clicked, this, &ExportFrameWidget::ExportClicked);
  connect(cancel_, &QPushButton::clicked, this, &ExportFrameWidget::CancelClicked);

  SetDelimiter(ExportDelimiter::Tab);
  SetFormatIndex(0);
  SetLayout(ExportLayout::Sheet);
}

void ExportFrameWidget::ResetRange() {
  from_->setText("1");
  to_->setText(QString::fromStdString(Dec(count_)));
}

// Suppose the count grows from 50 to 80: with "All" ticked To becomes 80, but with "All" cleared
// and no reset a typed 10 to 20 stays. The new count is stored either way, so the next export
// checks the typed range against 80.
void ExportFrameWidget::CountChanged(std::int64_t count, bool reset) {
  count_ = count;
  if (reset || all_->isChecked()) ResetRange();
}

void ExportFrameWidget::SetAll(bool ticked) {
  all_->setChecked(ticked);
  if (ticked) ResetRange();
  from_->setEnabled(!ticked);
  to_->setEnabled(!ticked);
}

// Tab is the answer both when its button is checked and when no button is.
ExportDelimiter ExportFrameWidget::Delimiter() const {
  if (delimiters_[1]->isChecked()) return ExportDelimiter::Comma;
  if (delimiters_[2]->isChecked()) return ExportDelimiter::Semicolon;
  return ExportDelimiter::Tab;
}

void ExportFrameWidget::SetDelimiter(ExportDelimiter d) {
  delimiters_[static_cast<size_t>(d)]->setChecked(true);
  ShowOptionState();
}

ExportLayout ExportFrameWidget::Layout() const {
  return layouts_[1]->isChecked() ? ExportLayout::Analysis : ExportLayout::Sheet;
}

void ExportFrameWidget::SetLayout(ExportLayout layout) {
  layouts_[static_cast<size_t>(layout)]->setChecked(true);
  ShowOptionState();
}

ExportWriterSettings ExportFrameWidget::WriterSettings() const {
  ExportWriterSettings settings;
  settings.delimiter = Delimiter();
  settings.userDecimalSeparator = UserDecimalSeparator();
  settings.layout = Layout();
  return settings;
}

void ExportFrameWidget::ShowOptionState() {
  if (layouts_.empty() || decimalNotice_ == nullptr) return;  // still being built
  // The analysis table is always comma-separated with full stops.
  delimiterFrame_->setEnabled(Layout() == ExportLayout::Sheet);
  decimalNotice_->setVisible(WriterSettings().DecimalSeparatorIsDelimiter());
}

// checkedId is -1 while no format is checked; that is read as the first format.
int ExportFrameWidget::FormatIndex() const {
  const int id = formatGroup_->checkedId();
  return id < 0 ? 0 : id;
}

// An index outside the list is ignored and the present choice stays.
void ExportFrameWidget::SetFormatIndex(int index) {
  if (index >= 0 && index < static_cast<int>(formats_.size())) {
    formats_[static_cast<size_t>(index)]->setChecked(true);
  }
}

char ExportFrameWidget::UserDecimalSeparator() {
  return DecimalSeparatorOf(QLocale().decimalPoint().toStdString());
}

// Measures the window title, so the title has to be set before this is called.
void ExportFrameWidget::FitToCaption(QWidget* dialog) {
  // Room for the caption and the title bar's buttons.
  dialog->setMinimumWidth(dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + 160);
}

void ExportFrameWidget::SetExportEnabled(bool enabled) { export_->setEnabled(enabled); }

// Returns the result of the steps, or false after a message when one of them throws. bad_alloc
// derives from std::exception, so its handler has to stand first or the general one would take it.
bool ExportFrameWidget::RunExport(const ContentFn& content) {
  // No fault of an export may end the workstation.
  try {
    return RunExportSteps(content);
  } catch (const std::bad_alloc&) {
    dialogs_.Message("Out of memory; Error number " + std::to_string(kErrorOutOfMemory),
                     MessageButtons::Ok);
  } catch (const std::exception& e) {
    dialogs_.Message(std::string("Internal error (") + e.what() + "); Error number " +
                         std::to_string(kErrorInternal),
                     MessageButtons::Ok);
  }
  return false;
}

// Turns the lander times into entry numbers and writes them to From and To, where the normal range
// check picks them up. Blank or absent time boxes leave From and To alone and count as success.
// While a time box holds text it overrules a range typed in From and To, at every export.
bool ExportFrameWidget::EntriesFromTimes() {
  if (!timeFrom_ ||
      (timeFrom_->text().trimmed().isEmpty() && timeTo_->text().trimmed().isEmpty())) {
    return true;
  }
  // An empty box keeps its default, so with only "to" filled the search runs from 0 up to that
  // time, and with only "from" filled it has no upper end.
  std::int64_t bounds[2] = {0, std::numeric_limits<std::int64_t>::max()};
  QLineEdit* boxes[2] = {timeFrom_, timeTo_};
  for (int i = 0; i < 2; ++i) {
    const std::string text = boxes[i]->text().trimmed().toStdString();
    if (text.empty()) continue;
    const std::optional<std::int64_t> t = ParseLanderTime(text);
    if (!t) {
      dialogs_.Message(
          "\"" + text + "\" is not a lander time: write seconds, hh:mm:ss or d hh:mm:ss",
          MessageButtons::Ok);
      return false;
    }
    bounds[i] = *t;
  }
  // Only two kinds have time boxes, so anything but housekeeping here is the auxiliary export,
  // whose entries are those of the science list.
  const EntryList& list = kind_ == ExportKind::Housekeeping ? session_.Store().HousekeepingList
                                                            : session_.Store().ScienceList;
  const std::optional<EntrySpan> span = EntriesInTimeRange(list, bounds[0], bounds[1]);
  if (!span) {
    dialogs_.Message("No entry has a lander time in the range asked for", MessageButtons::Ok);
    return false;
  }
  // "All" has to be cleared: left ticked, the fields would stay locked and the next count change
  // would overwrite the entries found with 1 to Count.
  all_->setChecked(false);
  SetAll(false);
  from_->setText(QString::number(span->first));
  to_->setText(QString::number(span->last));
  return true;
}

// The checks that need no file come first, so the save dialog appears only for an export that can
// start. False covers refusals, a cancelled dialog and write errors alike; the user has been told
// of the errors by then.
bool ExportFrameWidget::RunExportSteps(const ContentFn& content) {
  if (count_ < 1) {
    // Nothing to choose from: say what the file lacks.
    dialogs_.Message(NothingToExportMessage(session_, kind_), MessageButtons::Ok);
    ResetRange();
    return false;
  }
  // Must come before the range check, since it may replace the texts that check reads.
  if (!EntriesFromTimes()) return false;
  const std::optional<ExportRange> range =
      CheckExportRange(from_->text().toStdString(), to_->text().toStdString(), count_);
  if (!range) {
    dialogs_.Message(rangeMessage_, MessageButtons::Ok);
    ResetRange();
    return false;
  }
  // The housekeeping export writes the store's sensor bytes; the others
  // read packets from the file, which must still be the one read.
  if (kind_ != ExportKind::Housekeeping && !session_.FileReadable()) {
    dialogs_.Message(LoadedFileNotice(session_), MessageButtons::Ok);
    return false;
  }
  // The question is optional; with no function set the export goes straight on to the save dialog.
  if (beforeSave_ && !beforeSave_()) return false;
  const std::optional<std::string> path = dialogs_.SaveFile();
  if (!path) return false;  // cancelled: nothing happens

  // Create is given the session's telemetry files as protected, so that choosing one of them as
  // the target ends in an error message and not in an overwritten recording.
  ExportFile out;
  if (std::optional<ExportError> e =
          out.Create(*path, ProtectedFilesOf(TelemetryFilesOf(session_)))) {
    dialogs_.Message(e->MessageText(), MessageButtons::Ok);
    return false;
  }

  // Long exports show their progress and can be cancelled.
  QProgressDialog progressDialog("Exporting...", "Cancel", 0, 1000, this);
  progressDialog.setWindowModality(Qt::WindowModal);
  progressDialog.setMinimumDuration(500);
  progressDialog.setAutoClose(false);
  // Without this the bar would reset itself on reaching 1000, while the writer may still be at
  // work.
  progressDialog.setAutoReset(false);
  // A fraction of 0.25 sets the bar to 250. Events are processed here because the export runs on
  // the interface thread: otherwise the bar would not repaint and a click on "Cancel" would not
  // arrive. The result false tells the writer to stop.
  const ProgressFn progress = [&progressDialog](double fraction) {
    progressDialog.setValue(static_cast<int>(fraction * 1000));
    QCoreApplication::processEvents();
    return !progressDialog.wasCanceled();
  };

  const std::optional<ExportError> e =
      WriteExport(out, [&] { return content(*range, out, progress); });
  progressDialog.reset();
  if (e) {
    // A cancelled export also arrives as an error, but the user asked for it and gets no message.
    if (!e->cancelled) dialogs_.Message(e->MessageText(), MessageButtons::Ok);
    return false;
  }
  host_.ShowStatusNote(ExportSummaryLine(*path, out.DataRows(), out.BytesWritten()));
  // A file without data rows has still been written, so this is a note and the result stays true.
  // The message text is made to start a sentence by raising its first letter, and an empty one is
  // left alone.
  if (out.DataRows() == 0) {
    std::string note = NoDataRowsMessage(session_, kind_);
    if (!note.empty())
      note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
    dialogs_.Message(note + " (" + *path + ")", MessageButtons::Ok);
  }
  // Judged on the finished file's own line and column counts, so it can follow the note about
  // missing rows.
  if (const std::string notice = SpreadsheetLimitNotice(out.Lines(), out.Columns());
      !notice.empty()) {
    dialogs_.Message(notice, MessageButtons::Ok);
  }
  return true;
}

}  // namespace taviron
