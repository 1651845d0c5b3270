#include "core/telemetry/mapped_range.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace taviron {

namespace {

// The mappings in use, read by the SIGBUS handler without locks: a slot is
// claimed by setting its file, then its bounds are published.
constexpr int kSlots = 256;
struct Slot {
  std::atomic<const PositionedFile*> file{nullptr};
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
};
Slot slots[kSlots];
struct sigaction previousAction;
std::once_flag installed;

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& s : slots) {
    const PositionedFile* file = s.file.load(std::memory_order_acquire);
    if (!file || at < s.begin.load(std::memory_order_acquire) ||
        at >= s.end.load(std::memory_order_acquire)) {
      continue;
    }
    // A page past the end of a file cut short: zeros in its place, as a
    // positioned read gives, and the read is retried.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    void* start = reinterpret_cast<void*>(at & ~(page - 1));
    if (::mmap(start, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      file->NoteShortRead();
      return;
    }
    break;
  }
  // Not ours: what would have happened without this handler.
  if (previousAction.sa_flags & SA_SIGINFO) {
    if (previousAction.sa_sigaction) {
      previousAction.sa_sigaction(signal, info, context);
      return;
    }
  } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
    previousAction.sa_handler(signal);
    return;
  }
  ::signal(SIGBUS, SIG_DFL);  // the fault repeats and ends the program
}

void InstallHandler() {
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previousAction);
}

}  // namespace

MappedRange::MappedRange(const PositionedFile& file, std::int64_t offset, std::int64_t length) {
  if (!file.IsOpen() || offset < 0 || length <= 0 || offset + length > file.Size()) return;
  std::call_once(installed, InstallHandler);
  for (int i = 0; i < kSlots && slot_ < 0; ++i) {
    const PositionedFile* none = nullptr;
    if (slots[i].file.compare_exchange_strong(none, &file, std::memory_order_acq_rel)) slot_ = i;
  }
  if (slot_ < 0) return;  // every slot in use: positioned reads
  const auto page = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
  const std::int64_t start = offset / page * page;
  mapLength_ = static_cast<std::size_t>(offset + length - start);
  void* map = ::mmap(nullptr, mapLength_, PROT_READ, MAP_SHARED, file.Descriptor(),
                     static_cast<off_t>(start));
  if (map == MAP_FAILED) {
    slots[slot_].file.store(nullptr, std::memory_order_release);
    slot_ = -1;
    return;
  }
  map_ = map;
  const auto begin = reinterpret_cast<std::uintptr_t>(map);
  slots[slot_].begin.store(begin, std::memory_order_release);
  slots[slot_].end.store(begin + mapLength_, std::memory_order_release);
  data_ = static_cast<const std::uint8_t*>(map) + (offset - start);
  offset_ = offset;
}

void MappedRange::Release(std::int64_t from, std::int64_t count) const {
  if (!data_) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(data_ + (from - offset_));
  const std::uintptr_t begin = (first + page - 1) & ~(page - 1);
  const std::uintptr_t end = (first + static_cast<std::uintptr_t>(count)) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

MappedRange::~MappedRange() {
  // The slot is given up first: the addresses may serve another mapping
  // as soon as this one is gone.
  if (slot_ >= 0) {
    slots[slot_].end.store(0, std::memory_order_release);
    slots[slot_].begin.store(0, std::memory_order_release);
    slots[slot_].file.store(nullptr, std::memory_order_release);
  }
  if (map_) ::munmap(map_, mapLength_);
}

}  // namespace taviron
