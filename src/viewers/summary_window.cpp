#include "viewers/summary_window.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "shell/egse_state.h"
#include "viewers/summary_figures.h"
#include "viewers/summary_fonts_qt.h"
#include "viewers/summary_list_model.h"
#include "viewers/summary_list_view_widget.h"

namespace taviron {

namespace {

// A column caption over a list, placed over the characters [first, end) of
// the rows; numbers are right-aligned under their caption.
struct ColumnCaption {
  const char* text;
  int first;
  int end;
  bool right;
};

std::vector<ColumnCaption> CaptionsOf(ListId list) {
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

// Widest row of each list, in characters.
int RowWidth(ListId list) {
  switch (list) {
    case ListId::Housekeeping:
      return 48;
    case ListId::Science:
      return 69;  // with "   Start   End"
    case ListId::Information:
      break;
  }
  return 59;
}

QLabel* PlainLabel(const QString& text, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

SummaryWindow::SummaryWindow(EgseContext& context, QWidget* parent)
    : ViewerWindow(WindowId::Summary, context, parent) {
  setObjectName("Summary");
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

  // Opening.
  fileLabel_->setText(QString::fromStdString(ctx_.state.DataFileName));
  Enter_Label_Information();
  if (ctx_.state.Counts().LanderPacketCount > 0) Enter_ListBox_Information();
}

QLabel* SummaryWindow::AddValue(const char* name) {
  QLabel* value = PlainLabel("", this);
  value->setObjectName(name);
  return value;
}

QLabel* SummaryWindow::Value(const char* name) const { return findChild<QLabel*>(name); }

QWidget* SummaryWindow::BuildTab(ListId list) {
  auto* page = new QWidget();
  auto* row = new QHBoxLayout(page);
  const QFont fixed = FixedPitchFont();
  const QFontMetrics fm(fixed);
  const int cw = fm.horizontalAdvance(QLatin1Char('0'));

  auto* model = new SummaryListModel(ctx_.state.store, list, this);
  auto* view = new SummaryListView(page);
  static const char* const kNames[] = {"lstHousekeeping", "lstScience", "lstInformation"};
  view->setObjectName(kNames[Index(list)]);
  view->setFont(fixed);
  view->setModel(model);
  const int textLeft =
      view->frameWidth() + view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
  view->SetContentWidth(RowWidth(list) * cw + 2 * textLeft);
  view->setMinimumWidth(RowWidth(list) * cw + 2 * textLeft +
                        view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
  view->setMinimumHeight(fm.lineSpacing() * 16);
  connect(view, &QAbstractItemView::doubleClicked, this,
          [this, list](const QModelIndex& index) { Activate_Row(list, index.row()); });
  views_[Index(list)] = view;
  models_[Index(list)] = model;

  // Column captions, two lines high, over the columns they name.
  auto* captions = new QWidget(page);
  captions->setFixedHeight(fm.lineSpacing() * 2 + 2);
  for (const ColumnCaption& c : CaptionsOf(list)) {
    QLabel* label = PlainLabel(c.text, captions);
    label->setFont(fixed);
    label->setWordWrap(true);
    label->setAlignment((c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
    // A caption wider than its column may reach left over the column before
    // it, but a word is never cut.
    int width = (c.end - c.first) * cw;
    for (const QString& word : QString(c.text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      width = std::max(width, fm.horizontalAdvance(word));
    }
    const int left = c.right ? textLeft + c.end * cw - width : textLeft + c.first * cw;
    label->setGeometry(left, 0, width, fm.lineSpacing() * 2 + 2);
  }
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
  block->setColumnMinimumWidth(3, fm.horizontalAdvance("- N/A -") + cw);
  row->addLayout(block);
  return page;
}

void SummaryWindow::Enter_Label_Information() {
  const SummaryFigures f = MakeSummaryFigures(ctx_.state.store);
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
    if (QLabel* label = Value(name)) label->setText(QString::fromStdString(*text));
  }
}

void SummaryWindow::Enter_ListBox_Information() {
  for (SummaryListModel* model : models_) model->AppendNewRows();
}

void SummaryWindow::UpDateSummaryForm() {
  Enter_Label_Information();
  const PacketCounts& previous = ctx_.state.store.PreviousCounts;
  models_[Index(ListId::Housekeeping)]->RelistFrom(previous.HousekeepingCount);
  models_[Index(ListId::Science)]->RelistFrom(previous.ScienceCount);
  models_[Index(ListId::Information)]->RelistFrom(previous.InformationCount);
  for (size_t i = 0; i < views_.size(); ++i) {
    SummaryListView* view = views_[i];
    const std::int64_t rows = models_[i]->Listed();
    if (rows < 1) {
      view->clearSelection();
      continue;
    }
    const QModelIndex last = models_[i]->index(static_cast<int>(rows - 1));
    view->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(last);
  }
}

void SummaryWindow::Activate_Row(ListId list, int s) {
  if (s < 0) return;
  EgseState& state = ctx_.state;
  WindowHost& host = ctx_.host;
  const std::int64_t k = static_cast<std::int64_t>(s) + 1;
  switch (list) {
    case ListId::Housekeeping:
      state.HousekeepingIndex = k;
      if (ViewerWindow* w = host.ShowWindow(WindowId::Housekeeping, true)) w->Update();
      break;
    case ListId::Science: {
      state.AuxiliaryIndex = k;
      if (!state.store.ScienceList.Valid(k)) break;
      const PacketKind kind = state.store.ScienceList[k].Kind;
      if (kind == PacketKind::AuxiliaryData) {
        // Reopened, so that it is built around the new entry.
        if (host.FindWindow(WindowId::Auxiliary)) host.CloseWindow(WindowId::Auxiliary);
        host.ShowWindow(WindowId::Auxiliary, true);
      } else if (kind == PacketKind::GcSpectrum || kind == PacketKind::IsotopeSpectrum) {
        host.ShowWindow(WindowId::Spectra, true);
      }
      break;
    }
    case ListId::Information:
      state.InformationIndex = k;
      if (ViewerWindow* w = host.ShowWindow(WindowId::Information, true)) w->Update();
      break;
  }
}

}  // namespace taviron
