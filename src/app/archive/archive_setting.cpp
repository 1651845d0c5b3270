#include "app/archive/archive_setting.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "core/archive/archive_url.h"

namespace taviron {

namespace {
constexpr const char* kKey = "archive/url";
constexpr const char* kLockWaitKey = "archive/lockWaitSeconds";
constexpr double kDefaultLockWaitSeconds = 60;
}  // namespace

std::string DefaultArchiveSetting() {
  return "sqlite:" +
         QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString() +
         "/campaign-archive.sqlite";
}

std::string ArchiveUrlSetting() {
  const QString url = QSettings().value(kKey).toString();
  // A stored URL that does not parse is passed over for the default without a message.
  if (url.isEmpty() || !ParseArchiveUrl(url.toStdString()).url) return DefaultArchiveSetting();
  return url.toStdString();
}

std::string SetArchiveUrlSetting(const std::string& url) {
  // Parsing comes first, so a refused URL leaves the stored one untouched.
  const ArchiveUrlResult parsed = ParseArchiveUrl(url);
  if (!parsed.url) return parsed.error;
  QSettings().setValue(kKey, QString::fromStdString(url));
  return "";
}

bool ArchiveConfigured() {
  const ArchiveUrlResult parsed = ParseArchiveUrl(ArchiveUrlSetting());
  if (!parsed.url) return false;
  if (parsed.url->engine == ArchiveEngineKind::PostgreSQL) return true;
  return QFileInfo(QString::fromStdString(parsed.url->sqlitePath)).isFile();
}

double ArchiveLockWaitSetting() {
  bool ok = false;
  const double seconds = QSettings().value(kLockWaitKey).toDouble(&ok);
  // A missing entry or a text that is no number clears ok; zero and negative waits are refused
  // too, so all of these give 60.
  return ok && seconds > 0 ? seconds : kDefaultLockWaitSeconds;
}

bool ArchiveWhileCollectingSetting() {
  return QSettings().value("archive/whileCollecting", false).toBool();
}

void SetArchiveWhileCollectingSetting(bool on) {
  QSettings().setValue("archive/whileCollecting", on);
}

}  // namespace taviron
