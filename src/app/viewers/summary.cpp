#include "app/viewers/summary.h"

#include <algorithm>
#include <limits>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/display/fonts.h"
#include "app/display/twips.h"
#include "app/information/information_form.h"
#include "app/spectra/spectra_form.h"
#include "app/viewers/auxiliary_form.h"
#include "app/viewers/housekeeping_form.h"
#include "app/viewers/summary_list_model.h"
#include "app/viewers/summary_list_view.h"
#include "core/shell/session.h"
#include "core/viewers/summary_figures.h"
#include "core/viewers/summary_rows.h"
#include "core/viewers/time_navigation.h"

namespace taviron {

namespace {

constexpr const char* kTabSetting = "Summary/tab";

// A column caption over a list, placed over the characters [first, end) of
// the rows; numbers are right-aligned under their caption.
struct ColumnCaption {
  const char* text;
  int first;
  // One past the last character: a column from 39 to 48 covers characters 39 to 47, and a
  // right-aligned caption ends at the left edge of character 48.
  int end;
  bool right;
};

std::vector<ColumnCaption> SecondsCaptionsOf(ListId list) {
  switch (list) {
    case ListId::Housekeeping:
      return {{"Type", 8, 18, false},
              {"Sequence      Count", 18, 28, true},
              {"Lander Time (s)", 28, 39, true},
              {"Lander pkt", 39, 48, true}};
    case ListId::Science:
      return {{"Type", 8, 26, false},
              {"Sequence      Count", 26, 35, true},
              {"Lander Time (s)", 35, 46, true},
              {"Lander pkt", 46, 55, true}};
    case ListId::Information:
      break;
  }
  return {{"Type", 8, 33, false},
          {"Sequence      Count", 33, 41, true},
          {"Lander Time (s)", 41, 50, true},
          {"Lander pkt", 50, 59, true}};
}

// With lander times as d hh:mm:ss the time column is wider and the
// columns after it move right.
std::vector<ColumnCaption> CaptionsOf(ListId list, LanderTimeFormat format) {
  std::vector<ColumnCaption> captions = SecondsCaptionsOf(list);
  if (format == LanderTimeFormat::Seconds) return captions;
  const int extra = SummaryTimeColumnExtra(format);
  captions[2].text = "Lander Time (d hh:mm:ss)";
  captions[2].end += extra;
  captions[3].first += extra;
  captions[3].end += extra;
  return captions;
}

// Widest row of each list, in characters.
int RowWidth(ListId list, LanderTimeFormat format) {
  const int extra = SummaryTimeColumnExtra(format);
  switch (list) {
    case ListId::Housekeeping:
      return 48 + extra;
    case ListId::Science:
      return 69 + extra;  // with "   Start   End"
    case ListId::Information:
      break;
  }
  return 59 + extra;
}

// A QLabel otherwise guesses whether its text is rich text; plain format shows characters such as
// < as they are.
QLabel* PlainLabel(const QString& text, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Object names of a tab's controls end in the tab's name.
const char* TabName(ListId list) {
  switch (list) {
    case ListId::Housekeeping:
      return "Housekeeping";
    case ListId::Science:
      return "Science";
    case ListId::Information:
      break;
  }
  return "Information";
}

// The normal colour comes from the application's palette, because the label's own palette may
// still hold the red of an earlier fault.
void SetFaultColour(QLabel* label, bool fault) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText,
             fault ? QColor(255, 0, 0) : QApplication::palette().color(QPalette::WindowText));
  label->setPalette(p);
}

// Typing pauses this long before the filter is applied (Enter applies it at
// once).
constexpr int kFilterDelayMs = 350;

}  // namespace

Summary::Summary(EgseContext& context, QWidget* parent) : ViewerWindow(kId, context, parent) {
  setWindowTitle("Summary");

  auto* layout = new QVBoxLayout(this);
  fileLabel_ = PlainLabel("", this);
  fileLabel_->setObjectName("DataFileName");
  fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(fileLabel_);

  auto* counts = new QGridLayout();
  counts->setHorizontalSpacing(6);
  const std::pair<const char*, const char*> top[] = {
      {"Lander packets ", "LanderPackets"},        {"Housekeeping packets", "HousekeepingPackets"},
      {"Science packets", "SciencePackets"},       {"Information packets", "InformationPackets"},
      {"Total Taviron packets  ", "TotalPackets"},
  };
  // Three captions to a row, each followed by "=" and its value.
  int index = 0;
  for (const auto& [caption, name] : top) {
    const int row = index / 3;
    const int column = (index % 3) * 4;
    counts->addWidget(PlainLabel(caption, this), row, column);
    counts->addWidget(PlainLabel("=", this), row, column + 1);
    QLabel* value = AddValue(name);
    value->setMinimumWidth(fontMetrics().horizontalAdvance("00000000"));
    counts->addWidget(value, row, column + 2);
    counts->setColumnMinimumWidth(column + 3, fontMetrics().horizontalAdvance("0000"));
    ++index;
  }
  counts->setColumnStretch(12, 1);
  layout->addLayout(counts);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("SSTab1");
  tabs_->addTab(BuildTab(ListId::Housekeeping), "Housekeeping");
  tabs_->addTab(BuildTab(ListId::Science), "Science");
  tabs_->addTab(BuildTab(ListId::Information), "Information");
  layout->addWidget(tabs_, 1);
  // The list last shown comes back when the window is opened again.
  tabs_->setCurrentIndex(std::clamp(QSettings().value(kTabSetting, 0).toInt(), 0, 2));
  connect(tabs_, &QTabWidget::currentChanged, this,
          [](int index) { QSettings().setValue(kTabSetting, index); });

  copyAction_ = AddWindowAction("&Copy", QKeySequence::Copy, "actCopy");
  connect(copyAction_, &QAction::triggered, this, [this] { CopySelection(); });
  setContextMenuPolicy(Qt::ActionsContextMenu);  // a right-click offers the copy
  AddHoldAction([this] {
    if (ctx_.host.RealTimeTimerEnabled()) ShowNewestRows();
  });

  // Opening.
  fileLabel_->setText(QString::fromStdString(ctx_.session.DataFileName()));
  Enter_Label_Information();
  if (ctx_.session.Counts().LanderPacketCount > 0) Enter_ListBox_Information();
}

void Summary::LayOutList(ListId list) {
  SummaryListView* view = views_[Index(list)];
  const QFontMetrics fm(view->font());
  const int cw = fm.horizontalAdvance(QLatin1Char('0'));
  const int textLeft =
      view->frameWidth() + view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
  const LanderTimeFormat format = ctx_.session.TimeFormat();
  view->SetContentWidth(RowWidth(list, format) * cw + 2 * textLeft);
  view->setMinimumWidth(RowWidth(list, format) * cw + 2 * textLeft +
                        view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
  view->setMinimumHeight(fm.lineSpacing() * 16);
  QWidget* captions = captions_[Index(list)];
  captions->setFixedHeight(fm.lineSpacing() * 2 + 2);
  const std::vector<ColumnCaption> specs = CaptionsOf(list, format);
  const QList<QLabel*> labels = captions->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  for (int i = 0; i < labels.size() && i < static_cast<int>(specs.size()); ++i) {
    const ColumnCaption& c = specs[static_cast<size_t>(i)];
    labels[i]->setText(c.text);
    // A caption is wrapped to its column less one character, so that the
    // captions of neighbouring columns do not touch, unless it then needs
    // more than its two lines; a caption wider than its column may reach
    // left over the column before it, but a word is never cut.
    int widestWord = 0;
    for (const QString& word : QString(c.text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      widestWord = std::max(widestWord, fm.horizontalAdvance(word));
    }
    const auto lines = [&](int w) {
      return fm.boundingRect(QRect(0, 0, w, 1 << 16), Qt::TextWordWrap, c.text).height() /
             std::max(1, fm.lineSpacing());
    };
    int width = std::max((c.end - c.first - 1) * cw, widestWord);
    if (lines(width) > 2) width = std::max((c.end - c.first) * cw, widestWord);
    const int left = c.right ? textLeft + c.end * cw - width : textLeft + c.first * cw;
    labels[i]->setGeometry(left, 0, width, fm.lineSpacing() * 2 + 2);
  }
}

void Summary::ScaleChanged() {
  for (ListId list : {ListId::Housekeeping, ListId::Science, ListId::Information}) {
    LayOutList(list);
  }
}

// The object name is the key under which Value finds the label again; nothing else keeps a pointer
// to it.
QLabel* Summary::AddValue(const char* name) {
  QLabel* value = PlainLabel("", this);
  value->setObjectName(name);
  return value;
}

// The search goes through all descendants, so it also reaches labels that a layout has moved into
// a tab page. An unknown name gives null.
QLabel* Summary::Value(const char* name) const { return findChild<QLabel*>(name); }

QWidget* Summary::BuildTab(ListId list) {
  auto* page = new QWidget();
  auto* pageLayout = new QVBoxLayout(page);
  auto* row = new QHBoxLayout();
  const QFont fixed = FixedPitchFont();

  auto* model = new SummaryListModel(ctx_.session.Store(), list, this);
  auto* view = new SummaryListView(page);
  static const char* const kNames[] = {"lstHousekeeping", "lstScience", "lstInformation"};
  view->setObjectName(kNames[Index(list)]);
  SetScaledFont(view, fixed);
  view->setModel(model);
  connect(view, &QAbstractItemView::doubleClicked, this,
          [this, list](const QModelIndex& index) { Activate_Row(list, index.row()); });
  connect(view, &SummaryListView::RowEntered, this,
          [this, list](const QModelIndex& index) { Activate_Row(list, index.row()); });
  views_[Index(list)] = view;
  models_[Index(list)] = model;
  // Another current row (a click, the keys, Follow): the go-to boxes no
  // longer name it.
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this, list](const QModelIndex& current) {
            if (!current.isValid()) return;  // a relisting; the row comes back
            const std::int64_t k = models_[Index(list)]->EntryAt(current.row());
            TabControls& c = tabUi_[Index(list)];
            c.entryBox.Shown(k);
            c.timeBox.Shown(k);
          });

  // Column captions, two lines high, over the columns they name.
  auto* captions = new QWidget(page);
  captions_[Index(list)] = captions;
  model->SetTimeFormat(ctx_.session.TimeFormat());
  for (const ColumnCaption& c : CaptionsOf(list, ctx_.session.TimeFormat())) {
    QLabel* label = PlainLabel(c.text, captions);
    SetScaledFont(label, fixed);
    label->setWordWrap(true);
    label->setAlignment((c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
  }
  LayOutList(list);
  auto* listColumn = new QVBoxLayout();
  listColumn->setSpacing(0);
  listColumn->addWidget(captions);
  listColumn->addWidget(view, 1);
  row->addLayout(listColumn, 1);

  // The "Number of :" block.
  auto* block = new QGridLayout();
  block->addWidget(PlainLabel("Number of :", page), 0, 0, 1, 4);
  int r = 1;
  const auto add = [&](const char* caption, const char* name) {
    block->addWidget(PlainLabel(caption, page), r, 0, 1, 3);
    block->addWidget(AddValue(name), r, 3);
    ++r;
  };
  const auto addRange = [&](const char* from, const char* to) {
    block->addWidget(PlainLabel("Sequence count from", page), r, 0);
    block->addWidget(AddValue(from), r, 1);
    block->addWidget(PlainLabel("to", page), r, 2);
    block->addWidget(AddValue(to), r, 3);
    ++r;
  };
  switch (list) {
    case ListId::Housekeeping:
      add("Number of Concise packets", "ConcisePackets");
      add("Number of Complete packets  ", "CompletePackets");
      addRange("HousekeepingSequenceFrom", "HousekeepingSequenceTo");
      break;
    case ListId::Science:
      add("Auxiliary Data Packets", "AuxiliaryPackets");
      add("Compact Spectra Packets", "CompactSpectraPackets");
      add("Complete Spectra Packets", "CompleteSpectraPackets");
      add("Number of Complete Spectra", "CompleteSpectra");
      addRange("ScienceSequenceFrom", "ScienceSequenceTo");
      break;
    case ListId::Information:
      add("Normal Progress Events", "NormalEvents");
      add("Warning Events ", "WarningEvents");
      add("Memory Dumps", "MemoryDumps");
      add("Memory Cheksums", "MemoryChecksums");
      add("Acceptance Success ", "AcceptanceSuccess");
      add("Acceptance Failure ", "AcceptanceFailure");
      add("Unknown Packets", "UnknownPackets");
      add("Empty Packets", "EmptyPackets");
      break;
  }
  block->setRowStretch(r, 1);
  const QFontMetrics fm(views_[Index(list)]->font());
  block->setColumnMinimumWidth(3, fm.horizontalAdvance("- N/A -") + fm.horizontalAdvance('0'));
  row->addLayout(block);
  // The filter bar spans the list and the block.
  pageLayout->addWidget(BuildFilterBar(list, page));
  pageLayout->addLayout(row, 1);
  return page;
}

// Rebuilds the figures from the store on every call instead of counting on from the last ones. The
// table holds pointers into f, so f must outlive the loop below.
void Summary::Enter_Label_Information() {
  const SummaryFigures f = MakeSummaryFigures(ctx_.session.Store());
  const std::pair<const char*, const std::string*> values[] = {
      {"LanderPackets", &f.LanderPackets},
      {"HousekeepingPackets", &f.HousekeepingPackets},
      {"SciencePackets", &f.SciencePackets},
      {"InformationPackets", &f.InformationPackets},
      {"TotalPackets", &f.TotalPackets},
      {"ConcisePackets", &f.ConcisePackets},
      {"CompletePackets", &f.CompletePackets},
      {"HousekeepingSequenceFrom", &f.HousekeepingSequenceFrom},
      {"HousekeepingSequenceTo", &f.HousekeepingSequenceTo},
      {"AuxiliaryPackets", &f.AuxiliaryPackets},
      {"CompactSpectraPackets", &f.CompactSpectraPackets},
      {"CompleteSpectraPackets", &f.CompleteSpectraPackets},
      {"CompleteSpectra", &f.CompleteSpectra},
      {"ScienceSequenceFrom", &f.ScienceSequenceFrom},
      {"ScienceSequenceTo", &f.ScienceSequenceTo},
      {"NormalEvents", &f.NormalEvents},
      {"WarningEvents", &f.WarningEvents},
      {"MemoryDumps", &f.MemoryDumps},
      {"MemoryChecksums", &f.MemoryChecksums},
      {"AcceptanceSuccess", &f.AcceptanceSuccess},
      {"AcceptanceFailure", &f.AcceptanceFailure},
      {"UnknownPackets", &f.UnknownPackets},
      {"EmptyPackets", &f.EmptyPackets},
  };
  for (const auto& [name, text] : values) {
    // A name without a label is passed over in silence, so a misspelt name shows up as an empty
    // value and not as an error.
    if (QLabel* label = Value(name)) label->setText(QString::fromStdString(*text));
  }
}

// Used at opening, when the models take up the entries that the store already holds.
void Summary::Enter_ListBox_Information() {
  for (SummaryListModel* model : models_) {
    model->AppendNewRows();
    ShowFilterStatus(model->List());
  }
}

void Summary::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::TimeFormatChanged) {
    for (ListId list : {ListId::Housekeeping, ListId::Science, ListId::Information}) {
      models_[Index(list)]->SetTimeFormat(ctx_.session.TimeFormat());
      LayOutList(list);
    }
  } else if (change.kind == ChangeKind::Polled) {
    UpDateSummaryForm(change);
  } else if (change.Outdates(ShownGeneration())) {
    // The entries are the same (a load reopens this window); their rows
    // may read differently.
    Enter_Label_Information();
    for (SummaryListModel* model : models_) model->RelistFrom(0);
  }
  MarkShown();
}

void Summary::UpDateSummaryForm(const ChangeRecord& poll) {
  Enter_Label_Information();
  // The rows from the first entry the poll brought are listed anew.
  for (ListId list : {ListId::Housekeeping, ListId::Science, ListId::Information}) {
    // Entries count from 1 and positions from 0: if the first new entry is 121, relisting starts
    // at position 120 and the 120 rows before it are left alone.
    models_[Index(list)]->RelistFrom(poll.Added(list).first - 1);
  }
  // Comes after the relisting, because the status text quotes the models' new counts.
  for (SummaryListModel* model : models_) ShowFilterStatus(model->List());
  // On Hold the rows on show stay.
  if (FollowsRealTime()) ShowNewestRows();
}

// Moves the current row of all three lists, also those on tabs not in front, so that switching
// tabs shows the newest entry there too.
void Summary::ShowNewestRows() {
  for (size_t i = 0; i < views_.size(); ++i) {
    SummaryListView* view = views_[i];
    // The last row shown (the newest entry that passes the filter).
    const std::int64_t rows = models_[i]->Rows();
    // Either the list is empty or its filter lets nothing through; there is no row to make
    // current.
    if (rows < 1) {
      view->clearSelection();
      continue;
    }
    const QModelIndex last = models_[i]->index(static_cast<int>(rows - 1));
    view->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(last);
  }
}

// A row is a position among the entries that pass the filter: with a filter set, row 0 may be
// entry 37. An invalid index gives row -1 and is ignored, as is a row for which the model returns
// no entry.
void Summary::Activate_Row(ListId list, int s) {
  if (s < 0) return;
  const std::int64_t k = models_[Index(list)]->EntryAt(s);
  if (k >= 1) Activate_Entry(list, k);
}

void Summary::Activate_Entry(ListId list, std::int64_t k) {
  if (k < 1) return;
  Session& state = ctx_.session;
  WindowHost& host = ctx_.host;
  switch (list) {
    case ListId::Housekeeping:
      state.SetHousekeepingIndex(k);
      if (ViewerWindow* w = host.ShowWindow(Housekeeping_form::kId, true)) w->Update();
      break;
    case ListId::Science: {
      state.SetAuxiliaryIndex(k);
      if (!state.Store().ScienceList.Valid(k)) break;
      const PacketKind kind = state.Store().ScienceList[k].Kind;
      if (kind == PacketKind::AuxiliaryData) {
        // Reopened, so that it is built around the new entry.
        if (host.FindWindow(Auxiliary_form::kId)) host.CloseWindow(Auxiliary_form::kId);
        host.ShowWindow(Auxiliary_form::kId, true);
      } else if (kind == PacketKind::GcSpectrum || kind == PacketKind::IsotopeSpectrum) {
        host.ShowWindow(Spectra_Form::kId, true);
      }
      break;
    }
    case ListId::Information:
      state.SetInformationIndex(k);
      if (ViewerWindow* w = host.ShowWindow(Information_Form::kId, true)) w->Update();
      break;
  }
}

QWidget* Summary::BuildFilterBar(ListId list, QWidget* page) {
  TabControls& c = tabUi_[Index(list)];
  const QString name = TabName(list);
  auto* bar = new QWidget(page);
  auto* grid = new QGridLayout(bar);
  grid->setContentsMargins(0, 0, 0, 4);
  grid->setVerticalSpacing(1);

  auto* filterCaption = PlainLabel("Filter", bar);
  c.filter = new QLineEdit(bar);
  c.filter->setObjectName("txtFilter" + name);
  c.filter->setPlaceholderText(kSummaryFilterHint);
  c.filter->setToolTip(
      "Kind label text (any of several, comma-separated; !text excludes), and ranges:\n"
      "seq 100-200 (sequence count), time 36000..37000 (lander time),\n"
      "pkt 5-9 (lander packet); N, N-M, N..M, N.. and ..M.  Enter applies at once.");
  c.filter->setClearButtonEnabled(true);
  filterCaption->setBuddy(c.filter);
  c.filterTimer = new QTimer(bar);
  c.filterTimer->setSingleShot(true);
  c.filterTimer->setInterval(kFilterDelayMs);
  connect(c.filterTimer, &QTimer::timeout, this, [this, list] { ApplyFilter(list); });
  connect(c.filter, &QLineEdit::textChanged, c.filterTimer, qOverload<>(&QTimer::start));
  connect(c.filter, &QLineEdit::returnPressed, this, [this, list] {
    tabUi_[Index(list)].filterTimer->stop();
    ApplyFilter(list);
  });

  auto* gotoCaption = PlainLabel("Go to entry", bar);
  c.gotoField = new QLineEdit(bar);
  c.gotoField->setObjectName("txtGoto" + name);
  c.gotoField->setPlaceholderText("number");
  c.gotoField->setMaximumWidth(fontMetrics().horizontalAdvance("0000000000"));
  gotoCaption->setBuddy(c.gotoField);
  c.gotoButton = new QPushButton("Go", bar);
  c.gotoButton->setObjectName("cmdGoto" + name);
  c.gotoButton->setAutoDefault(false);
  const auto go = [this, list] { GoToEntry(list, tabUi_[Index(list)].gotoField->text()); };
  connect(c.gotoField, &QLineEdit::returnPressed, this, go);
  connect(c.gotoButton, &QPushButton::clicked, this, go);
  c.entryBox = GotoBox(c.gotoField);

  auto* timeCaption = PlainLabel("Go to time", bar);
  c.gotoTimeField = new QLineEdit(bar);
  c.gotoTimeField->setObjectName("txtGotoTime" + name);
  c.gotoTimeField->setPlaceholderText("s or d hh:mm:ss");
  c.gotoTimeField->setToolTip("The entry at or before this lander time");
  c.gotoTimeField->setMaximumWidth(fontMetrics().horizontalAdvance("00 00:00:00000"));
  timeCaption->setBuddy(c.gotoTimeField);
  connect(c.gotoTimeField, &QLineEdit::returnPressed, this,
          [this, list] { GoToTime(list, tabUi_[Index(list)].gotoTimeField->text()); });
  c.timeBox = GotoBox(c.gotoTimeField);

  c.filterStatus = PlainLabel("", bar);
  c.filterStatus->setObjectName("lblFilter" + name);
  c.filterStatus->setMinimumHeight(fontMetrics().lineSpacing());
  c.filterStatus->setWordWrap(true);
  c.message = PlainLabel("", bar);
  c.message->setObjectName("lblMessage" + name);
  c.message->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  grid->addWidget(filterCaption, 0, 0);
  grid->addWidget(c.filter, 0, 1);
  grid->addWidget(gotoCaption, 0, 2);
  grid->addWidget(c.gotoField, 0, 3);
  grid->addWidget(c.gotoButton, 0, 4);
  grid->addWidget(timeCaption, 0, 5);
  grid->addWidget(c.gotoTimeField, 0, 6);
  grid->addWidget(c.filterStatus, 1, 1);
  grid->addWidget(c.message, 1, 2, 1, 5);
  grid->setColumnStretch(1, 1);
  return bar;
}

void Summary::ShowMessage(ListId list, const QString& text, bool fault) {
  QLabel* label = tabUi_[Index(list)].message;
  label->setText(text);
  SetFaultColour(label, fault);
}

// Decides by priority: a fault in the filter text comes first, then the unfiltered list, which
// shows nothing, and last the counts.
void Summary::ShowFilterStatus(ListId list) {
  const TabControls& c = tabUi_[Index(list)];
  if (!c.filterStatus) return;
  const SummaryListModel* model = models_[Index(list)];
  if (!c.filterError.empty()) {
    c.filterStatus->setText(QString::fromStdString(c.filterError) + " (no filter applied)");
    SetFaultColour(c.filterStatus, true);
    return;
  }
  SetFaultColour(c.filterStatus, false);
  if (!model->Filtered()) {
    c.filterStatus->clear();
    return;
  }
  // Rows counts the entries that pass and Listed counts all that the model has taken up, giving
  // for example "12 of 340 entries pass the filter".
  c.filterStatus->setText(
      QString("%1 of %2 entries pass the filter").arg(model->Rows()).arg(model->Listed()));
}

void Summary::ApplyFilter(ListId list) {
  TabControls& c = tabUi_[Index(list)];
  // Enter comes here while the delay may still be running; stopping it saves applying the same
  // text a second time.
  c.filterTimer->stop();
  SummaryListModel* model = models_[Index(list)];
  SummaryListView* view = views_[Index(list)];
  const SummaryFilterParse parsed = ParseSummaryFilter(c.filter->text().toStdString());
  // Kept with the controls, so that the fault is still reported when a poll refreshes the status.
  c.filterError = parsed.error;
  // The entry on the current row stays current when it still passes.
  const QModelIndex current = view->currentIndex();
  // The entry number is noted before the filter changes, since row numbers do not survive it:
  // entry 40 is on row 39 unfiltered, but on row 5 if five entries before it pass. Without a
  // current row, 0 stands for no entry.
  const std::int64_t entry = current.isValid() ? model->EntryAt(current.row()) : 0;
  model->SetFilter(parsed.filter);  // the empty filter when the text has a fault
  ShowFilterStatus(list);
  const std::int64_t row = model->RowOf(entry);
  // A negative row means that the entry is filtered out or that there was none; nothing is
  // selected here then.
  if (row >= 0) {
    const QModelIndex index = model->index(static_cast<int>(row));
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
  }
}

bool Summary::GoToEntry(ListId list, const QString& text) {
  SummaryListModel* model = models_[Index(list)];
  GotoBox& box = tabUi_[Index(list)].entryBox;
  box.WentTo(0);
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    ShowMessage(list, "Type the number of an entry", true);
    return false;
  }
  const bool digits =
      std::all_of(t.begin(), t.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
  if (!digits) {
    ShowMessage(list, QString("\"%1\" is not an entry number").arg(t), true);
    return false;
  }
  bool fits = false;
  const qlonglong parsed = t.toLongLong(&fits);
  const std::int64_t k = fits ? parsed : std::numeric_limits<std::int64_t>::max();
  const std::int64_t listed = model->Listed();
  if (k < 1 || k > listed) {
    ShowMessage(
        list,
        listed == 0
            ? QString("The list is empty")
            : QString("There is no entry %1; the entries run from 1 to %2").arg(t).arg(listed),
        true);
    return false;
  }
  box.WentTo(k);
  return SelectListedEntry(list, k);
}

// The common end of GoToEntry and GoToTime. Expects an entry the model has listed, and fails
// without touching the selection when the filter hides it. Success clears the message left by an
// earlier attempt.
bool Summary::SelectListedEntry(ListId list, std::int64_t k) {
  SummaryListModel* model = models_[Index(list)];
  SummaryListView* view = views_[Index(list)];
  const std::int64_t row = model->RowOf(k);
  if (row < 0) {
    ShowMessage(list, QString("Entry %1 does not pass the filter").arg(k), true);
    return false;
  }
  const QModelIndex index = model->index(static_cast<int>(row));
  view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  view->scrollTo(index, QAbstractItemView::PositionAtCenter);
  view->setFocus(Qt::OtherFocusReason);  // so that Enter opens it
  ShowMessage(list, "", false);
  return true;
}

bool Summary::GoToTime(ListId list, const QString& text) {
  const PacketStore& store = ctx_.session.Store();
  const EntryList& entries = list == ListId::Housekeeping ? store.HousekeepingList
                             : list == ListId::Science    ? store.ScienceList
                                                          : store.InformationList;
  const TimeLookup found = EntryAtOrBeforeTimeText(entries, text.toStdString());
  GotoBox& box = tabUi_[Index(list)].timeBox;
  box.WentTo(0);
  if (found.entry == 0 || found.entry > models_[Index(list)]->Listed()) {
    ShowMessage(list,
                QString::fromStdString(found.message.empty() ? "The list is empty" : found.message),
                true);
    return false;
  }
  box.WentTo(found.entry);
  return SelectListedEntry(list, found.entry);
}

// Builds one line per selected row, from the runs of neighbouring rows that the view reports. Runs
// 0 to 2 and 7 to 8 give five lines.
QString Summary::SelectedRowsText(ListId list) const {
  const SummaryListModel* model = models_[Index(list)];
  QStringList lines;
  std::int64_t taken = 0;
  for (const auto& [first, last] : views_[Index(list)]->SelectedRowRuns()) {
    // taken counts across all runs, so the limit holds for the whole text; once it is reached the
    // remaining runs add nothing.
    for (int row = first; row <= last && taken < kMaxCopyRows; ++row, ++taken) {
      lines << model->RowText(model->EntryAt(row));
    }
  }
  return lines.join(QLatin1Char('\n'));
}

// Depends on the order of the addTab calls. Any other index, also -1 for no tab, counts as
// Housekeeping.
ListId Summary::CurrentList() const {
  switch (tabs_->currentIndex()) {
    case 1:
      return ListId::Science;
    case 2:
      return ListId::Information;
    default:
      break;
  }
  return ListId::Housekeeping;
}

// Counts the rows before building any text, so that an empty selection leaves the clipboard as it
// is.
void Summary::CopySelection() {
  const ListId list = CurrentList();
  std::int64_t selected = 0;
  for (const auto& [first, last] : views_[Index(list)]->SelectedRowRuns()) {
    // Both ends of a run belong to it: rows 7 to 8 are 8 - 7 + 1 = 2 rows.
    selected += last - first + 1;
  }
  if (selected == 0) {
    ShowMessage(list, "No rows are selected", false);
    return;
  }
  QApplication::clipboard()->setText(SelectedRowsText(list));
  // SelectedRowsText stops at the same limit, so a larger selection was cut short; the message
  // gives both numbers in the fault colour.
  if (selected > kMaxCopyRows) {
    ShowMessage(list,
                QString("The first %1 of %2 selected rows copied").arg(kMaxCopyRows).arg(selected),
                true);
  } else {
    ShowMessage(list,
                selected == 1 ? QString("1 row copied") : QString("%1 rows copied").arg(selected),
                false);
  }
}

}  // namespace taviron
