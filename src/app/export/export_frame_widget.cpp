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
#include <QSettings>
#include <QVBoxLayout>

#include <cctype>
#include <exception>
#include <iterator>
#include <map>
#include <new>

#include "core/display/number_format.h"
#include "core/display/user_dialogs.h"
#include "core/export/export_target.h"
#include "core/export/export_time_range.h"
#include "core/shell/session.h"

namespace taviron {

ExportFrameWidget::ExportFrameWidget(const ExportKindDescriptor& kind, EgseContext& context,
                                     QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      session_(context.session),
      dialogs_(context.dialogs),
      host_(context.host) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  rangeFrame_ = new QGroupBox(kind_.rangeFrame, this);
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
  if (kind_.timeList) {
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
  connect(all_, &QCheckBox::clicked, this, [this](bool ticked) { SetAll(ticked); });

  delimiterFrame_ = new QGroupBox("Deliminator", this);
  delimiterFrame_->setObjectName("fraDeliminator");
  auto* delimiterRow = new QHBoxLayout(delimiterFrame_);
  auto* delimiterGroup = new QButtonGroup(this);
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

  formatFrame_ = new QGroupBox(kind_.formatFrame, this);
  formatFrame_->setObjectName("fraFormat");
  auto* formatColumn = new QVBoxLayout(formatFrame_);
  formatGroup_ = new QButtonGroup(this);
  for (size_t i = 0; i < kind_.formats.size(); ++i) {
    auto* option = new QRadioButton(kind_.formats[i], formatFrame_);
    option->setObjectName(QString("optFormat%1").arg(i + 1));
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
  for (size_t i = 0; i < std::size(kLayoutCaptions); ++i) {
    auto* option = new QRadioButton(kLayoutCaptions[i], layoutFrame);
    option->setObjectName(QString("optLayout%1").arg(layouts_.size() + 1));
    // Only the layouts the kind writes can be chosen.
    option->setEnabled(kind_.WritesLayout(static_cast<ExportLayout>(i)));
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
  ReadItems();
}

void ExportFrameWidget::ReadItems() { items_ = kind_.items(session_); }

void ExportFrameWidget::ResetRange() {
  from_->setText("1");
  to_->setText(QString::fromStdString(Dec(items_.count)));
}

void ExportFrameWidget::ItemsChanged(bool reset) {
  ReadItems();
  if (reset || all_->isChecked()) ResetRange();
}

ExportDialogSettings ExportFrameWidget::Settings() const {
  ExportDialogSettings s;
  s.delimiter = Delimiter();
  s.format = FormatIndex();
  s.layout = Layout();
  s.all = all_->isChecked();
  if (timeFrom_) {
    s.timeFrom = timeFrom_->text().toStdString();
    s.timeTo = timeTo_->text().toStdString();
  }
  return s;
}

void ExportFrameWidget::ApplySettings(const ExportDialogSettings& settings) {
  SetDelimiter(settings.delimiter);
  SetFormatIndex(settings.format);
  if (kind_.WritesLayout(settings.layout)) SetLayout(settings.layout);
  ResetRange();
  SetAll(settings.all);
  if (timeFrom_) {
    timeFrom_->setText(QString::fromStdString(settings.timeFrom));
    timeTo_->setText(QString::fromStdString(settings.timeTo));
  }
}

namespace {

// The QSettings group of a kind's dialog.
QString SettingsGroup(const ExportKindDescriptor& kind) {
  return QString("exportDialogs/") + kind.cliWord;
}

}  // namespace

ExportDialogSettings ExportFrameWidget::Remembered() const {
  QSettings settings;
  settings.beginGroup(SettingsGroup(kind_));
  std::map<std::string, std::string> values;
  for (const QString& key : settings.childKeys()) {
    values[key.toStdString()] = settings.value(key).toString().toStdString();
  }
  return ExportDialogSettings::FromValues(kind_, values);
}

void ExportFrameWidget::Remember(const ExportDialogSettings& remembered) const {
  QSettings settings;
  settings.beginGroup(SettingsGroup(kind_));
  for (const auto& [key, value] : remembered.ToValues(kind_)) {
    settings.setValue(QString::fromStdString(key), QString::fromStdString(value));
  }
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

bool ExportFrameWidget::RunExport(ExportJob job) {
  // No fault of an export may end the workstation.
  try {
    return RunExportSteps(job);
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

bool ExportFrameWidget::EntriesFromTimes() {
  if (!timeFrom_ ||
      (timeFrom_->text().trimmed().isEmpty() && timeTo_->text().trimmed().isEmpty())) {
    return true;
  }
  const ExportTimeRange times = EntriesForLanderTimes(
      *kind_.timeList(session_), timeFrom_->text().toStdString(), timeTo_->text().toStdString());
  if (!times.range) {
    dialogs_.Message(times.message, MessageButtons::Ok);
    return false;
  }
  SetAll(false);
  from_->setText(QString::number(times.range->from));
  to_->setText(QString::number(times.range->to));
  return true;
}

bool ExportFrameWidget::RunExportSteps(ExportJob& job) {
  if (items_.count < 1) {
    // Nothing to choose from: say what the file lacks.
    dialogs_.Message(kind_.nothingToExport(session_), MessageButtons::Ok);
    ResetRange();
    return false;
  }
  if (!EntriesFromTimes()) return false;
  const std::optional<ExportRange> range =
      CheckExportRange(from_->text().toStdString(), to_->text().toStdString(), items_.count);
  if (!range) {
    dialogs_.Message(kind_.rangeMessage, MessageButtons::Ok);
    ResetRange();
    return false;
  }
  // An export that reads packets from the file needs it to be still the
  // one read; the others write from the store.
  if (kind_.readsFile && !session_.FileReadable()) {
    dialogs_.Message(LoadedFileNotice(session_), MessageButtons::Ok);
    return false;
  }
  if (beforeSave_ && !beforeSave_()) return false;
  const std::optional<std::string> path = dialogs_.SaveFile();
  if (!path) return false;  // cancelled: nothing happens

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
  progressDialog.setAutoReset(false);
  const ProgressFn progress = [&progressDialog](double fraction) {
    progressDialog.setValue(static_cast<int>(fraction * 1000));
    QCoreApplication::processEvents();
    return !progressDialog.wasCanceled();
  };

  job.range = *range;
  job.text = WriterSettings().TextOptions();
  job.format = FormatIndex();
  job.sourceName = session_.DataFileName();
  const std::optional<ExportError> e =
      WriteExport(out, [&] { return kind_.write(session_, items_, job, out, progress); });
  progressDialog.reset();
  if (e) {
    if (!e->cancelled) dialogs_.Message(e->MessageText(), MessageButtons::Ok);
    return false;
  }
  host_.ShowStatusNote(ExportSummaryLine(*path, out.DataRows(), out.BytesWritten()));
  if (out.DataRows() == 0) {
    std::string note = kind_.noDataRows(session_);
    if (!note.empty())
      note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
    dialogs_.Message(note + " (" + *path + ")", MessageButtons::Ok);
  }
  if (const std::string notice = SpreadsheetLimitNotice(out.Lines(), out.Columns());
      !notice.empty()) {
    dialogs_.Message(notice, MessageButtons::Ok);
  }
  return true;
}

}  // namespace taviron
