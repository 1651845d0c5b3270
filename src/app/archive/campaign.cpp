#include "app/archive/campaign.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <future>

#include "app/archive/archive_setting.h"
#include "core/archive/archive_url.h"
#include "core/display/user_dialogs.h"
#include "core/limits/limit_table.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

// Leaving out Qt::ItemIsEditable makes the cell read-only; Refresh adds the flag back for the note
// columns.
QTableWidgetItem* Cell(const QString& text, bool number = false) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QTableWidgetItem* Number(std::int64_t v) { return Cell(QString::number(v), true); }

// The setting is read at each opening, so a changed wait applies from the next one on.
DbWaitPolicy LockWait() {
  DbWaitPolicy wait;
  wait.lockWaitSeconds = ArchiveLockWaitSetting();
  return wait;
}

}  // namespace

Campaign::Campaign(EgseContext& context, QWidget* parent) : ViewerWindow(kId, context, parent) {
  setWindowTitle("Campaign");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Archive", this));
  url_ = new QLineEdit(QString::fromStdString(DisplayUrl(ArchiveUrlSetting())), this);
  url_->setObjectName("txtArchiveUrl");
  row->addWidget(url_, 1);
  open_ = new QPushButton("Open", this);
  open_->setObjectName("cmdOpenArchive");
  row->addWidget(open_);
  layout->addLayout(row);

  auto* filters = new QHBoxLayout;
  // The edit is passed as a reference to the member pointer, so the member is set before the
  // signal is connected. Each keystroke in any of these fields filters the table again.
  const auto field = [&](const char* label, const char* name, QLineEdit*& edit, int stretch,
                         const char* hint = "") {
    filters->addWidget(new QLabel(label, this));
    edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    filters->addWidget(edit, stretch);
    connect(edit, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  };
  field("Find", "txtFilterText", filterText_, 3, "name, test, notes");
  field("Unit", "txtFilterUnit", filterUnit_, 1);
  filters->addWidget(new QLabel("Verdict", this));
  filterVerdict_ = new QComboBox(this);
  filterVerdict_->setObjectName("cboFilterVerdict");
  filterVerdict_->addItems({"Any", "Passed", "Fail", "Not judged"});
  filters->addWidget(filterVerdict_);
  // Connected after addItems, which moves the current index from -1 to 0. Connected earlier, it
  // would run ApplyFilter before filterFrom_ and filterTo_ exist.
  connect(filterVerdict_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  field("From", "txtFilterFrom", filterFrom_, 1, "2026-12-01");
  field("To", "txtFilterTo", filterTo_, 1, "2026-12-31");
  auto* same = new QPushButton("Same test", this);
  same->setObjectName("cmdSameTest");
  filters->addWidget(same);
  auto* compare = new QPushButton("Compare", this);
  compare->setObjectName("cmdCompare");
  filters->addWidget(compare);
  layout->addLayout(filters);

  table_ = new QTableWidget(this);
  table_->setObjectName("tblRecordings");
  // The order must match the cells that Refresh fills. The five note columns stay last, and
  // kTestColumn has to be the index of "Test", which is 15 counted from 0.
  const QStringList headers{"Recording",   "Path",        "Format",       "Byte reverse",
                            "Size",        "Lander pkts", "Housekeeping", "Science",
                            "Information", "Warnings",    "Tests passed", "Tests failed",
                            "Worst limit", "Added",       "Updated",      "Test",
                            "Unit",        "Operator",    "Notes",        "Start (UTC)"};
  table_->setColumnCount(static_cast<int>(headers.size()));
  table_->setHorizontalHeaderLabels(headers);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A double click is no edit trigger, because on the columns before "Test" it loads the
  // recording.
  table_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  layout->addWidget(table_, 1);
  compare_ = new QTableWidget(this);
  compare_->setObjectName("tblCompare");
  compare_->verticalHeader()->hide();
  compare_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  compare_->hide();
  layout->addWidget(compare_, 1);
  auto* bottom = new QHBoxLayout;
  status_ = new QLabel(this);
  status_->setObjectName("lblStatus");
  status_->setWordWrap(true);
  bottom->addWidget(status_, 1);
  remove_ = new QPushButton("Remove", this);
  remove_->setObjectName("cmdRemoveRecording");
  bottom->addWidget(remove_);
  layout->addLayout(bottom);

  connect(open_, &QPushButton::clicked, this, [this] { OpenUrl(); });
  connect(url_, &QLineEdit::returnPressed, this, [this] { OpenUrl(); });
  connect(remove_, &QPushButton::clicked, this, [this] { Remove_Recording(); });
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
    if (c < kTestColumn) Load_Recording(r);
  });
  connect(table_, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { NoteEdited(item); });
  connect(same, &QPushButton::clicked, this, [this] { Show_Same_Test(); });
  // The poll every two seconds also finds changes in archives for which the listener has no
  // socket.
  watch_ = new QTimer(this);
  watch_->setInterval(2000);
  connect(watch_, &QTimer::timeout, this, [this] { RefreshIfChanged(); });
  watch_->start();
  Listen();
  connect(compare, &QPushButton::clicked, this, [this] { Compare_Recordings(); });
  // Comes last because it uses the table, the filter fields and the status label built above.
  Refresh();
}

QSize Campaign::sizeHint() const { return {900, 360}; }

void Campaign::OpenUrl() {
  const std::string text = url_->text().trimmed().toStdString();
  // The field shows the URL without a password; unchanged, it stays as set.
  if (text != DisplayUrl(ArchiveUrlSetting())) {
    // On a refused URL the field goes back to the setting in force, and the table keeps showing
    // that archive.
    if (const std::string error = SetArchiveUrlSetting(text); !error.empty()) {
      ctx_.dialogs.Message(error, MessageButtons::Ok);
      url_->setText(QString::fromStdString(DisplayUrl(ArchiveUrlSetting())));
      return;
    }
    // A listener is tied to the URL it was made with, so a new URL needs a new one.
    Listen();
  }
  Refresh();
}

void Campaign::Refresh() {
  // Filling cells emits itemChanged. Without this flag NoteEdited would take each filled note cell
  // for a user's edit and write it back to the archive.
  filling_ = true;
  // The destructor clears the flag on the early returns as well; left set, it would make
  // NoteEdited ignore the user's edits.
  struct Done {
    bool& filling;
    ~Done() { filling = false; }
  } done{filling_};
  // Table and list are emptied together before the archive is opened, so a fault leaves both
  // empty, with its message in the status label.
  table_->setRowCount(0);
  recordings_.clear();
  CampaignArchive::OpenResult opened =
      CampaignArchive::Open(ArchiveUrlSetting(), DbOpenMode::Read, LockWait());
  if (!opened.archive) {
    status_->setText(QString::fromStdString(opened.error->message));
    return;
  }
  CampaignArchive::ListResult list = opened.archive->List();
  if (list.error) {
    status_->setText(QString::fromStdString(list.error->message));
    return;
  }
  recordings_ = std::move(list.recordings);
  // Kept for RefreshIfChanged, which reads the list again only when the archive's stamp differs
  // from this one.
  stamp_ = opened.archive->ChangeStamp();
  table_->setRowCount(static_cast<int>(recordings_.size()));
  for (int r = 0; r < static_cast<int>(recordings_.size()); ++r) {
    const ArchivedRecording& a = recordings_[static_cast<size_t>(r)];
    const PacketCounts& n = a.counts;
    int c = 0;
    table_->setItem(r, c++, Number(a.id));
    table_->setItem(r, c++, Cell(QString::fromStdString(a.path)));
    table_->setItem(r, c++, Cell(QString::fromStdString(a.format)));
    table_->setItem(r, c++, Cell(a.byteReverse ? "on" : "off"));
    table_->setItem(r, c++, Number(a.size));
    table_->setItem(r, c++, Number(n.LanderPacketCount));
    table_->setItem(r, c++, Number(n.HousekeepingCount));
    table_->setItem(r, c++, Number(n.ScienceCount));
    table_->setItem(r, c++, Number(n.InformationCount));
    table_->setItem(r, c++, Number(n.WarningEventCount));
    table_->setItem(r, c++, Number(a.testsPassed));
    QTableWidgetItem* failed = Number(a.testsFailed);
    if (a.testsFailed > 0) failed->setForeground(QColor(255, 0, 0));
    table_->setItem(r, c++, failed);
    // The state's name says it; the colour goes with it.
    QTableWidgetItem* worst = Cell(QString::fromStdString(a.worstLimitState));
    // Severity 2 is shown in red and any other above 0 in amber. Severity 0, or a name that does
    // not parse, keeps the normal colour.
    if (const auto state = ParseLimitState(a.worstLimitState); state && Severity(*state) > 0) {
      worst->setForeground(Severity(*state) == 2 ? QColor(255, 0, 0) : QColor(160, 120, 0));
    }
    table_->setItem(r, c++, worst);
    table_->setItem(r, c++, Cell(QString::fromStdString(a.addedAt)));
    table_->setItem(r, c++, Cell(QString::fromStdString(a.updatedAt)));
    // The order must be that of the fields array in NoteEdited, which finds the note by its
    // column.
    for (const std::string* note :
         {&a.testName, &a.unit, &a.operatorName, &a.notes, &a.startTime}) {
      QTableWidgetItem* item = Cell(QString::fromStdString(*note));
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      table_->setItem(r, c++, item);
    }
  }
  table_->resizeColumnsToContents();
  // Emptying the table dropped the hidden marks of the old rows, so the filter is applied to the
  // new ones.
  ApplyFilter();
  status_->setText(QString("%1 recordings in %2")
                       .arg(recordings_.size())
                       .arg(QString::fromStdString(opened.archive->Name())));
}

void Campaign::Listen() {
  // Listen may be called from the old notifier's own signal.
  if (notifier_) {
    notifier_->setEnabled(false);
    notifier_->deleteLater();
  }
  notifier_ = nullptr;
  listener_ = std::make_unique<ArchiveListener>(ArchiveUrlSetting());
  if (listener_->Socket() < 0) return;
  notifier_ = new QSocketNotifier(listener_->Socket(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    const bool changed = listener_->TakeChanges();
    if (listener_->Socket() < 0) notifier_->setEnabled(false);
    if (changed) RefreshIfChanged();
  });
}

void Campaign::RefreshIfChanged() {
  // A cell being edited has its editor in the table's viewport.
  const QWidget* focus = QApplication::focusWidget();
  if (focus && table_->viewport()->isAncestorOf(focus)) return;
  // The look every few seconds never holds the window up: an archive
  // locked meanwhile (a new archive's first add) is looked at next time.
  DbWaitPolicy glance;
  glance.lockWaitSeconds = 0.25;
  CampaignArchive::OpenResult opened =
      CampaignArchive::Open(ArchiveUrlSetting(), DbOpenMode::Read, glance);
  if (!opened.archive) return;
  // The server is back after an outage: listen to it again.
  if (listener_ && listener_->Lost()) Listen();
  const std::string stamp = opened.archive->ChangeStamp();
  if (stamp.empty() || stamp == stamp_) return;
  // The selection and the scroll place stay where they were.
  const std::vector<std::int64_t> selected = SelectedIds();
  const int scroll = table_->verticalScrollBar()->value();
  Refresh();
  for (int r = 0; r < static_cast<int>(recordings_.size()); ++r) {
    const std::int64_t id = recordings_[static_cast<size_t>(r)].id;
    if (std::find(selected.begin(), selected.end(), id) != selected.end()) {
      table_->selectRow(r);
    }
  }
  table_->verticalScrollBar()->setValue(scroll);
}

// Stores one edited note cell. Refresh is queued at the end instead of called, because it deletes
// the very item whose change signal is still being handled.
void Campaign::NoteEdited(QTableWidgetItem* item) {
  if (filling_ || item->column() < kTestColumn) return;
  const size_t row = static_cast<size_t>(item->row());
  if (row >= recordings_.size()) return;
  RecordingNotes notes;
  // Only the edited field gets a value; the others stay unset. Column kTestColumn is field 0, so
  // an edit in "Notes", three columns on, sets fields[3]. An emptied cell is passed as an empty
  // string, not as unset.
  std::optional<std::string>* fields[] = {&notes.testName, &notes.unit, &notes.operatorName,
                                          &notes.notes, &notes.startTime};
  const int field = item->column() - kTestColumn;
  if (field >= static_cast<int>(std::size(fields))) return;
  *fields[field] = item->text().toStdString();
  CampaignArchive::OpenResult opened =
      CampaignArchive::Open(ArchiveUrlSetting(), DbOpenMode::Change, LockWait());
  std::optional<ArchiveError> error = opened.error;
  // The row number is turned into the archive's own id here, which relies on recordings_ and the
  // table having the same order.
  if (opened.archive) error = opened.archive->Annotate(recordings_[row].id, notes);
  if (error) ctx_.dialogs.Message(error->message, MessageButtons::Ok);
  // Shown as stored (a start time in UTC), or as it was after a fault.
  QMetaObject::invokeMethod(
      this, [this] { Refresh(); }, Qt::QueuedConnection);
}

void Campaign::ApplyFilter() {
  RecordingFilter filter;
  filter.text = filterText_->text().toStdString();
  filter.unit = filterUnit_->text().toStdString();
  // Index 0, "Any", leaves the verdict unset. For the others the item's text is itself the filter
  // value, so rewording an entry changes what MatchesFilter compares.
  if (filterVerdict_->currentIndex() > 0)
    filter.verdict = filterVerdict_->currentText().toStdString();
  filter.fromDay = filterFrom_->text().trimmed().toStdString();
  filter.toDay = filterTo_->text().trimmed().toStdString();
  int shown = 0;
  for (int r = 0; r < static_cast<int>(recordings_.size()); ++r) {
    const bool match = MatchesFilter(recordings_[static_cast<size_t>(r)], filter);
    // The row is only hidden, so its number still fits recordings_.
    table_->setRowHidden(r, !match);
    shown += match;
  }
  if (shown < static_cast<int>(recordings_.size())) {
    status_->setText(QString("%1 of %2 recordings shown").arg(shown).arg(recordings_.size()));
  }
}

// Gives the ids of the selected rows that are visible, in table order; a row selected earlier and
// since filtered out does not count. Looking at column 0 is enough because whole rows are
// selected.
std::vector<std::int64_t> Campaign::SelectedIds() const {
  std::vector<std::int64_t> ids;
  for (int r = 0; r < static_cast<int>(recordings_.size()); ++r) {
    if (!table_->isRowHidden(r) && table_->item(r, 0) && table_->item(r, 0)->isSelected()) {
      ids.push_back(recordings_[static_cast<size_t>(r)].id);
    }
  }
  return ids;
}

void Campaign::Show_Same_Test() {
  const std::vector<std::int64_t> selected = SelectedIds();
  if (selected.size() != 1) {
    ctx_.dialogs.Message("Please select one recording", MessageButtons::Ok);
    return;
  }
  // The search always finds an entry, since SelectedIds takes its ids from recordings_ itself.
  const auto self = std::find_if(recordings_.begin(), recordings_.end(),
                                 [&](const ArchivedRecording& a) { return a.id == selected[0]; });
  if (self->testName.empty()) {
    ctx_.dialogs.Message(
        "Recording " + std::to_string(self->id) + " has no test name: type one in its Test column",
        MessageButtons::Ok);
    return;
  }
  std::vector<std::int64_t> runs = RunsOfSameTest(recordings_, selected[0]);
  // The chosen recording is added to its runs so that it stays visible and is counted in the
  // status line.
  runs.push_back(selected[0]);
  for (int r = 0; r < static_cast<int>(recordings_.size()); ++r) {
    const std::int64_t id = recordings_[static_cast<size_t>(r)].id;
    // This replaces the hidden marks the filter set. It lasts until ApplyFilter next runs, through
    // a changed filter field or a refresh.
    table_->setRowHidden(r, std::find(runs.begin(), runs.end(), id) == runs.end());
  }
  status_->setText(QString("%1 runs of the test %2 (clear the filter row to see all)")
                       .arg(runs.size())
                       .arg(QString::fromStdString(self->testName)));
}

void Campaign::Compare_Recordings() {
  const std::vector<std::int64_t> ids = SelectedIds();
  if (ids.size() < 2) {
    ctx_.dialogs.Message("Please select two or more recordings to compare", MessageButtons::Ok);
    return;
  }
  CampaignArchive::OpenResult opened =
      CampaignArchive::Open(ArchiveUrlSetting(), DbOpenMode::Read, LockWait());
  if (!opened.archive) {
    ctx_.dialogs.Message(opened.error->message, MessageButtons::Ok);
    return;
  }
  const CampaignArchive::ComparisonResult result = opened.archive->CompareShortTests(ids);
  if (result.error) {
    ctx_.dialogs.Message(result.error->message, MessageButtons::Ok);
    return;
  }
  // Per recording one column: the value (or a test's failures) and the
  // verdict; a line whose verdicts differ is marked stronger than one whose
  // values do.
  QStringList headers{"Mode", "Test", "Item", "Differs"};
  for (std::int64_t id : ids) headers << QString("Recording %1").arg(id);
  compare_->clear();
  compare_->setColumnCount(static_cast<int>(headers.size()));
  compare_->setHorizontalHeaderLabels(headers);
  const std::vector<ComparisonLine> lines = ComparisonLines(result.comparison);
  compare_->setRowCount(static_cast<int>(lines.size()));
  for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
    const ComparisonLine& line = lines[static_cast<size_t>(r)];
    const bool test = line.item.empty();
    compare_->setItem(r, 0, Cell(QString::fromStdString(line.mode)));
    compare_->setItem(r, 1, Number(line.test));
    compare_->setItem(
        r, 2, Cell(test ? QString() : QString::fromStdString("  " + line.page + ": " + line.item)));
    compare_->setItem(r, 3, Cell(QString::fromStdString(line.differs)));
    const QColor mark = line.differs == "verdict" ? QColor(255, 210, 170)
                        : line.differs.empty()    ? QColor()
                                                  : QColor(255, 244, 214);
    for (size_t i = 0; i < ids.size(); ++i) {
      const QString value = QString::fromStdString(line.values[i]).replace('\t', "  ");
      const QString verdict = QString::fromStdString(line.verdicts[i]);
      QString text = verdict.isEmpty() ? "-" : verdict;
      if (!value.isEmpty()) text = test ? text + ": " + value : value + "  " + text;
      QTableWidgetItem* cell = Cell(text);
      cell->setToolTip(text);
      if (verdict == "Fail" || verdict.startsWith("missing")) {
        cell->setForeground(QColor(255, 0, 0));
      }
      if (mark.isValid()) cell->setBackground(mark);
      if (test) {
        QFont bold = cell->font();
        bold.setBold(true);
        cell->setFont(bold);
      }
      compare_->setItem(r, 4 + static_cast<int>(i), cell);
    }
  }
  compare_->resizeColumnsToContents();
  // The recordings side by side: a long list of failures is cut (its cell
  // tells all of it when pointed at).
  for (int c = 4; c < compare_->columnCount(); ++c) {
    compare_->setColumnWidth(
        c, std::min(compare_->columnWidth(c), 24 * fontMetrics().averageCharWidth()));
  }
  compare_->show();
}

void Campaign::Load_Recording(int row) {
  if (row < 0 || row >= static_cast<int>(recordings_.size())) return;
  // A copy: the table may be read again while the file is checked.
  const ArchivedRecording a = recordings_[static_cast<size_t>(row)];
  // A format name that does not parse ends the call before any file is read.
  const auto format = ParseFormat(a.format);
  if (!format) return;
  // The file at the path may have been replaced since it was archived.
  // The check reads the file on a worker thread, so that the polls go on.
  QProgressDialog progress(QString::fromStdString("Checking " + a.path + " against the archive"),
                           "Cancel", 0, 0, this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  // Atomic because this thread sets it while the worker reads it. Like the copy of the recording,
  // it is declared before the future and captured by reference, so it outlives the worker.
  std::atomic<bool> cancel{false};
  std::future<std::optional<std::string>> check = std::async(
      std::launch::async, [&] { return CheckArchivedFile(a, [&](double) { return !cancel; }); });
  // Events are handled between waits of 15 ms, which keeps the window alive and lets Cancel
  // through. Cancelling only makes the progress callback return false; the loop still waits for
  // the worker to finish.
  while (check.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) {
    QCoreApplication::processEvents();
    if (progress.wasCanceled()) cancel = true;
  }
  const std::optional<std::string> changed = check.get();
  progress.close();
  // No value means that the check did not finish, as after Cancel, and nothing is said. An empty
  // text means the file matches the archive, any other text says what differs.
  if (!changed) return;
  if (!changed->empty()) {
    ctx_.dialogs.Message(*changed + ".\nIt is not loaded: it is not what the archive holds.",
                         MessageButtons::Ok);
    return;
  }
  // The recording is loaded with the byte order it was archived with, not with the one now set in
  // the session.
  ctx_.host.LoadRecording(a.path, *format, a.byteReverse);
}

void Campaign::Remove_Recording() {
  const QList<QTableWidgetItem*> selected = table_->selectedItems();
  if (selected.isEmpty()) {
    ctx_.dialogs.Message("Please select the recording to remove", MessageButtons::Ok);
    return;
  }
  // The recording is copied and the URL read once before the question. The list or the setting may
  // change while it is open, and the removal must hit exactly what the question named.
  const ArchivedRecording a = recordings_.at(static_cast<size_t>(selected.front()->row()));
  const std::string url = ArchiveUrlSetting();
  if (ctx_.dialogs.Message("Remove recording " + std::to_string(a.id) + " (" + a.path +
                               ") and everything archived of it from the archive " +
                               DisplayUrl(url) + "?",
                           MessageButtons::YesNo) != MessageAnswer::Yes) {
    return;
  }
  CampaignArchive::OpenResult opened = CampaignArchive::Open(url, DbOpenMode::Change, LockWait());
  std::optional<ArchiveError> error = opened.error;
  if (opened.archive) error = opened.archive->Remove(a.id);
  if (error) ctx_.dialogs.Message(error->message, MessageButtons::Ok);
  // Runs after a failed removal too, so the table shows what the archive really holds.
  Refresh();
}

}  // namespace taviron
