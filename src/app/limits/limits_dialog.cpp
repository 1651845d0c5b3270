#include "app/limits/limits_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/display/twips.h"
#include "core/display/user_dialogs.h"
#include "core/shell/session.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

// Field f stands in column 2 + f, so field 3 is column 5.
constexpr int kFirstField = 2;  // columns: sensor, label, the five fields

}  // namespace

Limits_Dialog::Limits_Dialog(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle("Sensor Limits");
  auto* column = new QVBoxLayout(this);
  column->addWidget(new QLabel(
      "A value below a low limit or above a high limit is out of limits; an empty box is no limit "
      "on that side.  The state changes after as many samples in a row as the persistence says.",
      this));
  column->itemAt(0)->widget()->setProperty("wordWrap", true);
  table_ = new QTableWidget(this);
  table_->setObjectName("tblLimits");
  QStringList captions{"Sensor", "Label"};
  for (std::string_view f : kLimitEditFieldNames) {
    QString c = QString::fromUtf8(f.data(), static_cast<qsizetype>(f.size()));
    c[0] = c[0].toUpper();
    captions << c;
  }
  table_->setColumnCount(captions.size());
  table_->setHorizontalHeaderLabels(captions);
  table_->verticalHeader()->hide();
  column->addWidget(table_, 1);
  status_ = new QLabel(this);
  status_->setObjectName("lblLimitsStatus");
  status_->setWordWrap(true);
  column->addWidget(status_);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  save_ = new QPushButton("Save", this);
  save_->setObjectName("cmdSave");
  revert_ = new QPushButton("Revert", this);
  revert_->setObjectName("cmdRevert");
  buttons->addWidget(save_);
  buttons->addWidget(revert_);
  column->addLayout(buttons);

  connect(save_, &QPushButton::clicked, this, [this] { Save(); });
  connect(revert_, &QPushButton::clicked, this, [this] { Revert(); });
  connect(table_, &QTableWidget::itemChanged, this, [this] {
    if (!filling_) edited_ = true;
  });
  // Escape closes it; edited rows are lost only when the user says so.
  CancelOnEscape([this] {
    if (edited_ && ctx_.dialogs.Message("The edited limits are not saved. Close without saving?",
                                        MessageButtons::YesNo) != MessageAnswer::Yes) {
      return;
    }
    ctx_.host.CloseWindow(Id());
  });
  Revert();
}

QSize Limits_Dialog::sizeHint() const { return ZoomedSize(760, 620); }

void Limits_Dialog::ShowRows(const std::vector<LimitEditRow>& rows) {
  filling_ = true;
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const LimitEditRow& row = rows[static_cast<size_t>(r)];
    auto* sensor = new QTableWidgetItem(QString::number(row.sensor));
    // Rows reads the number back with toInt to identify the sensor, so it must not be editable.
    sensor->setFlags(sensor->flags() & ~Qt::ItemIsEditable);
    sensor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The table owns the item and deletes the one it replaces, so refilling leaks nothing.
    table_->setItem(r, 0, sensor);
    auto* label = new QTableWidgetItem(QString::fromStdString(row.label));
    label->setFlags(label->flags() & ~Qt::ItemIsEditable);
    table_->setItem(r, 1, label);
    for (int f = 0; f < kLimitEditFields; ++f) {
      auto* box = new QTableWidgetItem(QString::fromStdString(row.fields[static_cast<size_t>(f)]));
      box->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(r, kFirstField + f, box);
    }
  }
  // Sizes depend on the new contents as well as on the font, so a refill measures them again.
  ScaleChanged();
  filling_ = false;
}

void Limits_Dialog::ScaleChanged() {
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  table_->resizeColumnsToContents();
}

std::vector<LimitEditRow> Limits_Dialog::Rows() const {
  std::vector<LimitEditRow> rows;
  for (int r = 0; r < table_->rowCount(); ++r) {
    LimitEditRow row;
    row.sensor = table_->item(r, 0)->text().toInt();
    row.label = table_->item(r, 1)->text().toStdString();
    for (int f = 0; f < kLimitEditFields; ++f) {
      const QTableWidgetItem* box = table_->item(r, kFirstField + f);
      // A cell without an item counts as an empty box.
      row.fields[static_cast<size_t>(f)] = box ? box->text().toStdString() : std::string();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void Limits_Dialog::Revert() {
  ShowRows(LimitEditRows(ctx_.session.Limits(), ctx_.session.Sensors()));
  // Cleared after the refill: from here on the grid matches the session.
  edited_ = false;
  status_->setText(QString("%1 sensors have limits.").arg(ctx_.session.Limits().Count()));
}

bool Limits_Dialog::Save() {
  const LimitEditResult result = LimitTableFromRows(Rows(), ctx_.session.Sensors());
  if (!result.table) {
    // Rows come back in grid order, so result.row is also the grid row. The cursor goes to the
    // refused box; nothing has been written and edited_ stays as it was.
    table_->setCurrentCell(static_cast<int>(result.row), kFirstField + result.field);
    ctx_.dialogs.Message("The limits are not saved: " + result.error, MessageButtons::Ok);
    return false;
  }
  const std::string path = ctx_.session.ConfigPath(kLimitsPath);
  // A returned string is the error; no value means the file was written. On failure the session
  // keeps its old table.
  if (const std::optional<std::string> error =
          SaveLimitTable(path, *result.table, &ctx_.session.Sensors())) {
    ctx_.dialogs.Message("The limits could not be saved to " + PrintablePath(path) + ": " + *error,
                         MessageButtons::Ok);
    return false;
  }
  // Must be cleared before SetLimitTable: SessionChanged ignores LimitsChanged while edited_ is
  // set, and the grid would not be refilled from the table now in use.
  edited_ = false;
  // Every window sees the new states through the change.
  ctx_.session.SetLimitTable(*result.table);
  status_->setText(QString("Saved %1 (%2 sensors with limits).")
                       .arg(QString::fromStdString(PrintablePath(path)))
                       .arg(result.table->Count()));
  return true;
}

void Limits_Dialog::SessionChanged(const ChangeRecord& change) {
  // Unsaved edits win over a table set elsewhere; Revert is the way to see that table.
  if (change.kind == ChangeKind::LimitsChanged && !edited_) {
    ShowRows(LimitEditRows(ctx_.session.Limits(), ctx_.session.Sensors()));
  }
  MarkShown();
}

}  // namespace taviron
