// Reading on a worker thread: the event loop (and with it the real-time
// polls) goes on during the wait, Cancel or the window closing ends the
// wait, dropping the task stops the work, and a result is kept once it is
// in.
#include "app/shorttest/background_task.h"

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

namespace taviron {
namespace {

TEST(BackgroundTask, TimersRunDuringTheWaitAndCancelEndsIt) {
  QWidget parent;
  int ticks = 0;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] { ++ticks; });
  poll.start();
  std::atomic<bool> stopped{false};
  auto task = std::make_unique<BackgroundTask<int>>([&](const DigestProgressFn& progress) {
    // Reads until it is told to stop.
    while (progress(1, 100)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopped = true;
    return 7;
  });
  QTimer::singleShot(300, [&] {
    if (auto* dialog = parent.findChild<QProgressDialog*>()) dialog->cancel();
  });
  EXPECT_EQ(task->Wait(&parent, "Reading"), std::nullopt);
  EXPECT_GE(ticks, 10) << "the timers stood still during the wait";
  EXPECT_FALSE(stopped) << "a cancelled wait leaves the work going";
  task.reset();
  EXPECT_TRUE(stopped);
}

TEST(BackgroundTask, AWindowClosedDuringTheWaitEndsIt) {
  auto* parent = new QWidget();
  BackgroundTask<int> task([](const DigestProgressFn& progress) {
    while (progress(1, 100)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 7;
  });
  // The window that waits closes while the dialog stands over it.
  QTimer::singleShot(600, [&] { delete parent; });
  EXPECT_EQ(task.Wait(parent, "Reading"), std::nullopt);
}

TEST(BackgroundTask, TheResultIsKeptOnceItIsIn) {
  QWidget parent;
  int runs = 0;
  BackgroundTask<int> task([&](const DigestProgressFn& progress) {
    progress(100, 100);
    return ++runs * 5;
  });
  EXPECT_EQ(task.Wait(&parent, "Reading"), 5);
  EXPECT_TRUE(task.Ready());
  EXPECT_EQ(task.Wait(&parent, "Reading"), 5);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace taviron
