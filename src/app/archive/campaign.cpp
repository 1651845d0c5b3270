#include "app/archive/campaign.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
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

QTableWidgetItem* Cell(const QString& text, bool number = false) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QTableWidgetItem* Number(std::int64_t v) { return Cell(QString::number(v), true); }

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

  table_ = new QTableWidget(this);
  table_->setObjectName("tblRecordings");
  const QStringList headers{"Recording",   "Path",        "Format",       "Byte reverse",
                            "Size",        "Lander pkts", "Housekeeping", "Science",
                            "Information", "Warnings",    "Tests passed", "Tests failed",
                            "Worst limit", "Added",       "Updated"};
  table_->setColumnCount(static_cast<int>(headers.size()));
  table_->setHorizontalHeaderLabels(headers);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(table_, 1);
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
  connect(table_, &QTableWidget::cellDoubleClicked, this,
          [this](int r, int) { Load_Recording(r); });
  Refresh();
}

QSize Campaign::sizeHint() const { return {900, 360}; }

void Campaign::OpenUrl() {
  const std::string text = url_->text().trimmed().toStdString();
  // The field shows the URL without a password; unchanged, it stays as set.
  if (text != DisplayUrl(ArchiveUrlSetting())) {
    if (const std::string error = SetArchiveUrlSetting(text); !error.empty()) {
      ctx_.dialogs.Message(error, MessageButtons::Ok);
      url_->setText(QString::fromStdString(DisplayUrl(ArchiveUrlSetting())));
      return;
    }
  }
  Refresh();
}

void Campaign::Refresh() {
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
    if (const auto state = ParseLimitState(a.worstLimitState); state && Severity(*state) > 0) {
      worst->setForeground(Severity(*state) == 2 ? QColor(255, 0, 0) : QColor(160, 120, 0));
    }
    table_->setItem(r, c++, worst);
    table_->setItem(r, c++, Cell(QString::fromStdString(a.addedAt)));
    table_->setItem(r, c++, Cell(QString::fromStdString(a.updatedAt)));
  }
  table_->resizeColumnsToContents();
  status_->setText(QString("%1 recordings in %2")
                       .arg(recordings_.size())
                       .arg(QString::fromStdString(opened.archive->Name())));
}

void Campaign::Load_Recording(int row) {
  if (row < 0 || row >= static_cast<int>(recordings_.size())) return;
  // A copy: the table may be read again while the file is checked.
  const ArchivedRecording a = recordings_[static_cast<size_t>(row)];
  const auto format = ParseFormat(a.format);
  if (!format) return;
  // The file at the path may have been replaced since it was archived.
  // The check reads the file on a worker thread, so that the polls go on.
  QProgressDialog progress(QString::fromStdString("Checking " + a.path + " against the archive"),
                           "Cancel", 0, 0, this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  std::atomic<bool> cancel{false};
  std::future<std::optional<std::string>> check = std::async(
      std::launch::async, [&] { return CheckArchivedFile(a, [&](double) { return !cancel; }); });
  while (check.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) {
    QCoreApplication::processEvents();
    if (progress.wasCanceled()) cancel = true;
  }
  const std::optional<std::string> changed = check.get();
  progress.close();
  if (!changed) return;
  if (!changed->empty()) {
    ctx_.dialogs.Message(*changed + ".\nIt is not loaded: it is not what the archive holds.",
                         MessageButtons::Ok);
    return;
  }
  ctx_.host.LoadRecording(a.path, *format, a.byteReverse);
}

void Campaign::Remove_Recording() {
  const QList<QTableWidgetItem*> selected = table_->selectedItems();
  if (selected.isEmpty()) {
    ctx_.dialogs.Message("Please select the recording to remove", MessageButtons::Ok);
    return;
  }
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
  Refresh();
}

}  // namespace taviron
