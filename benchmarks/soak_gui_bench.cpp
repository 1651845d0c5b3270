// Soak run of real-time collection: the workstation collects a growing log
// with every viewer open for a given time while the simulator appends to
// it; the memory is sampled as it goes.  At the end the store is written in
// the batch summary's form, to be compared with `taviron-cli summary` of
// the finished log.
//
//   soak_gui_bench --log PATH --seconds S --config DIR --out FILE
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/information/information_form.h"
#include "app/shell/egse_mdi.h"
#include "app/shell/viewer_window.h"
#include "app/spectra/spectra_form.h"
#include "app/viewers/auxiliary_form.h"
#include "app/viewers/concise_form.h"
#include "app/viewers/housekeeping_form.h"
#include "app/viewers/raw_data.h"
#include "app/viewers/summary.h"
#include "app/viewers/trend_window.h"
#include "core/telemetry/telemetry_file.h"
#include "core/viewers/summary_rows.h"

namespace {

long RssKiB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  // The second field counts resident pages, taken as 4 KiB each: 25600 pages give 102400 KiB,
  // printed as 100 MiB. If the file cannot be read, the result is 0.
  return resident * 4;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string log, config = TAVIRON_SAMPLE_DIR, out = "/tmp/soak-summary.txt";
  int seconds = 600;
  // Arguments are read as name and value pairs. An unknown name is skipped along with its value,
  // and a last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--log") log = argv[i + 1];
    if (a == "--seconds") seconds = std::stoi(argv[i + 1]);
    if (a == "--config") config = argv[i + 1];
    if (a == "--out") out = argv[i + 1];
  }
  taviron::StartupResult start = taviron::StartUp(".", config);
  if (!start.session) {
    std::fprintf(stderr, "%s\n", start.error->message.c_str());
    return 2;
  }
  taviron::Session state = std::move(*start.session);
  // The log path has to be set before collection is switched on below.
  state.SetRealTimeLogPath(log);
  taviron::ScriptedDialogs dialogs;
  taviron::EGSE_MDI mdi(state, dialogs);
  mdi.resize(1600, 1000);
  mdi.show();
  mdi.ToggleRealTimeCollection();
  using namespace taviron;
  for (WindowId id :
       {RawData::kId, Summary::kId, Concise_Form::kId, Housekeeping_form::kId, Auxiliary_form::kId,
        Information_Form::kId, Spectra_Form::kId, TrendWindow::kId}) {
    mdi.ShowWindow(id, true);
  }

  QElapsedTimer clock;
  clock.start();
  // The baseline is taken with all the viewers already open, so the rise printed at the end does
  // not include the cost of opening them.
  const long rssStart = RssKiB();
  std::printf("%8s %12s %12s %10s %12s\n", "time s", "lander pkts", "entries", "RSS MiB",
              "store MiB");
  QTimer sampler;
  // No file has a length of -1, so the first check after the time limit cannot pass for a quiet
  // one.
  std::int64_t lastSize = -1;
  int quietTicks = 0;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    const double t = clock.elapsed() / 1000.0;
    std::printf("%8.0f %12lld %12lld %10.1f %12.1f\n", t,
                static_cast<long long>(state.Counts().LanderPacketCount),
                static_cast<long long>(state.Store().TotalEntries()), RssKiB() / 1024.0,
                static_cast<double>(state.Store().MemoryBytes()) / (1 << 20));
    // Each row is flushed so that a long run can be followed through a pipe or file, and the rows
    // so far survive a crash.
    std::fflush(stdout);
    if (t >= seconds) {
      // Wait for the simulator to stop writing, then take the last poll.
      const std::int64_t size = taviron::FileLength(log);
      // Two checks in a row without growth end the run. With 600 s and the same size at 600, 610
      // and 620 s, quietTicks goes 0, 1, 2 and the loop quits at 620 s; any change of size sets it
      // back to 0. While the log keeps growing, the run goes on past its limit.
      quietTicks = size == lastSize ? quietTicks + 1 : 0;
      lastSize = size;
      if (quietTicks >= 2) app.quit();
    }
  });
  sampler.start(10000);
  app.exec();
  // The event loop has ended and no timer fires any more, so this call collects what was written
  // since the last poll. It must come before the store is written out, or the summary could lack
  // the log's last packets.
  mdi.Poll();
  std::printf("RSS at start %.1f MiB, at end %.1f MiB; store %.1f MiB for %lld entries\n",
              rssStart / 1024.0, RssKiB() / 1024.0,
              static_cast<double>(state.Store().MemoryBytes()) / (1 << 20),
              static_cast<long long>(state.Store().TotalEntries()));

  // Binary mode keeps the line ends as plain newlines on any platform, which a byte comparison
  // with the other summary needs.
  std::ofstream o(out, std::ios::binary);
  o << "DataFileName=" << state.DataFileName() << "\n";
  o << "FileFormat=" << state.FileFormatName() << "\n";
  for (const auto& c : taviron::ListCounters(state.Counts())) o << c.name << "=" << c.value << "\n";
  auto list = [&](const char* title, taviron::ListId id, const taviron::EntryList& l) {
    o << title << "\n";
    // Entries are numbered from 1 up to and including Count(), and the number is passed to the row
    // as well. An empty list leaves just its title line.
    for (std::int64_t k = 1; k <= l.Count(); ++k) o << taviron::SummaryRow(id, l[k], k) << "\n";
  };
  list("[Housekeeping]", taviron::ListId::Housekeeping, state.Store().HousekeepingList);
  list("[Science]", taviron::ListId::Science, state.Store().ScienceList);
  list("[Information]", taviron::ListId::Information, state.Store().InformationList);
  return 0;
}
