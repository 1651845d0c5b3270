// Every window of the registry at the zooms of the View menu, on the sample
// recording: no text is cut off by the control that shows it, no two texts
// overlap, and every text of a picture area stays inside the area.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/display/picture_area_widget.h"
#include "app/display/twips.h"
#include "app/shell/egse_mdi.h"
#include "app/shell/viewer_window.h"
#include "app/shell/window_registry.h"
#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_list.h"
#include "core/viewers/auxiliary_display.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// A text as drawn, in the window's coordinates.
struct TextBox {
  QRectF box;
  QString text;
  QString where;
};

// The rectangle the text of a label takes within it.
QRectF LabelTextBox(const QLabel* label) {
  const QFontMetricsF fm(label->font());
  const QRect area = label->contentsRect();
  double width = 0;
  for (const QString& line : label->text().split(QLatin1Char('\n'))) {
    width = std::max(width, fm.horizontalAdvance(line));
  }
  if (label->wordWrap()) width = std::min<double>(width, area.width());
  const double height = label->wordWrap() ? label->heightForWidth(area.width())
                                          : fm.height() * (label->text().count('\n') + 1);
  double left = area.left();
  if (label->alignment() & Qt::AlignRight) left = area.right() + 1 - width;
  if (label->alignment() & Qt::AlignHCenter) left = area.left() + (area.width() - width) / 2;
  double top = area.top();
  if (label->alignment() & Qt::AlignBottom) top = area.bottom() + 1 - height;
  if (label->alignment() & Qt::AlignVCenter) top = area.top() + (area.height() - height) / 2;
  return {left, top, width, height};
}

QString Name(const QWidget* w) {
  return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
}

// Whether `w` and every parent up to `top` are shown (a hidden tab page's
// controls are not drawn).
bool Shown(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w; p && p != top; p = p->parentWidget()) {
    if (p->isHidden()) return false;
  }
  return true;
}

class FormLayoutTest : public ::testing::TestWithParam<std::tuple<std::string, double>> {
 protected:
  void SetUp() override {
    const fs::path sample = fs::path(TAVIRON_SOURCE_DIR) / "sample";
    fs::copy(sample / "EGSE_info", dir_ / "EGSE_info", fs::copy_options::recursive);
    fs::copy(sample / "Taviron_Files.txt", dir_ / "Taviron_Files.txt");
    fs::copy(sample / "css_sample.dat", dir_ / "css.dat");
    StartupResult r = StartUp(dir_.string());
    ASSERT_TRUE(r.session) << (r.error ? r.error->message : "");
    session_ = std::make_unique<Session>(std::move(*r.session));
    mdi_ = std::make_unique<EGSE_MDI>(*session_, dialogs_);
    mdi_->resize(2600, 1800);
    mdi_->show();
    ASSERT_TRUE(mdi_->LoadFile((dir_ / "css.dat").string(), FileFormat::CSS));
    mdi_->SetZoom(std::get<1>(GetParam()));
  }
  void TearDown() override { mdi_.reset(); }

  // Selections that show long texts: the housekeeping packet with the
  // longest mode text, the last information packet, a failing short test.
  void Select() {
    Session& s = *session_;
    s.SetHousekeepingIndex(1);
    s.SetInformationIndex(s.Counts().InformationCount);
    const std::vector<std::int64_t> aux = BuildAuxiliaryList(s.Store());
    s.SetAuxiliaryIndex(aux.size() > 1 ? aux[1] : 0);
    s.SetTestMode("Cruise Phase");
    const ShortTestList tests = ListShortTests(s);
    s.SetSelectedTestEntry(tests.Count() >= 2 ? tests.EntryOfTest(2) : 0);
  }

  std::vector<TextBox> Texts(ViewerWindow* w) {
    std::vector<TextBox> texts;
    const auto add = [&](const QWidget* c, QRectF local, const QString& text) {
      texts.push_back(
          {QRectF(c->mapTo(w, local.topLeft().toPoint()), local.size()), text, Name(c)});
    };
    for (QLabel* l : w->findChildren<QLabel*>()) {
      if (!Shown(l, w) || l->text().trimmed().isEmpty()) continue;
      const QRectF box = LabelTextBox(l);
      EXPECT_LE(box.width(), l->contentsRect().width() + 1.0)
          << Here() << "label " << Name(l).toStdString() << " cuts off \""
          << l->text().toStdString() << "\"";
      EXPECT_LE(box.height(), l->height() + 1.0)
          << Here() << "label " << Name(l).toStdString() << " cuts off the lines of \""
          << l->text().toStdString() << "\"";
      add(l, box, l->text());
    }
    // A box that shows a result shows all of it; one the user types into
    // scrolls, as boxes do.
    for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
      if (!Shown(e, w) || e->text().isEmpty() || !e->isReadOnly()) continue;
      const double text = QFontMetricsF(e->font()).horizontalAdvance(e->text());
      EXPECT_LE(text, e->width() - 4.0) << Here() << "box " << Name(e).toStdString()
                                        << " cuts off \"" << e->text().toStdString() << "\"";
    }
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
      if (!Shown(b, w) || b->text().isEmpty() || b->parentWidget()->inherits("QTabBar")) continue;
      const double text = QFontMetricsF(b->font()).horizontalAdvance(b->text());
      EXPECT_LE(text, b->width() + 1.0) << Here() << "button " << Name(b).toStdString()
                                        << " cuts off \"" << b->text().toStdString() << "\"";
    }
    for (PictureAreaWidget* p : w->findChildren<PictureAreaWidget*>()) {
      if (!Shown(p, w)) continue;
      // What the glyphs of each run of text cover: a text's line may reach
      // into the next one (a raised degree sign), its ink may not.
      const QRectF area(0, 0, p->width(), p->height());
      for (const PictureAreaWidget::TextRun& run : p->TextRuns()) {
        if (run.text.trimmed().isEmpty()) continue;
        EXPECT_TRUE(area.adjusted(-1, -1, 1, 1).contains(run.ink))
            << Here() << "text \"" << run.text.toStdString() << "\" leaves "
            << Name(p).toStdString();
        add(p, run.ink, run.text);
      }
    }
    return texts;
  }

  std::string Here() const {
    return std::get<0>(GetParam()) + " at " +
           std::to_string(static_cast<int>(std::lround(std::get<1>(GetParam()) * 100))) + " %: ";
  }

  test::TempDir tmp_{"layout"};
  std::filesystem::path dir_ = tmp_.Path();
  ScriptedDialogs dialogs_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<EGSE_MDI> mdi_;
};

TEST_P(FormLayoutTest, NoTextCutOffOrOverlapping) {
  const std::string id = std::get<0>(GetParam());
  Select();
  ViewerWindow* w = mdi_->ShowWindow(id, true);
  if (!w) GTEST_SKIP() << id << " does not open on the sample";
  QApplication::processEvents();
  // The conversion test with the longest kind of result.
  if (id == "TestForm") {
    w->findChild<QLineEdit*>("txtSensor")->setText("23");
    w->findChild<QLineEdit*>("txtVoltage")->setText("-0.123456789");
    w->findChild<QAbstractButton*>("Command1")->click();
    ASSERT_FALSE(w->findChild<QLineEdit*>("txtValue")->text().isEmpty());
  }
  // Each tab page of a window with tabs in turn.
  const QList<QTabWidget*> tabs = w->findChildren<QTabWidget*>();
  const int pages = tabs.empty() ? 1 : tabs.front()->count();
  for (int page = 0; page < pages; ++page) {
    if (!tabs.empty()) tabs.front()->setCurrentIndex(page);
    QApplication::processEvents();
    const std::vector<TextBox> texts = Texts(w);
    for (size_t i = 0; i < texts.size(); ++i) {
      for (size_t j = i + 1; j < texts.size(); ++j) {
        // Touching is not overlapping: half a pixel of slack each way.
        const QRectF a = texts[i].box.adjusted(0.5, 0.5, -0.5, -0.5);
        const QRectF b = texts[j].box.adjusted(0.5, 0.5, -0.5, -0.5);
        EXPECT_FALSE(a.intersects(b))
            << Here() << "\"" << texts[i].text.toStdString() << "\" ("
            << texts[i].where.toStdString() << ") overlaps \"" << texts[j].text.toStdString()
            << "\" (" << texts[j].where.toStdString() << ")";
      }
    }
  }
}

std::vector<std::string> WindowIds() {
  std::vector<std::string> ids;
  for (const WindowRow& row : WindowRegistry()) ids.emplace_back(row.id);
  return ids;
}

std::string CaseName(const ::testing::TestParamInfo<FormLayoutTest::ParamType>& info) {
  return std::get<0>(info.param) + "_" +
         std::to_string(static_cast<int>(std::lround(std::get<1>(info.param) * 100)));
}

INSTANTIATE_TEST_SUITE_P(EveryWindowEveryZoom, FormLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(WindowIds()),
                                            ::testing::Values(0.75, 1.0, 1.5, 2.0)),
                         CaseName);

}  // namespace
}  // namespace taviron
