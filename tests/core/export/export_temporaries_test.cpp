// The temporaries of the exports: a later export removes those whose
// process is gone, SIGINT and SIGTERM remove the running export's own, and
// an export that runs out of memory is a message with nothing left behind.
// The signal cases run in child processes.
#include "core/export/export_temporaries.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include "core/export/export_file.h"
#include "core/export/spectra_export.h"
#include "support/export_fixture.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using export_test::ExportFixture;
using export_test::ReadFileBytes;
using export_test::WriteFileBytes;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

// Runs `child` in a child process; returns its wait status.
template <typename Child>
int InChild(Child child) {
  const pid_t pid = fork();
  if (pid == 0) {
    child();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

class ExportTemporariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fx_.Path("out");
    fs::create_directories(folder_);
    target_ = folder_ + "/data.txt";
    WriteFileBytes(target_, "earlier");
  }
  ExportFixture fx_;
  std::string folder_;
  std::string target_;
};

TEST_F(ExportTemporariesTest, TemporariesOfEndedProcessesAreRemovedByTheNextExport) {
  const std::string dead = std::to_string(EndedProcess());
  const std::string self = std::to_string(getpid());
  const std::set<std::string> kept = {
      ".data.txt.export-1-bbbbbbbbbbbb",          // its process runs
      ".other.txt.export-" + dead + "-dddddddd",  // another target's
      ".data.txt.export-0123456789ab",            // no process id
      "data.txt.export-" + dead + "-x",           // not a temporary's name
  };
  const std::set<std::string> stale = {
      ".data.txt.export-" + dead + "-aaaaaaaaaaaa",
      ".data.txt.export-" + self + "-cccccccccccc",  // this process, no export running
  };
  for (const auto& names : {kept, stale}) {
    for (const std::string& name : names) WriteFileBytes(folder_ + "/" + name, "partial");
  }
  ExportFile out;
  ASSERT_FALSE(out.Create(target_));
  EXPECT_TRUE(IsRegisteredTemporary(out.TemporaryPath()));
  out.Append("new");
  ASSERT_FALSE(out.Commit());
  EXPECT_FALSE(IsRegisteredTemporary(out.TemporaryPath()));

  std::set<std::string> expected = kept;
  expected.insert("data.txt");
  EXPECT_EQ(Names(folder_), expected);
  EXPECT_EQ(ReadFileBytes(target_), "new");
}

TEST_F(ExportTemporariesTest, InterruptedExportRemovesItsTemporary) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const int status = InChild([&] {
      InstallExportSignalHandlers();
      ExportFile out;
      if (out.Create(target_)) _exit(3);
      for (int i = 0; i < 300000; ++i) out.Append("0123456789");  // on disk, in part
      raise(signal);
      _exit(4);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Names(folder_), std::set<std::string>{"data.txt"});
    EXPECT_EQ(ReadFileBytes(target_), "earlier");
  }
}

TEST_F(ExportTemporariesTest, TemporaryOfAKilledExportGoesWithTheNextExport) {
  const int status = InChild([&] {
    ExportFile out;
    if (out.Create(target_)) _exit(3);
    out.Append(std::string(ExportFile::kBufferBytes + 10, 'x'));
    raise(SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Names(folder_).size(), 2u);  // the target and the killed export's temporary

  ExportFile out;
  ASSERT_FALSE(out.Create(target_));
  out.Append("new");
  ASSERT_FALSE(out.Commit());
  EXPECT_EQ(Names(folder_), std::set<std::string>{"data.txt"});
}

TEST_F(ExportTemporariesTest, ExceptionInAnExportIsAMessageAndLeavesNothing) {
  struct Case {
    void (*fail)();
    const char* message;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "Out of memory (%); Error number 7"},
      {[] { throw std::runtime_error("broken"); }, "Internal error (%: broken); Error number 51"},
  };
  for (const Case& c : cases) {
    ExportFile out;
    ASSERT_FALSE(out.Create(target_));
    const std::optional<ExportError> e = WriteExport(out, [&]() -> std::optional<ExportError> {
      out.Append(std::string(ExportFile::kBufferBytes + 10, 'x'));
      c.fail();
      return std::nullopt;
    });
    ASSERT_TRUE(e);
    std::string expected = c.message;
    expected.replace(expected.find('%'), 1, target_);
    EXPECT_EQ(e->MessageText(), expected);
    EXPECT_EQ(Names(folder_), std::set<std::string>{"data.txt"});
    EXPECT_EQ(ReadFileBytes(target_), "earlier");
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define TAVIRON_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVIRON_ADDRESS_SANITIZER 1
#endif
#endif

// Bytes of address space the process holds now.
[[maybe_unused]] std::int64_t AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t pages = 0;
  statm >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

TEST_F(ExportTemporariesTest, GcSpectraTakeNoMemoryPerSpectrum) {
#ifdef TAVIRON_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  // 30,000 GC spectra: a cell per bin of every column would need 123 MB.
  constexpr int kSpectra = 30000;
  sim::LanderFile file(282);
  const sim::PacketBuilder gc = sim::SpectrumPacket(2, 3, 0, {});
  for (int i = 0; i < kSpectra; ++i) {
    if (file.NextPosition() + gc.SizeBytes() > 250) file.NewRecord();
    file.Add(gc);
  }
  ASSERT_TRUE(file.Write(fx_.Path("gc.dat")));
  std::unique_ptr<Session> state = fx_.Load(fx_.Path("gc.dat"), FileFormat::CSS);
  ASSERT_TRUE(state);
  ASSERT_EQ(SpectraCount(state->Store()), kSpectra);

  const int status = InChild([&] {
    const rlimit limit{static_cast<rlim_t>(AddressSpaceBytes() + (std::int64_t{48} << 20)),
                       RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    SpectraExportRequest r;
    r.range = {1, kSpectra};
    ExportFile out;
    if (out.Create(target_)) _exit(4);
    const std::optional<ExportError> e =
        WriteExport(out, [&] { return WriteSpectraExport(*state, r, out); });
    _exit(e ? 5 : 0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Header, empty line, column line, empty line, then 1025 rows of empty cells.
  EXPECT_GT(fs::file_size(target_), std::uintmax_t{1025} * kSpectra);
#endif
}

}  // namespace
}  // namespace taviron
