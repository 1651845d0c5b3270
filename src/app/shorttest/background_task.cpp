#include "app/shorttest/background_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <chrono>
#include <thread>

namespace taviron {

bool WaitWithProgress(QWidget* parent, const QString& text, const BackgroundProgress& progress,
                      const std::function<bool()>& ready, const WaitOptions& options) {
  const auto fraction = [&progress] {
    const std::int64_t total = progress.total.load();
    return total > 0 ? static_cast<double>(progress.done.load()) / static_cast<double>(total) : 0.0;
  };
  if (ready()) return true;
  // On the heap and watched: the events handled meanwhile may close the
  // parent, which takes its children with it.
  const QPointer<QProgressDialog> dialog = new QProgressDialog(text, "Cancel", 0, 1000, parent);
  dialog->setWindowTitle("Taviron EGSE");
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setMinimumDuration(options.delayMs);
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  dialog->setValue(0);
  bool done = true;
  while (!ready()) {
    if (!dialog || dialog->wasCanceled() || (options.hook && !options.hook(fraction()))) {
      done = false;
      break;
    }
    dialog->setValue(static_cast<int>(1000.0 * fraction()));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  delete dialog.data();
  return done;
}

}  // namespace taviron
