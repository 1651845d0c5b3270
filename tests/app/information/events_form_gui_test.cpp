// The Events window over the CSS sample: every event of the feed with its
// decoded text, warnings and limit events marked in colour and in words,
// the filters, following a growing log, and the double click that opens
// the information window on the packet.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <string>

#include "app/information/events_form.h"
#include "app/information/information_form.h"
#include "core/shell/session.h"
#include "support/sample_workstation.h"

namespace taviron {
namespace {

// Columns count from zero. The category cell holds the word for a warning or limit event and is
// empty for a normal one.
constexpr int kCategoryColumn = 3;
constexpr int kTextColumn = 4;

class EventsFormTest : public test::SampleWorkstation {
 protected:
  // The cast is unchecked, so it is right only while Events_Form::kId opens an Events_Form.
  Events_Form* Open() {
    return static_cast<Events_Form*>(mdi_->ShowWindow(Events_Form::kId, true));
  }
};

TEST_F(EventsFormTest, EveryEventWithItsTextAndWarningsMarkedInColourAndWords) {
  LoadSample();
  Events_Form* w = Open();
  const EventListModel* m = w->Model();
  ASSERT_GT(m->rowCount(), 0);
  EXPECT_EQ(static_cast<size_t>(m->rowCount()), w->Feed().Size());
  int warnings = 0;
  for (int r = 0; r < m->rowCount(); ++r) {
    // With no filter set, row r of the model stands for row r of the feed, which lets the loop
    // compare the two by index.
    const EventRow& e = w->Feed().Rows()[static_cast<size_t>(r)];
    EXPECT_EQ(m->index(r, kTextColumn).data().toString().toStdString(), e.Text());
    const bool marked = m->index(r, 0).data(Qt::BackgroundRole).isValid();
    const QString word = m->index(r, kCategoryColumn).data().toString();
    EXPECT_EQ(marked, e.category != EventCategory::Normal) << "entry " << e.entry;
    EXPECT_EQ(word.isEmpty(), e.category == EventCategory::Normal) << "entry " << e.entry;
    // The comparison adds 1 for a warning and 0 otherwise. The total guards against a sample in
    // which the marking of warnings would go untested.
    warnings += e.category == EventCategory::Warning;
  }
  EXPECT_GT(warnings, 0) << "the sample has warning events";
}

TEST_F(EventsFormTest, FiltersByKindCategoryAndText) {
  LoadSample();
  Events_Form* w = Open();
  // The expected count comes from FilterEvents over the unfiltered feed, so the check is that the
  // boxes reach the filter, not that a fixed number of events exists.
  const auto count = [&](const EventFilter& f) {
    return static_cast<int>(FilterEvents(w->Feed().Rows(), f).size());
  };
  w->CategoryBox()->setCurrentIndex(w->CategoryBox()->findText("Warnings"));
  EventFilter warnings;
  warnings.anyCategory = false;
  warnings.category = EventCategory::Warning;
  EXPECT_EQ(w->Model()->rowCount(), count(warnings));
  // Without this, a filter that let the whole feed through could still pass.
  EXPECT_LT(w->Model()->rowCount(), static_cast<int>(w->Feed().Size()));

  // The category goes back to its first entry so that the Warnings choice does not also cut out
  // the acceptance reports looked for next.
  w->CategoryBox()->setCurrentIndex(0);
  w->KindBox()->setCurrentIndex(w->KindBox()->findText("Acceptance Success"));
  // Typed in lower case while the event text holds C02B: the match has to ignore case.
  w->TextBox()->setText("c02b");
  ASSERT_EQ(w->Model()->rowCount(), 1);
  const EventRow* row = w->Model()->RowAt(0);
  EXPECT_EQ(row->kind, PacketKind::AcceptanceSuccess);
  EXPECT_NE(row->Text().find("C02B"), std::string::npos);
  w->TextBox()->setText("no such words");
  EXPECT_EQ(w->Model()->rowCount(), 0);
}

TEST_F(EventsFormTest, APollAppendsItsEventsAndTheListFollows) {
  WriteLog(100);
  mdi_->ToggleRealTimeCollection();
  Events_Form* w = Open();
  const int before = w->Model()->rowCount();
  WriteLog(Records());
  mdi_->Poll();
  ASSERT_GT(w->Model()->rowCount(), before);
  // A second feed built in one go from the same session is the yardstick. Rows appended by the
  // poll must equal it, with no event lost, doubled or out of order.
  EventFeed whole;
  whole.Rebuild(*session_);
  EXPECT_EQ(w->Feed().Rows(), whole.Rows()) << "the appended rows are the full load's";
  const QScrollBar* bar = w->View()->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum()) << "the newest event is in sight";
}

TEST_F(EventsFormTest, ADoubleClickOpensTheInformationWindowOnThePacket) {
  LoadSample();
  Events_Form* w = Open();
  w->TextBox()->setText("c02b");
  ASSERT_GE(w->Model()->rowCount(), 1);
  // Row 0 of the filtered list is not entry 0, so the packet's own entry number is kept for the
  // comparison with the scroll bar below.
  const std::int64_t entry = w->Model()->RowAt(0)->entry;
  w->OpenEvent(0);
  auto* info = static_cast<Information_Form*>(mdi_->FindWindow(Information_Form::kId));
  // A static_cast of a null pointer stays null, so this still catches a window that did not open.
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->ScrollBar()->value(), entry);
  EXPECT_EQ(info->View().kindLabel, std::string(KindLabel(PacketKind::AcceptanceSuccess)));
}

}  // namespace
}  // namespace taviron
