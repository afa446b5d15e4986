// The set's catalogue in SQLite.
#include "set/catalogue.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A prepared statement, finalized at the end of its scope.
class statement {
 public:
  // A failed prepare is kept rather than reported here: stmt_ stays null, and step() then returns
  // the prepare's code, so a loop waiting for SQLITE_ROW simply doesn't run.
  statement(sqlite3 *db, const char *sql) { prepared_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~statement() { sqlite3_finalize(stmt_); }
  statement(const statement &) = delete;
  statement &operator=(const statement &) = delete;
  bool ok() const { return prepared_ == SQLITE_OK; }
  int code() const { return code_; }
  sqlite3_stmt *get() { return stmt_; }
  // Leaves the result in code_ as well, so that after a row loop the caller can tell the end of
  // the rows (SQLITE_DONE) from an error that cut them short.
  int step() { return code_ = ok() ? sqlite3_step(stmt_) : prepared_; }
  // SQLite refuses to bind to a statement that has been stepped until it is reset; clearing turns
  // the old values to NULL, so none carries over into the next row.
  void reset() { sqlite3_reset(stmt_); sqlite3_clear_bindings(stmt_); }
  void bind(int index, int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  void bind(int index, const std::string &value) {
    // SQLITE_TRANSIENT has SQLite copy the bytes at once, so a temporary may be bound, as commit()
    // does with std::string(key), though it is gone before step().
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string text(int column) {
    // The text is fetched before its size is asked for, since the fetch may convert the value and
    // sqlite3_column_bytes then counts the converted form. A NULL column reads as an empty string.
    const unsigned char *value = sqlite3_column_text(stmt_, column);
    return value == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char *>(value),
                                          static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }

 private:
  sqlite3_stmt *stmt_ = nullptr;
  int prepared_ = SQLITE_OK;
  int code_ = SQLITE_OK;
};

// The order is shared by file_row(), which reads columns 0 to 8, and by the INSERT in commit(),
// which binds ?1 to ?9: a column added or moved here must change in both.
constexpr const char *FILE_COLUMNS =
    "path, size, mtime_ns, dev, inode, member, first_document, documents, live";

catalogue_file file_row(statement &row) {
  catalogue_file file;
  file.path = row.text(0);
  file.size = row.integer(1);
  file.mtime_ns = row.integer(2);
  file.dev = row.integer(3);
  file.inode = row.integer(4);
  file.member = row.integer(5);
  file.first_document = static_cast<uint32_t>(row.integer(6));
  file.documents = static_cast<uint32_t>(row.integer(7));
  file.live = row.integer(8) != 0;
  return file;
}

}  // namespace

std::string set_catalogue_message(const std::string &path, int code, const std::string &error) {
  // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266 (0x10A), and
  // 266 & 0xFF gives 10, SQLITE_IOERR. Without the mask the comparisons below would miss extended
  // codes.
  int primary = code & 0xFF;
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT)
    return path + ": the set's catalogue is damaged (" + error +
           "): remove the set's folder and run wordcat --update again to build it anew";
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    return path + ": the set's catalogue is locked by another process (waited " +
           std::to_string(SET_BUSY_TIMEOUT_MS / 1000) + " s): try again once it has ended";
  if (primary == SQLITE_CANTOPEN)
    return path + ": the set's catalogue cannot be opened (" + error +
           "): run wordcat --update to build the set";
  if (primary == SQLITE_FULL || primary == SQLITE_IOERR)
    return path + ": the set's catalogue cannot be written (" + error +
           "): make room on the disk and run wordcat --update again";
  return path + ": the set's catalogue cannot be read (" + error + ")";
}

set_catalogue::~set_catalogue() { close(); }

void set_catalogue::close() {
  // The _v2 form matters when open() closes while its quick_check statement is still in scope: the
  // connection is then freed once that statement is finalized, where plain sqlite3_close would
  // refuse.
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Reads the connection's latest error, so it has to be called before a ROLLBACK or another
// statement replaces it. WHAT is used only when there is no connection.
std::string set_catalogue::failure(const char *what) const {
  int code = db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
  std::string error = db_ != nullptr ? sqlite3_errmsg(db_) : what;
  return set_catalogue_message(path_, code, error);
}

bool set_catalogue::exec(const char *sql, std::string &message) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  message = failure(sql);
  return false;
}

bool set_catalogue::open(const std::string &path, bool writable, std::string &message) {
  close();
  path_ = path;
  // Asked first so that a set never built gets its own advice instead of SQLite's general open
  // error. A writable open creates the file, so it skips this.
  if (!writable && access(path.c_str(), F_OK) != 0) {
    message = path + ": the set has no catalogue: run wordcat --update to build it";
    return false;
  }
  // With SQLITE_OPEN_NOMUTEX the connection does no locking between threads: it may be used by
  // only one thread at a time.
  int flags = writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  int code = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    // SQLite usually hands back a connection even when the open fails. It holds the error text, so
    // the message is built before close() frees it; a null one means memory ran out.
    message = set_catalogue_message(path, code, db_ != nullptr ? sqlite3_errmsg(db_) : "no memory");
    close();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, SET_BUSY_TIMEOUT_MS);
  if (!writable) return true;
  // Both settings must come before BEGIN, as SQLite does not let them change inside a transaction.
  // WAL lets readers keep their snapshot while an update commits; FULL syncs the log at each
  // commit.
  if (!exec("PRAGMA journal_mode=WAL", message) || !exec("PRAGMA synchronous=FULL", message))
    return close(), false;
  {
    statement check(db_, "PRAGMA quick_check");
    if (!check.ok() || check.step() != SQLITE_ROW || check.text(0) != "ok") {
      // A row other than "ok" describes damage although the step itself succeeded, so
      // SQLITE_CORRUPT is passed by hand. When no row came at all, the connection's own error is
      // used.
      message = check.ok() && check.code() == SQLITE_ROW
                    ? set_catalogue_message(path, SQLITE_CORRUPT, check.text(0))
                    : failure("quick_check");
      close();
      return false;
    }
  }
  // OR IGNORE leaves the settings of an existing catalogue alone, given that the schema keeps keys
  // unique: its generation does not fall back to 0, and its stored version stays for read() to
  // compare.
  std::string version = "INSERT OR IGNORE INTO settings VALUES('version','" +
                        std::to_string(SET_CATALOGUE_VERSION) +
                        "'),('generation','0'),('next_member','1'),('marker',''),('bytes','0'),('noise','')";
  // IMMEDIATE takes the write lock at the start, so a second process opening the set waits here,
  // up to the busy timeout, and not halfway through the schema.
  if (!exec("BEGIN IMMEDIATE", message)) return close(), false;
  if (!exec(SET_CATALOGUE_SCHEMA, message) || !exec(version.c_str(), message)) {
    exec("ROLLBACK", message);
    return close(), false;
  }
  if (!exec("COMMIT", message)) return close(), false;
  return true;
}

bool set_catalogue::read(catalogue_state &out, std::string &message) {
  out = catalogue_state();
  // One transaction around the three SELECTs gives them the same snapshot; otherwise a commit
  // between them could pair the old members with the new files.
  if (!exec("BEGIN", message)) return false;
  bool ok = true;
  {
    statement settings(db_, "SELECT key, value FROM settings");
    ok = settings.ok();
    while (ok && settings.step() == SQLITE_ROW) {
      std::string key = settings.text(0), value = settings.text(1);
      if (key == "generation") out.generation = std::stoll(value);
      else if (key == "next_member") out.next_member = std::stoll(value);
      else if (key == "marker") out.marker = value;
      else if (key == "bytes") out.bytes = value == "1";
      else if (key == "noise") out.noise = value;
      else if (key == "version" && value != std::to_string(SET_CATALOGUE_VERSION)) ok = false;
    }
    ok = ok && settings.code() == SQLITE_DONE;
  }
  if (ok) {
    statement members(db_, "SELECT id, documents, files, bytes, level, generation, file_sizes FROM members ORDER BY id");
    ok = members.ok();
    while (ok && members.step() == SQLITE_ROW)
      out.members.push_back({members.integer(0), static_cast<uint32_t>(members.integer(1)),
                             members.integer(2), members.integer(3),
                             static_cast<int>(members.integer(4)), members.integer(5),
                             members.text(6)});
    ok = ok && members.code() == SQLITE_DONE;
  }
  if (ok) {
    std::string sql = std::string("SELECT ") + FILE_COLUMNS + " FROM files ORDER BY member, first_document";
    statement files(db_, sql.c_str());
    ok = files.ok();
    while (ok && files.step() == SQLITE_ROW) out.files.push_back(file_row(files));
    ok = ok && files.code() == SQLITE_DONE;
  }
  if (!ok) {
    message = failure("read");
    exec("ROLLBACK", message);
    return false;
  }
  return exec("COMMIT", message);
}

// Returns -1 without a connection or a readable row. The value is stored as text and converted by
// SQLite.
int64_t set_catalogue::generation() {
  if (db_ == nullptr) return -1;
  statement row(db_, "SELECT value FROM settings WHERE key = 'generation'");
  if (!row.ok() || row.step() != SQLITE_ROW) return -1;
  return row.integer(0);
}

// Gives what read() gives for the members, but of the files only the dead ones, so the live rows
// are not loaded. GENERATION comes from the same snapshot as the lists.
bool set_catalogue::read_members_and_dead(int64_t &generation,
                                          std::vector<catalogue_member> &members,
                                          std::vector<catalogue_file> &dead,
                                          std::string &message) {
  members.clear();
  dead.clear();
  generation = -1;
  if (!exec("BEGIN", message)) return false;
  bool ok = true;
  {
    statement row(db_, "SELECT value FROM settings WHERE key = 'generation'");
    ok = row.ok() && row.step() == SQLITE_ROW;
    if (ok) generation = row.integer(0);
  }
  if (ok) {
    statement rows(db_, "SELECT id, documents, files, bytes, level, generation, file_sizes FROM members ORDER BY id");
    ok = rows.ok();
    while (ok && rows.step() == SQLITE_ROW)
      members.push_back({rows.integer(0), static_cast<uint32_t>(rows.integer(1)), rows.integer(2),
                         rows.integer(3), static_cast<int>(rows.integer(4)), rows.integer(5),
                         rows.text(6)});
    ok = ok && rows.code() == SQLITE_DONE;
  }
  if (ok) {
    // Rows with member 0 belong to no member: they are the ones commit() deletes through
    // change.unrefused, and next_member starts at 1, so no member gets that number.
    std::string sql = std::string("SELECT ") + FILE_COLUMNS +
                      " FROM files WHERE live = 0 AND member <> 0 ORDER BY member, first_document";
    statement rows(db_, sql.c_str());
    ok = rows.ok();
    while (ok && rows.step() == SQLITE_ROW) dead.push_back(file_row(rows));
    ok = ok && rows.code() == SQLITE_DONE;
  }
  if (!ok) {
    message = failure("read");
    // ROLLBACK can itself fail, for instance when SQLite has already rolled back, and would then
    // overwrite the message that tells the real cause.
    std::string ignored;
    exec("ROLLBACK", ignored);
    return false;
  }
  return exec("COMMIT", message);
}

// Applies CHANGE whole or not at all. Removals run before additions: a path both in unrefused and
// among added_files with member 0 keeps its new row, which the reverse order would delete.
bool set_catalogue::commit(const catalogue_change &change, std::string &message) {
  if (!exec("BEGIN IMMEDIATE", message)) return false;
  bool ok = true;
  // Success is SQLITE_DONE, which a DELETE also returns when no row matches, so dropping a member
  // that is not there is no failure.
  auto done = [&](statement &s) { return s.ok() && s.step() == SQLITE_DONE; };
  for (int64_t member : change.dropped_members) {
    if (!ok) break;
    statement rows(db_, "DELETE FROM files WHERE member = ?1");
    rows.bind(1, member);
    statement row(db_, "DELETE FROM members WHERE id = ?1");
    row.bind(1, member);
    ok = done(rows) && done(row);
  }
  if (ok) {
    // The row stays, marked dead, until its member is dropped; read_members_and_dead() reports it
    // meanwhile. A file is identified by its member and first document, not by its path.
    statement kill(db_, "UPDATE files SET live = 0 WHERE member = ?1 AND first_document = ?2");
    for (const catalogue_file &file : change.killed) {
      if (!ok) break;
      kill.reset();
      kill.bind(1, file.member);
      kill.bind(2, static_cast<int64_t>(file.first_document));
      ok = kill.ok() && kill.step() == SQLITE_DONE;
    }
  }
  if (ok) {
    statement unrefuse(db_, "DELETE FROM files WHERE member = 0 AND path = ?1");
    for (const std::string &path : change.unrefused) {
      if (!ok) break;
      unrefuse.reset();
      unrefuse.bind(1, path);
      ok = unrefuse.ok() && unrefuse.step() == SQLITE_DONE;
    }
  }
  // Read inside the write transaction, so no other process can raise it in between. A stored 7
  // becomes 8, which goes both to the members added here and to the settings.
  int64_t generation = this->generation() + 1;
  if (ok) {
    statement add(db_, "INSERT INTO members VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    for (const catalogue_member &member : change.added_members) {
      if (!ok) break;
      add.reset();
      add.bind(1, member.id);
      add.bind(2, static_cast<int64_t>(member.documents));
      add.bind(3, member.files);
      add.bind(4, member.bytes);
      add.bind(5, static_cast<int64_t>(member.level));
      add.bind(6, generation);
      add.bind(7, member.file_sizes);
      ok = add.ok() && add.step() == SQLITE_DONE;
    }
  }
  if (ok) {
    std::string sql = std::string("INSERT INTO files(") + FILE_COLUMNS +
                      ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
    statement add(db_, sql.c_str());
    for (const catalogue_file &file : change.added_files) {
      if (!ok) break;
      add.reset();
      add.bind(1, file.path);
      add.bind(2, file.size);
      add.bind(3, file.mtime_ns);
      add.bind(4, file.dev);
      add.bind(5, file.inode);
      add.bind(6, file.member);
      add.bind(7, static_cast<int64_t>(file.first_document));
      add.bind(8, static_cast<int64_t>(file.documents));
      add.bind(9, static_cast<int64_t>(file.live ? 1 : 0));
      ok = add.ok() && add.step() == SQLITE_DONE;
    }
  }
  if (ok) {
    statement set(db_, "INSERT OR REPLACE INTO settings VALUES(?1, ?2)");
    // These are rewritten at every commit, so CHANGE must carry the current values even when they
    // are unchanged: an empty marker would replace the stored one.
    const std::pair<const char *, std::string> values[] = {
        {"generation", std::to_string(generation)},
        {"next_member", std::to_string(change.next_member)},
        {"marker", change.marker},
        {"bytes", change.bytes ? "1" : "0"},
        {"noise", change.noise},
    };
    for (const auto &[key, value] : values) {
      if (!ok) break;
      set.reset();
      set.bind(1, std::string(key));
      set.bind(2, value);
      ok = set.ok() && set.step() == SQLITE_DONE;
    }
  }
  if (!ok) {
    message = failure("commit");
    std::string ignored;
    exec("ROLLBACK", ignored);
    return false;
  }
  if (exec("COMMIT", message)) return true;
  std::string ignored;
  // A COMMIT that fails because the database is busy leaves the transaction open, and the next
  // BEGIN on this connection would then fail.
  exec("ROLLBACK", ignored);
  return false;
}

set_update_lock::~set_update_lock() {
  // Closing the descriptor releases the lock. The file itself stays on disk, so its presence does
  // not mean that an update is running.
  if (fd_ >= 0) ::close(fd_);
}

bool set_update_lock::take(const std::string &path, bool &busy) {
  busy = false;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // LOCK_NB returns at once instead of waiting for the holder. The lock belongs to this opening of
  // the file, so taking the same path again while holding it also comes back busy.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    busy = errno == EWOULDBLOCK;
    // close() may change errno, so the reason for the failure is kept for the caller.
    int saved = errno;
    ::close(fd);
    errno = saved;
    return false;
  }
  // A lock held before is let go only once the new one has been obtained; a failed take() leaves
  // it in place.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}
