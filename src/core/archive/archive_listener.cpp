#include "core/archive/archive_listener.h"

#include <libpq-fe.h>

#include "core/archive/archive_url.h"
#include "core/archive/postgres_engine.h"

namespace taviron {

ArchiveListener::ArchiveListener(const std::string& url) {
  const ArchiveUrlResult parsed = ParseArchiveUrl(url);
  if (!parsed.url || parsed.url->engine != ArchiveEngineKind::PostgreSQL) return;
  postgres_ = true;
  try {
    engine_ = std::make_unique<PostgresEngine>(url, DbOpenMode::Read);
    engine_->Execute(std::string("LISTEN ") + kArchiveChannel);
  } catch (const DbError& e) {
    engine_.reset();
    error_ = e.what();
  }
}

ArchiveListener::~ArchiveListener() = default;

int ArchiveListener::Socket() const { return engine_ ? PQsocket(engine_->Connection()) : -1; }

bool ArchiveListener::TakeChanges() {
  if (!engine_) return false;
  pg_conn* conn = engine_->Connection();
  if (PQconsumeInput(conn) == 0 || PQstatus(conn) != CONNECTION_OK) {
    error_ = PQerrorMessage(conn);
    engine_.reset();
    return false;
  }
  bool changed = false;
  while (PGnotify* n = PQnotifies(conn)) {
    changed = true;
    PQfreemem(n);
  }
  return changed;
}

}  // namespace taviron
