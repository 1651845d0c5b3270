#include "app/information/events_form.h"

#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/information/information_form.h"
#include "app/limits/mark_roles.h"
#include "core/limits/limit_marks.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

// The length is passed on because a string_view need not end in a null character.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The order gives both the place on screen and the index into kCaptions, and kColumns, being last,
// is the number of columns. FitColumns and the text alignment also rely on this order.
enum Column { kEntryColumn, kTimeColumn, kKindColumn, kCategoryColumn, kTextColumn, kColumns };
constexpr int kMeasuredRows = 500;
constexpr const char* kCaptions[kColumns] = {"Entry", "Lander time", "Kind", "Category", "Text"};

// Warnings marked as yellow states are, the limit events as red ones; the
// category column says it in words too.
LimitMark CategoryMark(EventCategory c) {
  return SeverityMark(c == EventCategory::Limit ? 2 : c == EventCategory::Warning ? 1 : 0);
}

QString CategoryText(EventCategory c) {
  switch (c) {
    case EventCategory::Warning:
      return "WARNING";
    case EventCategory::Limit:
      return "LIMIT";
    // Normal events get an empty cell, so that the marked categories stand out.
    case EventCategory::Normal:
      break;
  }
  return "";
}

}  // namespace

// ---------------------------------------------------------------------------

EventListModel::EventListModel(const EventFeed& feed, QObject* parent)
    : QAbstractTableModel(parent), feed_(feed) {}

// Brings shown_ up to date after the feed has changed. A rebuilt feed makes the old positions
// meaningless, so the model is reset; otherwise only the rows from update.first on are filtered,
// which keeps the selection and the scroll position.
void EventListModel::Take(const EventFeedUpdate& update) {
  if (update.rebuilt) {
    beginResetModel();
    shown_ = FilterEvents(feed_.Rows(), filter_);
    endResetModel();
    return;
  }
  if (update.count == 0) return;
  const std::vector<std::size_t> added = FilterEvents(feed_.Rows(), filter_, update.first);
  // New events that the filter holds back change nothing on screen, and an insertion of no rows
  // must not be announced.
  if (added.empty()) return;
  const int first = static_cast<int>(shown_.size());
  // The last row is inclusive: with 10 rows shown and 3 added, rows 10 to 12 are announced. Qt
  // needs the announcement before shown_ grows.
  beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
  shown_.insert(shown_.end(), added.begin(), added.end());
  endInsertRows();
}

// A new filter can add and drop rows anywhere, so the whole model is reset, which also clears the
// view's selection.
void EventListModel::SetFilter(const EventFilter& filter) {
  beginResetModel();
  filter_ = filter;
  shown_ = FilterEvents(feed_.Rows(), filter_);
  endResetModel();
}

// Goes from table row to feed row through shown_. The second check covers the time between a
// change of the feed and the model's Take, when shown_ may still hold positions past the feed's
// end. Callers must expect null.
const EventRow* EventListModel::RowAt(int row) const {
  if (row < 0 || row >= static_cast<int>(shown_.size())) return nullptr;
  const std::size_t k = shown_[static_cast<size_t>(row)];
  return k < feed_.Rows().size() ? &feed_.Rows()[k] : nullptr;
}

void EventListModel::SetTimeFormat(LanderTimeFormat format) {
  if (format == format_) return;
  format_ = format;
  if (!shown_.empty()) {
    emit dataChanged(index(0, kTimeColumn),
                     index(static_cast<int>(shown_.size()) - 1, kTimeColumn));
  }
}

int EventListModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int EventListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant EventListModel::data(const QModelIndex& index, int role) const {
  const EventRow* row = index.isValid() ? RowAt(index.row()) : nullptr;
  if (!row) return {};
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case kEntryColumn:
          return QString::number(row->entry);
        case kTimeColumn:
          return row->landerTime < 0
                     ? QString()
                     : QString::fromStdString(FormatLanderTime(row->landerTime, format_));
        case kKindColumn:
          return Q(row->KindName());
        case kCategoryColumn:
          return CategoryText(row->category);
        case kTextColumn:
          return QString::fromStdString(row->Text());
        default:
          return {};
      }
    case Qt::TextAlignmentRole:
      return index.column() <= kTimeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                           : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
      return MarkRoleData(CategoryMark(row->category), role);
    case Qt::ToolTipRole:
      return QString::fromStdString(row->Text());
    default:
      return {};
  }
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  if (section < 0 || section >= kColumns) return {};
  return QString(kCaptions[section]);
}

// ---------------------------------------------------------------------------

Events_Form::Events_Form(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle("Events");
  auto* column = new QVBoxLayout(this);
  auto* filters = new QHBoxLayout();
  filters->addWidget(new QLabel("Kind", this));
  kind_ = new QComboBox(this);
  kind_->setObjectName("cboKind");
  kind_->addItem("All kinds", -1);
  for (PacketKind k : kEventKinds) {
    kind_->addItem(Q(KindLabel(k)).trimmed(), static_cast<int>(k));
  }
  filters->addWidget(kind_);
  filters->addWidget(new QLabel("Category", this));
  category_ = new QComboBox(this);
  category_->setObjectName("cboCategory");
  category_->addItem("All", -1);
  category_->addItem("Normal", static_cast<int>(EventCategory::Normal));
  category_->addItem("Warnings", static_cast<int>(EventCategory::Warning));
  category_->addItem("Limit events", static_cast<int>(EventCategory::Limit));
  filters->addWidget(category_);
  filters->addWidget(new QLabel("Text", this));
  text_ = new QLineEdit(this);
  text_->setObjectName("txtFilter");
  text_->setPlaceholderText("text in the decoding or the kind");
  text_->setClearButtonEnabled(true);
  filters->addWidget(text_, 1);
  column->addLayout(filters);

  model_ = new EventListModel(feed_, this);
  model_->SetTimeFormat(ctx_.session.TimeFormat());
  view_ = new QTableView(this);
  view_->setObjectName("tblEvents");
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setWordWrap(false);
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setStretchLastSection(true);
  column->addWidget(view_, 1);
  count_ = new QLabel(this);
  count_->setObjectName("lblEventCount");
  column->addWidget(count_);

  connect(kind_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  connect(category_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  connect(text_, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  connect(view_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenEvent(index.row()); });
  connect(view_, &QTableView::activated, this,
          [this](const QModelIndex& index) { OpenEvent(index.row()); });

  Take(feed_.Rebuild(ctx_.session));
  FitColumns();
  view_->scrollToBottom();
}

void Events_Form::FitColumns() {
  view_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  // The widths of the first rows do for a long list (measuring every row
  // would take long); the text column takes the rest.
  const int rows = model_->rowCount();
  // The loop stops before the last column, which stretches. Each width starts from the caption's
  // and grows to the widest cell among the first 500 rows, so a wider cell further down can be cut
  // off.
  for (int c = 0; c + 1 < model_->columnCount(); ++c) {
    int width = view_->horizontalHeader()->sectionSizeHint(c);
    for (int r = 0; r < std::min(rows, kMeasuredRows); ++r) {
      width = std::max(width, view_->sizeHintForIndex(model_->index(r, c)).width());
    }
    view_->setColumnWidth(c, width);
  }
}

void Events_Form::ScaleChanged() { FitColumns(); }

QSize Events_Form::sizeHint() const { return ZoomedSize(900, 480); }

void Events_Form::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::TimeFormatChanged) {
    model_->SetTimeFormat(ctx_.session.TimeFormat());
    FitColumns();
  }
  Take(feed_.Apply(ctx_.session, change));
  MarkShown();
}

void Events_Form::Take(const EventFeedUpdate& update) {
  if (update.Empty()) return;
  const QScrollBar* bar = view_->verticalScrollBar();
  // Has to be read before the model takes the rows, since they raise the bar's maximum and a view
  // at the end would then seem scrolled back. A list too short to scroll has value and maximum
  // equal and counts as at the end.
  const bool atEnd = bar->value() >= bar->maximum();
  const bool wasEmpty = model_->rowCount() == 0;
  model_->Take(update);
  // Appended rows do not change the widths, except the first ones, for until then only the
  // captions had been measured.
  if (update.rebuilt || wasEmpty) FitColumns();
  // Newest last, in sight while nobody scrolled back.
  if (update.rebuilt || atEnd) view_->scrollToBottom();
  ShowCount();
}

// Builds the filter anew from all three controls, so whichever of them changed, the others still
// apply. The view then jumps to the newest event that passes, even if the user had scrolled back.
void Events_Form::ApplyFilter() {
  EventFilter f;
  const int kind = kind_->currentData().toInt();
  f.anyKind = kind < 0;
  if (!f.anyKind) f.kind = static_cast<PacketKind>(kind);
  const int category = category_->currentData().toInt();
  f.anyCategory = category < 0;
  if (!f.anyCategory) f.category = static_cast<EventCategory>(category);
  f.text = text_->text().toStdString();
  model_->SetFilter(f);
  view_->scrollToBottom();
  ShowCount();
}

void Events_Form::ShowCount() {
  const int shown = model_->rowCount();
  // The total comes from the feed and the shown number from the model, so the two differ exactly
  // by the events held back.
  const auto total = static_cast<qulonglong>(feed_.Size());
  count_->setText(model_->Filter().Active()
                      ? QString("%1 of %2 events pass the filter").arg(shown).arg(total)
                      : QString("%1 events").arg(total));
}

void Events_Form::OpenEvent(int row) {
  const EventRow* event = model_->RowAt(row);
  if (!event) return;
  ctx_.session.SetInformationIndex(event->entry);
  if (ViewerWindow* w = ctx_.host.ShowWindow(Information_Form::kId, true)) w->Update();
}

}  // namespace taviron
