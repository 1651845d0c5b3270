// The events feed: the information window's decoding as a list, its
// categories, its incremental growth on a poll and its filter.
#include "core/information/event_feed.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/information/information_display.h"
#include "support/information_fixture.h"
#include "support/session_helpers.h"

namespace taviron {
namespace {

using testing_info::InformationTest;
using testing_info::kHeaterChannel;
using testing_info::WithWords;

namespace fs = std::filesystem;

// The used decoded lines of the window's view, joined as the feed joins
// them.
std::string WindowText(const InformationDisplay& view) {
  // Finds the last line that holds text instead of stopping at the first empty one, because a
  // decoding can have gaps: the connection test reads "Connection Test |  | All OK", with an empty
  // second line that must be kept.
  int used = 0;
  for (int n = 1; n <= kDecodedLineCount; ++n) {
    if (!view.decoding.Line(n).text.empty()) used = n;
  }
  std::string text;
  for (int n = 1; n <= used; ++n) {
    if (n > 1) text += kEventLineSeparator;
    text += view.decoding.Line(n).text;
  }
  return text;
}

// Every event of the feed reads as the information window shows its entry,
// and every information entry but the empty slots is in the feed.
void ExpectFeedIsTheWindowsDecoding(const Session& session, const EventFeed& feed) {
  const EntryList& list = session.Store().InformationList;
  // `k` walks the entries from 1 while `row` walks the feed from 0 and moves on only for entries
  // that aren't empty. This checks the order of the rows along with their content.
  std::size_t row = 0;
  for (std::int64_t k = 1; k <= list.Count(); ++k) {
    if (list[k].Kind == PacketKind::Empty) {
      // An empty slot has no row, and -1 says so, since 0 is a valid row.
      EXPECT_EQ(feed.RowOfEntry(k), -1) << "entry " << k;
      continue;
    }
    // Guards the index on the next line. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    ASSERT_LT(row, feed.Size()) << "entry " << k << " is missing";
    const EventRow& r = feed.Rows()[row++];
    const InformationDisplay view = BuildInformationDisplay(session, k);
    EXPECT_EQ(r.entry, k);
    EXPECT_EQ(r.landerTime, list[k].LanderTime);
    EXPECT_EQ(r.KindLabel(), view.kindLabel) << "entry " << k;
    EXPECT_EQ(r.Text(), WindowText(view)) << "entry " << k;
  }
  // Catches surplus rows at the end of the feed, which the loop would never look at.
  EXPECT_EQ(row, feed.Size());
}

TEST(EventFeedSampleTest, EveryEventReadsAsTheInformationWindowShowsIt) {
  const fs::path sample = fs::path(TAVIRON_SOURCE_DIR) / "sample";
  StartupResult start = StartUp(sample.string());
  ASSERT_TRUE(start.session) << (start.error ? start.error->message : "");
  Session& session = *start.session;
  const LoadOutcome load = session.Load((sample / "css_sample.dat").string(), FileFormat::CSS);
  ASSERT_FALSE(load.Failed()) << load.Message();

  EventFeed feed;
  // A load is a new generation to an empty feed, so the first Apply() reads everything and reports
  // all its rows as new.
  const EventFeedUpdate update = feed.Apply(session, *load.change);
  EXPECT_TRUE(update.rebuilt);
  EXPECT_EQ(update.count, feed.Size());
  ASSERT_GT(feed.Size(), 10u);
  ExpectFeedIsTheWindowsDecoding(session, feed);

  // The sample's 28 V current passes its safe limit: those events are
  // limit events, though the summary calls them warnings.
  EventFilter limits;
  // A default filter lets every event through, so the flag has to be cleared for the category to
  // have an effect.
  limits.anyCategory = false;
  limits.category = EventCategory::Limit;
  // The result holds indexes into feed.Rows(), not copies of the rows.
  const std::vector<std::size_t> rows = FilterEvents(feed.Rows(), limits);
  ASSERT_FALSE(rows.empty());
  bool safe = false;
  for (std::size_t i : rows) {
    const EventRow& r = feed.Rows()[i];
    EXPECT_EQ(r.kind, PacketKind::WarningAnomalousEvent);
    // Other limit events may be among the rows, so it is enough that one of them is a safe limit
    // violation.
    safe = safe || r.Text().starts_with("Safe limit violation");
  }
  EXPECT_TRUE(safe);
}

class EventFeedTest : public InformationTest {
 protected:
  // Words 10 and 11 are the same for each event number, so cases built with this helper differ
  // only in the event.
  static sim::PacketBuilder Warning(std::uint16_t event) {
    return WithWords(sim::Event(0x0200, event), {{10, kHeaterChannel}, {11, 0x8000}});
  }
  // The one event of a file of that packet (valid until the next call).
  EventRow RowOf(const sim::PacketBuilder& packet) {
    // Each call loads a new file into the fixture's one session and rebuilds the shared feed, so
    // nothing of the previous packet remains.
    LoadPackets({packet});
    feed_.Rebuild(State());
    // EXPECT is used because ASSERT can't stand in a function that returns a value. The blank row
    // below keeps a failed load from indexing an empty feed.
    EXPECT_EQ(feed_.Size(), 1u);
    return feed_.Size() == 1 ? feed_.Rows()[0] : EventRow{};
  }
  EventFeed feed_;
};

// The event number alone doesn't settle the category. 55007 is a limit event under 0x0200 but an
// unknown, normal one under 0x0100. For 55001 word 10 decides: 43520 gives a normal start, 1 gives
// a warning.
TEST_F(EventFeedTest, CategoryOfEachKindOfEvent) {
  struct Case {
    const char* what;
    sim::PacketBuilder packet;
    EventCategory category;
    const char* start;  // of the text
  };
  std::vector<std::uint16_t> anomalies(17, 1);
  const std::vector<Case> cases = {
      {"safe limit", Warning(55007), EventCategory::Limit, "Safe limit violation | Heater current"},
      {"operating excursion", Warning(55008), EventCategory::Limit, "Operating limit excursion"},
      {"operating return", Warning(55009), EventCategory::Limit, "Operating limit return"},
      {"timeout", Warning(55003), EventCategory::Warning, "Taviron Timeout"},
      {"connection test", sim::Event(0x0200, 0), EventCategory::Normal,
       "Connection Test |  | All OK"},
      {"rejected telecommand", WithWords(sim::Acceptance(0x0200), {{11, 4}, {12, 0x1111}}),
       EventCategory::Warning, "Packet ID of rejected packet"},
      {"accepted telecommand", sim::Acceptance(0x0100), EventCategory::Normal,
       "Packet ID of accepted packet"},
      {"clean power-on", WithWords(sim::Event(0x0100, 55001), {{10, 43520}}), EventCategory::Normal,
       "Taviron Power-on start | Normal startup"},
      {"power-on anomalies", WithWords(sim::Event(0x0100, 55001), {{10, 1}}),
       EventCategory::Warning, "Taviron Power-on start | Anomalies detected"},
      {"limit identifier as a progress event", WithWords(sim::Event(0x0100, 55007), {}),
       EventCategory::Normal, "Unknown Event ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EventRow r = RowOf(c.packet);
    EXPECT_EQ(r.category, c.category);
    // Only the start is compared, so a case needs no more text than it takes to show which
    // decoding was chosen.
    EXPECT_TRUE(r.Text().starts_with(c.start)) << r.Text();
  }
}

// The first packet is the one that counts as a limit event in a CSS file. Here it is a plain
// warning, because the category comes from the kind of packet alone when there is no decoded text.
TEST_F(EventFeedTest, OskEventsAreListedByKindWithoutText) {
  LoadPackets({Warning(55007), sim::Event(0x0100, 55003), sim::Acceptance(0x0100)}, false,
              FileFormat::OSK);
  EventFeed feed;
  feed.Rebuild(State());
  ASSERT_EQ(feed.Size(), 3u);
  EXPECT_EQ(feed.Rows()[0].category, EventCategory::Warning);
  EXPECT_EQ(feed.Rows()[1].category, EventCategory::Normal);
  EXPECT_EQ(feed.Rows()[2].category, EventCategory::Normal);
  for (const EventRow& r : feed.Rows()) EXPECT_EQ(r.Text(), "");
}

// A poll appends only the new entries, and the feed is then what a feed
// built afresh gives; a new generation builds it again.
TEST_F(EventFeedTest, PollAppendsAndNewGenerationRebuilds) {
  const std::string log = Path("tmlog.dat");
  State().SetRealTimeLogPath(log);
  sim::LanderFile first(282);
  // The housekeeping packet is no event, so the feed holds one row after the start although the
  // log has two packets.
  first.NewRecord().Add(Warning(55003)).Add(sim::Housekeeping(1));
  ASSERT_TRUE(first.Write(log, true));
  // Set before StartRealTime(), so that the first read already takes the words in the order they
  // were written. The end of this test shows that the other order gives different rows.
  State().SetByteReverse(true);
  const LoadOutcome start = State().StartRealTime();
  ASSERT_FALSE(start.Failed()) << start.Message();
  EventFeed feed;
  feed.Apply(State(), *start.change);
  ASSERT_EQ(feed.Size(), 1u);
  // A copy, because appending may move the rows in memory and a reference would then dangle.
  const EventRow before = feed.Rows()[0];

  sim::LanderFile more(282);
  more.NewRecord().Add(sim::Acceptance(0x0100)).Add(Warning(55007));
  more.NewRecord().Add(sim::Event(0x0100, 55107));
  ASSERT_TRUE(more.Append(log, true));
  const ChangeRecord poll = PollOnce(State(), 2);
  const EventFeedUpdate update = feed.Apply(State(), poll);
  EXPECT_FALSE(update.rebuilt);
  // `first` is the index of the first new row and `count` the number added: one row was there, and
  // the acceptance, 55007 and 55107 packets become rows 1 to 3.
  EXPECT_EQ(update.first, 1u);
  EXPECT_EQ(update.count, 3u);
  EXPECT_EQ(feed.Rows()[0], before);
  EXPECT_EQ(feed.Rows()[2].category, EventCategory::Limit);
  EventFeed fresh;
  fresh.Rebuild(State());
  // Growing the feed poll by poll must give the same rows as reading the whole log at once.
  EXPECT_EQ(feed.Rows(), fresh.Rows());
  ExpectFeedIsTheWindowsDecoding(State(), feed);

  // Nothing new: nothing changes.
  EXPECT_TRUE(feed.Apply(State(), NothingNew(State())).Empty());
  EXPECT_EQ(feed.Size(), 4u);

  // The other byte order reads other words: everything is read again.
  const EventFeedUpdate again = feed.Apply(State(), State().SetByteReverse(false));
  EXPECT_TRUE(again.rebuilt);
  // The feed keeps the generation its rows were read in; after the rebuild it matches the session
  // again.
  EXPECT_EQ(feed.Generation(), State().Generation());
  EXPECT_NE(feed.Rows(), fresh.Rows());
}

// While the loaded file is away nothing is read from it: the rows stay as
// they were, and are read again when it is back.
TEST_F(EventFeedTest, RowsStayWhileTheFileIsAway) {
  const std::string file = LoadPackets({Warning(55007), sim::Acceptance(0x0100)});
  EventFeed feed;
  feed.Rebuild(State());
  // A copy is needed here: a reference would compare the feed with itself in the checks below.
  const std::vector<EventRow> read = feed.Rows();
  // Renamed, not deleted, so that the same content can come back under the same path.
  fs::rename(file, file + ".away");
  const std::optional<ChangeRecord> gone = State().CheckLoadedFile();
  ASSERT_TRUE(gone && gone->kind == ChangeKind::FileGone);
  // An empty update tells a window that it has nothing to redraw, though the session did report a
  // change.
  EXPECT_TRUE(feed.Apply(State(), *gone).Empty());
  EXPECT_EQ(feed.Rows(), read);
  fs::rename(file + ".away", file);
  const std::optional<ChangeRecord> back = State().CheckLoadedFile();
  ASSERT_TRUE(back && back->kind == ChangeKind::FileRestored);
  // The return of the file counts as a rebuild even though the rows turn out the same, so users of
  // the update must not take `rebuilt` to mean different content.
  EXPECT_TRUE(feed.Apply(State(), *back).rebuilt);
  EXPECT_EQ(feed.Rows(), read);
}

TEST_F(EventFeedTest, FilterByKindCategoryAndTextWithoutCase) {
  LoadPackets({Warning(55007), Warning(55003), sim::Acceptance(0x0100),
               WithWords(sim::Event(0x0100, 55107), {{10, 4}})});
  EventFeed feed;
  feed.Rebuild(State());
  ASSERT_EQ(feed.Size(), 4u);
  // Starts from the default filter and lets the case set its own fields, so each case shows just
  // what it narrows.
  auto only = [](auto set) {
    EventFilter f;
    set(f);
    return f;
  };
  struct Case {
    const char* what;
    EventFilter filter;
    std::vector<std::size_t> rows;
  };
  // Row 0 is a limit event and row 1 a warning, yet both are of the same packet kind: the kind
  // finds {0, 1}, the category only {1}. Conditions are combined with "and": row 1 holds the text
  // "timeout" and row 3 has the normal progress kind, but no row has both, so the last case is
  // empty.
  const std::vector<Case> cases = {
      {"everything", EventFilter{}, {0, 1, 2, 3}},
      {"kind",
       only([](EventFilter& f) {
         f.anyKind = false;
         f.kind = PacketKind::WarningAnomalousEvent;
       }),
       {0, 1}},
      {"category",
       only([](EventFilter& f) {
         f.anyCategory = false;
         f.category = EventCategory::Warning;
       }),
       {1}},
      {"decoded text, other case",
       only([](EventFilter& f) { f.text = "HEATER CURRENT reading"; }),
       {0}},
      {"kind label text", only([](EventFilter& f) { f.text = "acceptance success"; }), {2}},
      {"decoded number", only([](EventFilter& f) { f.text = "mode 4 execution"; }), {3}},
      {"kind and text",
       only([](EventFilter& f) {
         f.anyKind = false;
         f.kind = PacketKind::NormalProgressEvent;
         f.text = "timeout";
       }),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FilterEvents(feed.Rows(), c.filter), c.rows);
    // Active() is false for the default filter alone, so it tells whether anything is being
    // narrowed.
    EXPECT_EQ(c.filter.Active(), std::string(c.what) != "everything");
  }
  // From a row on, as a window filters what a poll appended.
  EXPECT_EQ(FilterEvents(feed.Rows(), EventFilter{}, 3), (std::vector<std::size_t>{3}));
}

TEST_F(EventFeedTest, EventLineIsTabSeparated) {
  // Word 10 carries the 4 that appears in "Mode 4", and Time() sets the second field. The line is
  // made of the entry number, lander time, kind label, category in lower case and decoded text.
  const EventRow r = RowOf(WithWords(sim::Event(0x0100, 55107), {{10, 4}}).Time(40852));
  EXPECT_EQ(EventLine(r),
            "1\t40852\tNormal Progress Event\tnormal\tMode 4 execution just completed");
}

}  // namespace
}  // namespace taviron
