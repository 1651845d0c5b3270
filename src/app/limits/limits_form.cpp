#include "app/limits/limits_form.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/display/picture_area_widget.h"
#include "app/limits/mark_roles.h"
#include "app/viewers/housekeeping_form.h"
#include "core/display/number_format.h"
#include "core/limits/alarm_list.h"
#include "core/limits/limit_marks.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The cells of a state are marked like the housekeeping page's values.
void MarkItem(QTableWidgetItem* item, LimitState state) {
  const LimitMark mark = LimitStateMark(state);
  // A state without a background keeps the default colours for its text too.
  if (!mark.background) return;
  item->setBackground(ToQColor(*mark.background));
  item->setForeground(ToQColor(mark.text));
}

// Columns 2 and the first 4 belong to the sensor states, the second 4 to the transitions; the
// value is column 3 in both tables.
constexpr int kStateColumn = 2;
constexpr int kWorstColumn = 4;
constexpr int kValueColumn = 3;
constexpr int kChangeColumn = 4;
// Longest transition list whose columns are still fitted to their contents.
constexpr int kMeasuredRows = 5000;

}  // namespace

// ---------------------------------------------------------------------------

TransitionModel::TransitionModel(const Session& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {
  Sync();
}

// Returns true when there are rows to bring into view: new ones, or a reset that left some. With
// 10 rows announced and 13 in the monitor, rows 10 to 12 are inserted, which keeps the selection
// and scroll position that a reset would lose.
bool TransitionModel::Sync() {
  const LimitMonitor& monitor = session_.Monitor();
  const int now = static_cast<int>(monitor.Transitions().size());
  // Another generation may hold different transitions under the same row numbers, and a shorter
  // list cannot be expressed as an insertion; both need a reset.
  if (monitor.Generation() != generation_ || now < rows_) {
    beginResetModel();
    generation_ = monitor.Generation();
    rows_ = now;
    endResetModel();
    return now > 0;
  }
  if (now == rows_) return false;
  // Qt requires the row count to change between the begin and end calls, so rows_ is set there and
  // not earlier.
  beginInsertRows({}, rows_, now - 1);
  rows_ = now;
  endInsertRows();
  return true;
}

void TransitionModel::TimesChanged() {
  if (rows_ > 0) emit dataChanged(index(0, 1), index(rows_ - 1, 1));
}

// Gives the announced count, not the monitor's current size, so the view does not meet rows before
// Sync has reported them. A valid parent has no children, as the table is flat.
int TransitionModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int TransitionModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kTransitionColumns.size());
}

QVariant TransitionModel::data(const QModelIndex& index, int role) const {
  const auto& all = session_.Monitor().Transitions();
  if (!index.isValid() || index.row() >= rows_ || index.row() >= static_cast<int>(all.size())) {
    return {};
  }
  const LimitTransition& t = all[static_cast<size_t>(index.row())];
  const bool marked = index.column() == kValueColumn || index.column() == kChangeColumn;
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(
          TransitionCells(t, session_.TimeFormat())[static_cast<size_t>(index.column())]);
    case Qt::TextAlignmentRole:
      return index.column() <= 1 || index.column() == kValueColumn
                 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                 : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
      return marked ? MarkRoleData(LimitStateMark(t.state), role) : QVariant();
    default:
      return {};
  }
}

QVariant TransitionModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= static_cast<int>(kTransitionColumns.size())) return {};
    return Q(kTransitionColumns[static_cast<size_t>(section)]);
  }
  return section + 1;
}

// Returns 0 for a row that does not exist, which OpenTransition takes as nothing to open.
std::int64_t TransitionModel::EntryAt(int row) const {
  const auto& all = session_.Monitor().Transitions();
  if (row < 0 || row >= rows_ || row >= static_cast<int>(all.size())) return 0;
  return all[static_cast<size_t>(row)].entry;
}

// ---------------------------------------------------------------------------

Limits_Form::Limits_Form(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle("Limits");
  auto* column = new QVBoxLayout(this);
  summary_ = new QLabel(this);
  summary_->setObjectName("lblLimitsSummary");
  summary_->setWordWrap(true);
  column->addWidget(summary_);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  states_ = new QTableWidget(splitter);
  states_->setObjectName("tblSensorStates");
  states_->setColumnCount(static_cast<int>(kSensorStateColumns.size()));
  {
    QStringList captions;
    for (std::string_view c : kSensorStateColumns) captions << Q(c);
    states_->setHorizontalHeaderLabels(captions);
  }
  states_->verticalHeader()->hide();
  states_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  states_->setSelectionBehavior(QAbstractItemView::SelectRows);

  auto* alarmBox = new QWidget(splitter);
  auto* alarmColumn = new QVBoxLayout(alarmBox);
  alarmColumn->setContentsMargins(0, 0, 0, 0);
  alarmColumn->addWidget(new QLabel("Unacknowledged alarms", alarmBox));
  auto* alarmRow = new QHBoxLayout();
  alarms_ = new QListWidget(alarmBox);
  alarms_->setObjectName("lstAlarms");
  // Lets several alarms be selected and acknowledged together.
  alarms_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  alarmRow->addWidget(alarms_, 1);
  auto* buttons = new QVBoxLayout();
  acknowledge_ = new QPushButton("Acknowledge", alarmBox);
  acknowledge_->setObjectName("cmdAcknowledge");
  acknowledgeAll_ = new QPushButton("Acknowledge all", alarmBox);
  acknowledgeAll_->setObjectName("cmdAcknowledgeAll");
  buttons->addWidget(acknowledge_);
  buttons->addWidget(acknowledgeAll_);
  buttons->addStretch(1);
  alarmRow->addLayout(buttons);
  alarmColumn->addLayout(alarmRow, 1);

  auto* transitionBox = new QWidget(splitter);
  auto* transitionColumn = new QVBoxLayout(transitionBox);
  transitionColumn->setContentsMargins(0, 0, 0, 0);
  transitionColumn->addWidget(new QLabel(
      "Transitions, newest last (double-click: the housekeeping packet)", transitionBox));
  model_ = new TransitionModel(ctx_.session, this);
  transitions_ = new QTableView(transitionBox);
  transitions_->setObjectName("tblTransitions");
  transitions_->setModel(model_);
  transitions_->setSelectionBehavior(QAbstractItemView::SelectRows);
  transitions_->setSelectionMode(QAbstractItemView::SingleSelection);
  transitions_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  transitions_->verticalHeader()->hide();
  transitions_->setWordWrap(false);
  transitions_->horizontalHeader()->setStretchLastSection(true);
  transitionColumn->addWidget(transitions_, 1);
  // The indexes follow the order in which the panes were created with the splitter as parent:
  // states, alarms, transitions. Reordering them means changing these too.
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 1);
  splitter->setStretchFactor(2, 3);
  column->addWidget(splitter, 1);

  connect(acknowledge_, &QPushButton::clicked, this, [this] { AcknowledgeSelected(); });
  connect(acknowledgeAll_, &QPushButton::clicked, this, [this] { AcknowledgeAll(); });
  connect(transitions_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenTransition(index.row()); });
  // Adds the keyboard to the double click. Where the platform activates on a double click,
  // OpenTransition runs twice for the same row.
  connect(transitions_, &QTableView::activated, this,
          [this](const QModelIndex& index) { OpenTransition(index.row()); });

  // ShowStates comes before FitColumns, which derives the height of the states from their number
  // of rows.
  ShowSummary();
  ShowStates();
  ShowAlarms();
  FitColumns();
  transitions_->scrollToBottom();
}

// With a font height of 14 a row is 20 pixels, so ten sensors allow 200 pixels plus header, frame
// and horizontal scroll bar. An empty table still gets the height of one row.
void Limits_Form::FitColumns() {
  const int row = fontMetrics().height() + 6;
  states_->verticalHeader()->setDefaultSectionSize(row);
  transitions_->verticalHeader()->setDefaultSectionSize(row);
  states_->resizeColumnsToContents();
  // The states take no more height than their rows; the transitions the rest.
  states_->setMaximumHeight(states_->horizontalHeader()->sizeHint().height() +
                            row * std::max(1, states_->rowCount()) + 2 * states_->frameWidth() +
                            states_->horizontalScrollBar()->sizeHint().height());
  // Measuring every cell of a long list would take long; its first
  // thousands show the widths well enough.
  if (model_->rowCount() <= kMeasuredRows) transitions_->resizeColumnsToContents();
}

void Limits_Form::ScaleChanged() { FitColumns(); }

QSize Limits_Form::sizeHint() const { return ZoomedSize(820, 640); }

void Limits_Form::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::TimeFormatChanged) {
    model_->TimesChanged();
    FitColumns();
  }
  const bool fresh = change.Outdates(ShownGeneration());
  const QScrollBar* bar = transitions_->verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum();
  if (model_->Sync()) {
    FitColumns();
    // Following real time: the newest transition stays in sight, unless
    // someone scrolled back to look at older ones.
    if (fresh || atEnd) transitions_->scrollToBottom();
  }
  ShowSummary();
  ShowStates();
  if (fresh) FitColumns();
  ShowAlarms();
  MarkShown();
}

// Refreshes what depends on the alarms; the states and transitions are redrawn by SessionChanged.
void Limits_Form::Update() {
  ShowAlarms();
  ShowSummary();
}

void Limits_Form::ShowSummary() {
  const Session& s = ctx_.session;
  const LimitMonitor& m = s.Monitor();
  if (s.Limits().Empty()) {
    summary_->setText(
        "No sensor has limits: EGSE_info\\Limits.txt is missing or empty (Calibration > Limits... "
        "sets them).");
    return;
  }
  const AlarmList* alarms = ctx_.host.Alarms();
  // The host may have no alarm list, which counts as no open alarms.
  const int open = alarms ? alarms->UnacknowledgedCount() : 0;
  summary_->setText(QString("%1 sensors with limits, %2 housekeeping entries evaluated, %3 "
                            "transitions; worst state %4; %5 unacknowledged alarm%6.")
                        .arg(s.Limits().Count())
                        .arg(m.EvaluatedEntries())
                        .arg(m.Transitions().size())
                        .arg(Q(LimitStateName(m.Worst())))
                        .arg(open)
                        .arg(open == 1 ? "" : "s"));
}

// Replaces the items in place; setItem deletes the old ones.
void Limits_Form::ShowStates() {
  const auto& sensors = ctx_.session.Monitor().Sensors();
  states_->setRowCount(static_cast<int>(sensors.size()));
  for (int r = 0; r < static_cast<int>(sensors.size()); ++r) {
    const SensorLimitStatus& st = sensors[static_cast<size_t>(r)];
    const auto cells = SensorStateCells(st);
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(cells[static_cast<size_t>(c)]));
      if (c == 0 || c == kValueColumn) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // State and value take the colour of the current state, the worst column its own. A sensor
      // that is back within its limits can therefore still show a marked worst state.
      if (c == kStateColumn || c == kValueColumn) MarkItem(item, st.current);
      if (c == kWorstColumn) MarkItem(item, st.worst);
      states_->setItem(r, c, item);
    }
  }
  states_->resizeColumnsToContents();
}

void Limits_Form::ShowAlarms() {
  alarms_->clear();
  const AlarmList* list = ctx_.host.Alarms();
  if (list) {
    for (const Alarm* a : list->Unacknowledged()) {
      QString text = QString::fromStdString(AlarmText(*a, ctx_.session.TimeFormat()));
      text +=
          QString("  (entry %1; now %2)").arg(a->transition.entry).arg(Q(LimitStateName(a->now)));
      auto* item = new QListWidgetItem(text, alarms_);
      item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(a->id));
      const LimitMark mark = LimitStateMark(a->transition.state);
      if (mark.background) {
        item->setBackground(ToQColor(*mark.background));
        item->setForeground(ToQColor(mark.text));
      }
    }
  }
  acknowledge_->setEnabled(alarms_->count() > 0);
  acknowledgeAll_->setEnabled(alarms_->count() > 0);
}

void Limits_Form::AcknowledgeSelected() {
  // The ids are copied out first, so that acknowledging does not depend on list items that a
  // refresh deletes.
  std::vector<std::uint64_t> ids;
  for (const QListWidgetItem* item : alarms_->selectedItems()) {
    ids.push_back(item->data(Qt::UserRole).toULongLong());
  }
  // With nothing selected, the first alarm in the list is acknowledged, so repeated clicks work
  // through it from the top.
  if (ids.empty() && alarms_->count() > 0) {
    ids.push_back(alarms_->item(0)->data(Qt::UserRole).toULongLong());
  }
  for (std::uint64_t id : ids) ctx_.host.AcknowledgeAlarm(id);
  ShowAlarms();
  ShowSummary();
}

void Limits_Form::AcknowledgeAll() {
  ctx_.host.AcknowledgeAllAlarms();
  ShowAlarms();
  ShowSummary();
}

void Limits_Form::OpenTransition(int row) {
  const std::int64_t entry = model_->EntryAt(row);
  if (entry < 1) return;
  ctx_.session.SetHousekeepingIndex(entry);
  if (ViewerWindow* w = ctx_.host.ShowWindow(Housekeeping_form::kId, true)) w->Update();
}

}  // namespace taviron
