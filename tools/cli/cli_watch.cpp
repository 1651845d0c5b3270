// taviron-cli watch: follows the real-time log as switching Real Time on
// does in the workstation (the same session, a poll every 500 ms) and
// prints what each poll brings: the new packet counts, the instrument's
// events with their decoded text, the link going stale and coming back,
// and the log being started again.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_json.h"
#include "cli/cli_parser.h"
#include "cli/cli_session.h"
#include "core/display/number_format.h"
#include "core/information/event_feed.h"
#include "core/limits/limit_report.h"
#include "core/limits/limit_table.h"
#include "core/shell/link_watch.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The workstation's poll interval.
constexpr milliseconds kPollInterval{500};
// How often a sleep between polls looks for SIGINT.
constexpr milliseconds kSignalSlice{20};
// The longest --idle-exit and --stale: a day.
constexpr double kMaxSeconds = 86400;

// Written by the signal handler and read by the polling loop; volatile sig_atomic_t is a type that
// a handler may set without tearing. It is global because a handler gets no context pointer.
volatile std::sig_atomic_t gStopRequested = 0;
void RequestStop(int) { gStopRequested = 1; }

// SIGINT and SIGTERM end the watch after the poll under way; the previous
// handlers come back afterwards.
class StopSignals {
 public:
  // The flag is cleared before the handlers go in: a stop left over from an earlier watch does not
  // end this one, and a signal that arrives right after installation is not wiped out.
  StopSignals() {
    gStopRequested = 0;
    // Zero initialisation leaves sa_flags at 0, so no special handling such as SA_RESTART is asked
    // for.
    struct sigaction a {};
    a.sa_handler = RequestStop;
    sigemptyset(&a.sa_mask);
    sigaction(SIGINT, &a, &savedInt_);
    sigaction(SIGTERM, &a, &savedTerm_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGTERM, &savedTerm_, nullptr);
  }
  // A copy would put the saved handlers back a second time, possibly over ones installed since.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction savedInt_ {};
  struct sigaction savedTerm_ {};
};

// The values here are the defaults for options that are not given. An empty `idleExitSeconds`
// means the watch runs until it is stopped, and empty `log` and `limits` leave the session's own
// choice in place.
struct WatchOptions {
  CommonOptions common;
  std::optional<std::string> log;
  std::optional<std::string> limits;
  bool json = false;
  bool newOnly = false;
  std::optional<double> idleExitSeconds;
  double staleSeconds = 10;
};

milliseconds Millis(double seconds) {
  return milliseconds(static_cast<std::int64_t>(seconds * 1000 + 0.5));
}

// A number of seconds between `low` and `high` (decimals allowed).
CLI::Validator SecondsBetween(double low, double high) {
  return TextCheck([low, high](const std::string& v) -> std::string {
    double x = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
    // Checking `end` rejects trailing text such as "5s". from_chars also parses "nan" and "inf",
    // but the range comparisons are false for the first and exceed `high` for the second. The
    // empty string returned means the value is accepted.
    if (ec == std::errc() && end == v.data() + v.size() && x >= low && x <= high) return "";
    return "'" + Printable(v) + "' is not a number of seconds from " + JsonNumber(low) + " to " +
           JsonNumber(high);
  });
}

double Seconds(milliseconds ms) { return static_cast<double>(ms.count()) / 1000; }

// Prints what a session publishes. The listener set up in Run only queues changes; Report later
// takes the queue and prints it, so output happens in one place, after the session call that
// caused it has returned. The printed marks keep an entry from being told twice when the same
// packets are read again.
class Watch {
 public:
  // The arguments are kept as references, so the session, options and streams have to outlive the
  // Watch.
  Watch(Session& session, const WatchOptions& options, std::ostream& out, std::ostream& err)
      : session_(session), options_(options), out_(out), err_(err) {
    link_.SetStaleAfter(Millis(options.staleSeconds));
  }

  // Subscribes before Follow starts real time, so that the change published by the start is queued
  // too. The listener captures `this` and therefore has to be removed before the Watch goes away.
  int Run() {
    // The monitor is up to date when a listener is told: the transitions
    // this change brought are taken with it.
    const int id = session_.Subscribe([this](const ChangeRecord& c) {
      const auto added = session_.Monitor().LastAdded();
      // The transitions are copied into the queue because several changes may be published before
      // Report runs, and each needs its own.
      pending_.push_back({c, {added.begin(), added.end()}});
    });
    const int rc = Follow();
    session_.Unsubscribe(id);
    return rc;
  }

 private:
  // Returns 2 when real time can't start, otherwise 1 if a printed transition went to red and 0 if
  // none did.
  int Follow() {
    if (const LoadOutcome r = session_.StartRealTime(); r.Failed()) {
      std::string message = r.error ? r.Message() : "real-time collection failed";
      // Keeps an error message of several lines on a single line of the error stream.
      std::replace(message.begin(), message.end(), '\n', ' ');
      err_ << "taviron-cli watch: " << message << "\n";
      return 2;
    }
    // Prints what the log already held, without waiting for the first poll.
    Report();
    Clock::time_point next = Clock::now() + kPollInterval;
    while (!gStopRequested) {
      if (!SleepUntil(next)) break;
      // Deadlines advance by a fixed step, not from the end of the poll, so poll time does not add
      // up as drift. If the poll due at 500 ms ends at 1800 ms, the one due at 1000 runs at once,
      // and since 1500 has passed too, the next is set to about 2300.
      next += kPollInterval;
      // A slow poll does not make the next ones come in a burst.
      if (next < Clock::now()) next = Clock::now() + kPollInterval;
      session_.Poll();
      session_.CheckLoadedFile();
      Report();
      // Checked after Report, which shows the link the changes of this poll; the other way round,
      // a poll that brought packets could still be called stale.
      if (link_.Check() == LinkTransition::WentStale) PrintStale();
      // Flushed once per poll so that a reader on a pipe sees the lines as they come.
      out_.flush();
      // Tested only after a poll, so the end comes with that granularity: --idle-exit 0.1 can't
      // end the watch before the first poll, at about 500 ms.
      if (options_.idleExitSeconds &&
          Clock::now() - link_.LastGrowth() >= Millis(*options_.idleExitSeconds)) {
        break;
      }
    }
    out_.flush();
    return wentRed_ ? 1 : 0;
  }

  // False when a stop was asked for while sleeping.
  static bool SleepUntil(Clock::time_point t) {
    while (!gStopRequested) {
      const Clock::time_point now = Clock::now();
      if (now >= t) return true;
      // Sleeps in slices of at most 20 ms because sleep_for is not bound to return early on a
      // signal; a stop is thus noticed within about one slice instead of a whole poll interval. A
      // time already past returns true above without sleeping.
      std::this_thread::sleep_for(std::min<Clock::duration>(t - now, kSignalSlice));
    }
    return false;
  }

  // Everything the changes published since the last report brought.
  void Report() {
    std::vector<Pending> changes;
    // Swapping empties the queue and leaves the loop with a vector of its own, which a change
    // published meanwhile would not touch.
    changes.swap(pending_);
    for (const auto& [c, transitions] : changes) {
      // The link sees each change before it is printed, so a "resumed" line stands ahead of the
      // poll line that ended the outage.
      if (link_.Observe(c) == LinkTransition::Resumed) PrintResumed();
      switch (c.kind) {
        case ChangeKind::RealTimeStarted:
        case ChangeKind::Polled:
          PrintPoll(c);
          break;
        case ChangeKind::LogRestarted:
          PrintRestarted(c);
          break;
        case ChangeKind::FileTruncated:
        case ChangeKind::FileGone:
        case ChangeKind::FileChanged:
        case ChangeKind::FileRestored:
          // File notices go to the error stream, which keeps the JSON Lines on the output free of
          // plain text.
          err_ << "taviron-cli watch: "
               << (c.kind == ChangeKind::FileRestored
                       ? "the real-time log is back: " + session_.DataFileName()
                       : LoadedFileNotice(session_))
               << "\n";
          break;
        // Other kinds get no line of their own but still pass through the transition and event
        // steps below.
        default:
          break;
      }
      // A log started again holds new packets from entry 1; any other new
      // generation (the log back after it was gone) reads the same packets
      // again, and only those past the ones printed are new.
      if (c.kind == ChangeKind::RealTimeStarted || c.kind == ChangeKind::LogRestarted) {
        // Entry numbers begin again, so the old marks would hide the new packets up to the highest
        // entry printed before.
        printedEntry_ = 0;
        printedTransition_ = {0, 0};
      }
      // Nothing is read from a log that is not the one the store holds.
      if (session_.FileReadable()) events_.Apply(session_, c);
      if (c.kind == ChangeKind::RealTimeStarted && options_.newOnly) {
        // What the log held at the start counts as told.
        if (!transitions.empty()) {
          printedTransition_ = {transitions.back().entry, transitions.back().sensor};
        }
        printedEntry_ = events_.LastEntry();
        // Skipping PrintTransitions also means that a sensor already red in the initial content
        // does not set wentRed_, and so does not affect the exit code.
        continue;
      }
      PrintTransitions(transitions);
      if (session_.FileReadable()) PrintEvents();
    }
  }

  void Line(const std::string& text) { out_ << text << '\n'; }

  // The "new" numbers come from the change, but the total is read from the session when printing;
  // if several changes are waiting, the total in the first line already includes the later ones.
  void PrintPoll(const ChangeRecord& c) {
    const std::int64_t hk = c.Added(ListId::Housekeeping).Size();
    const std::int64_t sci = c.Added(ListId::Science).Size();
    const std::int64_t info = c.Added(ListId::Information).Size();
    const std::int64_t all = session_.Counts().LanderPacketCount;
    if (options_.json) {
      Line(JsonLine()
               .Text("type", "poll")
               .Int("lander_packets", all)
               .Int("new_lander_packets", c.landerPackets.Size())
               .Int("housekeeping", hk)
               .Int("science", sci)
               .Int("information", info)
               .Str());
      return;
    }
    Line("poll\t+" + Dec(c.landerPackets.Size()) + " lander packets (" + Dec(all) +
         " in all)\thousekeeping +" + Dec(hk) + "\tscience +" + Dec(sci) + "\tinformation +" +
         Dec(info));
  }

  void PrintRestarted(const ChangeRecord& c) {
    if (options_.json) {
      Line(
          JsonLine().Text("type", "restarted").Int("lander_packets", c.landerPackets.Size()).Str());
      return;
    }
    Line("restarted\tthe real-time log was started again (" + Dec(c.landerPackets.Size()) +
         " lander packets)");
  }

  // The transitions past the last one printed (entry, then sensor).
  void PrintTransitions(const std::vector<LimitTransition>& transitions) {
    for (const LimitTransition& t : transitions) {
      // Pairs compare by entry first and then by sensor: after {7, 3}, the key {7, 2} is skipped
      // while {7, 4} and {8, 1} are printed. This relies on transitions arriving in that order.
      const std::pair<std::int64_t, int> key{t.entry, t.sensor};
      if (key <= printedTransition_) continue;
      printedTransition_ = key;
      // Stays set even if the sensor recovers, because the exit code reports on the whole watch.
      if (IsRed(t.state)) wentRed_ = true;
      // The transition's own keys after the type.
      Line(options_.json ? "{\"type\":\"transition\"," + TransitionJson(t).substr(1)
                         : "transition\t" + TransitionText(t));
    }
  }

  // The events of the feed past the last one printed.
  void PrintEvents() {
    const std::vector<EventRow>& rows = events_.Rows();
    // Finds the first row whose entry is greater than the mark, which needs rows sorted by entry:
    // with 12 printed and rows 10, 12 and 15, printing starts at 15.
    for (auto it = std::upper_bound(
             rows.begin(), rows.end(), printedEntry_,
             [](std::int64_t entry, const EventRow&row) { return entry < row.entry; });
         it != rows.end(); ++it) {
      const EventRow& row = *it;
      printedEntry_ = row.entry;
      if (!options_.json) {
        Line("event\t" + EventLine(row));
        continue;
      }
      Line(JsonLine()
               .Text("type", "event")
               .Int("entry", row.entry)
               .Int("lander_time", row.landerTime)
               .Text("kind", row.KindName())
               .Text("category", EventCategoryName(row.category))
               .Text("text", row.Text())
               .Str());
    }
  }

  // The JSON form carries a UTC timestamp and the age as a number of seconds, the text form a time
  // of day and a worded age.
  void PrintStale() {
    const LinkStatus s = link_.Status();
    if (options_.json) {
      Line(JsonLine()
               .Text("type", "stale")
               .Text("since", UtcTimestampText(s.lastPacket))
               .Number("seconds", Seconds(s.age))
               .Str());
      return;
    }
    Line("stale\tno lander packet since " + TimeOfDayText(s.lastPacket) + " (" + AgeText(s.age) +
         ")");
  }

  void PrintResumed() {
    const milliseconds outage = link_.LastOutage();
    if (options_.json) {
      Line(JsonLine().Text("type", "resumed").Number("after_seconds", Seconds(outage)).Str());
      return;
    }
    Line("resumed\tlander packets again after " + AgeText(outage));
  }

  Session& session_;
  const WatchOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  // A change together with the limit transitions it brought, held until the next Report.
  struct Pending {
    ChangeRecord change;
    std::vector<LimitTransition> transitions;
  };
  std::vector<Pending> pending_;
  LinkWatch link_;
  EventFeed events_;
  // Entries count from 1, so 0 means that nothing has been printed yet; the same goes for the pair
  // below.
  std::int64_t printedEntry_ = 0;
  std::pair<std::int64_t, int> printedTransition_{0, 0};
  bool wentRed_ = false;
};

}  // namespace

int RunWatchCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  WatchOptions o;
  CommandParser parser(
      "watch",
      "Follows the real-time log as switching Real Time on does (a poll every 500 ms) and prints "
      "what arrives, one line each: 'poll' (the new packet counts; the log's content at the start "
      "is the first), 'transition' (a sensor's limit state changed), 'event' (an information "
      "packet with its decoded text), 'stale' (no lander packet for the --stale time), 'resumed' "
      "(packets again) and 'restarted' (the log was "
      "started again).  Ends after --idle-exit seconds without growth, or on SIGINT.  Exit 0 "
      "done, 1 when a sensor went red during the watch, 2 on an error.");
  parser.AddBaseDirOption(o.common);
  parser.App().add_flag_callback(
      "--no-byte-reverse", [&o] { o.common.byteReverse = false; },
      "read the log's words high byte first (Byte Reverse off)");
  parser
      .AddOptional("--limits", o.limits,
                   "the limits file to watch with, instead of EGSE_info\\Limits.txt")
      ->type_name("FILE");
  parser
      .AddOptional("--log", o.log,
                   "the real-time log to follow, instead of line 3 of Taviron_Files.txt")
      ->type_name("FILE");
  parser.App()
      .add_flag("--json", o.json,
                "JSON Lines: one object a line with a 'type' key (poll, transition, event, stale, "
                "resumed, restarted); a transition has the keys entry, lander_time, sensor, "
                "label, value, state and previous")
      ->default_str("");
  parser.App()
      .add_flag("--new-only", o.newOnly,
                "what the log holds at the start is only counted (the first poll line): "
                "transitions and events from what arrives after")
      ->default_str("");
  parser.App()
      .add_option("--idle-exit", o.idleExitSeconds,
                  "end after SECONDS without growth of the log (0.1 to 86400, decimals allowed)")
      ->type_name("SECONDS")
      ->check(SecondsBetween(0.1, kMaxSeconds));
  parser.App()
      .add_option("--stale", o.staleSeconds,
                  "the link is stale after SECONDS without growth (default 10; 0.1 to 86400)")
      ->type_name("SECONDS")
      ->check(SecondsBetween(0.1, kMaxSeconds));
  if (std::optional<int> rc = parser.Parse(args, out, err)) return *rc;

  std::optional<Session> session;
  if (int rc = StartSession(o.common, session, err, "watch"); rc != 0) return rc;
  // The path has to be set before Run, whose StartRealTime opens the log.
  if (o.log) session->SetRealTimeLogPath(*o.log);
  if (o.limits) {
    const LimitTableResult limits = LoadLimitTable(*o.limits, &session->Sensors());
    // A file named on the command line has to exist: `missing` is an error here even if a table
    // was returned.
    if (!limits.table || limits.missing) {
      err << "taviron-cli watch: "
          << (limits.error ? limits.error->message : PrintablePath(*o.limits) + ": file not found")
          << "\n";
      return 2;
    }
    // Installed before the watch starts, so that the log's initial content is judged by these
    // limits too.
    session->SetLimitTable(*limits.table);
  }
  // Lives until after Run has returned, so the handlers cover the whole watch. Before this point,
  // SIGINT acts as it did for the process, which lets a slow start be interrupted.
  const StopSignals signals;
  return Watch(*session, o, out, err).Run();
}

}  // namespace taviron
