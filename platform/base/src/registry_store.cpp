#include "registry_store.h"

#include "corvane/base/folders.h"
#include "corvane/base/owner_only.h"
#include "corvane/base/text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace corvane::registry {

namespace {

// Long enough for any honest writer to finish; a writer stuck longer is a fault to report.
constexpr int kBusyTimeoutMs = 30000;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name BLOB NOT NULL,
    fold BLOB NOT NULL,
    written INTEGER NOT NULL,
    UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS vals(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key INTEGER NOT NULL,
    name BLOB NOT NULL,
    fold BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, fold));
INSERT OR IGNORE INTO keys(id, parent, name, fold, written) VALUES
    (1, 0, CAST('HKEY_CLASSES_ROOT' AS BLOB), CAST('HKEY_CLASSES_ROOT' AS BLOB), 0),
    (2, 0, CAST('HKEY_CURRENT_USER' AS BLOB), CAST('HKEY_CURRENT_USER' AS BLOB), 0),
    (3, 0, CAST('HKEY_LOCAL_MACHINE' AS BLOB), CAST('HKEY_LOCAL_MACHINE' AS BLOB), 0);
)sql";

struct DbError {
    LONG code;
};

LONG win32Code(int sqliteCode) {
    switch (sqliteCode & 0xFF) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_CANTOPEN;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_BADDB;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_READONLY:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_CANTWRITE;
    }
}

void check(int code) {
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
        throw DbError{win32Code(code)};
}

// A statement of the connection's, borrowed for one use: reset, its parameters cleared, when the use ends,
// so that it holds no read lock and no bytes of the caller's.
class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Statement() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, int64_t value) {
        check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    // Always a blob, never NULL, even when empty.
    Statement& bind(int index, std::string_view bytes) {
        check(sqlite3_bind_blob(stmt_, index, bytes.empty() ? "" : bytes.data(), int(bytes.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    bool step() {
        const int code = sqlite3_step(stmt_);
        check(code);
        return code == SQLITE_ROW;
    }
    int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string bytes(int column) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return data ? std::string(data, size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
    }

private:
    sqlite3_stmt* stmt_;
};

// Now as a FILETIME count (100 ns since 1601).
int64_t fileTimeNow() {
    constexpr int64_t kUnixEpochAsFileTime = 116444736000000000;
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochAsFileTime +
           std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
}

// Readies a connection: write-ahead logging (readers never wait for a writer, and a commit costs no sync
// of its own; a commit survives any crash of the program, a power cut may lose the last ones, never the
// file) and the tables. An SQLite result code.
int setUp(sqlite3* db) {
    for (const char* step : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "BEGIN IMMEDIATE"}) {
        if (const int code = sqlite3_exec(db, step, nullptr, nullptr, nullptr); code != SQLITE_OK)
            return code;
    }
    int code = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return code;
}

// Processes that meet on a database that does not exist yet all set it up at once. Switching the journal
// needs the file to itself, and SQLite answers "busy" at once there instead of waiting, so the whole
// set-up is tried again, a few milliseconds apart, until the busy timeout has passed.
int setUpUnderBusyTimeout(sqlite3* db) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        const int code = setUp(db);
        if ((code & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
            return code;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::mutex& storeMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// The database's folder: the configuration folder, or one made for the database, is the suite's own; a
// folder named through CORVANE_REGISTRY that exists already is the user's, checked but never changed.
CheckedFolder databaseFolder(const std::filesystem::path& folder) {
    using Kind = CheckedFolder::Kind;
    const bool configuration =
        folder.lexically_normal() == std::filesystem::path(configFolder()).lexically_normal();
    CheckedFolder checked =
        CheckedFolder::open(folder, configuration ? Kind::Own : Kind::Named, configuration);
    if (checked.trust() == Trust::Missing && !configuration)
        checked = CheckedFolder::open(folder, Kind::Own, true);
    return checked;
}

// SQLite keeps the database's journal files (-wal, -shm, -journal) beside it and takes whatever it finds
// there under their names, so a folder where others may add files, even a sticky one, holds no database.
bool othersCannotAdd(const CheckedFolder& folder) {
    const mode_t mode = folder.status().st_mode;
    if (!(mode & (S_IWGRP | S_IWOTH)))
        return true;
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", unsigned(mode & 07777));
    refuse(folder.path(), std::string("is writable by group or others (mode ") + octal +
                              "): they could put the database's journal files beside it");
    return false;
}

// The database (made 0600 when missing) and whichever of its journal files are there, each as the
// suite's own file.
bool databaseFilesTrusted(const CheckedFolder& folder, const std::string& name) {
    if (!folder.ownFile(name, O_RDWR | O_CREAT).trusted())
        return false;
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        if (folder.ownFile(name + journal).trust == Trust::Refused)
            return false;
    }
    return true;
}

} // namespace

Store& Store::instance() {
    // Never destroyed, so objects destroyed at exit may still use the registry (reopening it if need be).
    static auto* store = new Store;
    return *store;
}

void Store::open() {
    if (db_)
        return;
    const std::filesystem::path path = registryPath();
    const std::string name = path.filename().string();
    const CheckedFolder folder = databaseFolder(path.parent_path());
    if (folder.trust() == Trust::Missing)
        throw DbError{ERROR_CANTOPEN};
    // Settings another user could have written are taken as absent, as a missing key is.
    if (!folder.trusted() || !othersCannotAdd(folder) || !databaseFilesTrusted(folder, name))
        throw DbError{ERROR_FILE_NOT_FOUND};
    sqlite3* db = nullptr;
    // The folder as walked, links resolved: no one else may change it, so SQLite finds there what was
    // checked, and its journal files beside it.
    const int code = sqlite3_open_v2(
        (folder.path() / name).c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_close(db);
        throw DbError{win32Code(code)};
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (const int ready = setUpUnderBusyTimeout(db); ready != SQLITE_OK) {
        sqlite3_close(db);
        throw DbError{win32Code(ready)};
    }
    db_ = db;
    ++opened_;
    // Closing at exit folds the write-ahead log back into the database file.
    static const bool closesAtExit = std::atexit([] { Store::instance().close(); }) == 0;
    (void)closesAtExit;
}

void Store::close() {
    std::lock_guard lock(storeMutex());
    for (auto& [sql, stmt] : statements_)
        sqlite3_finalize(stmt);
    statements_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
}

sqlite3_stmt* Store::prepared(const std::string& sql) {
    const auto found = statements_.find(sql);
    if (found != statements_.end())
        return found->second;
    sqlite3_stmt* stmt = nullptr;
    if (const int code = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        code != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw DbError{win32Code(code)};
    }
    statements_.emplace(sql, stmt);
    return stmt;
}

LONG Store::read(const std::function<LONG()>& work) {
    return run(false, work);
}
LONG Store::write(const std::function<LONG()>& work) {
    return run(true, work);
}

LONG Store::run(bool writing, const std::function<LONG()>& work) {
    std::lock_guard lock(storeMutex());
    try {
        open();
        if (writing)
            ++writes_;
        // A writer takes the write lock at once, so it waits its turn instead of failing mid-way.
        Statement(prepared(writing ? "BEGIN IMMEDIATE" : "BEGIN")).step();
    } catch (const DbError& error) {
        return error.code;
    }
    try {
        const LONG result = work();
        Statement(prepared("COMMIT")).step();
        return result;
    } catch (const DbError& error) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return error.code;
    }
}

LONG Store::readStamp(RegistryStamp& stamp) {
    std::lock_guard lock(storeMutex());
    try {
        open();
        // A statement of its own is a read transaction of its own: no BEGIN and COMMIT around it.
        Statement s(prepared("PRAGMA data_version"));
        s.step();
        stamp = RegistryStamp{opened_, writes_, s.integer(0)};
        return ERROR_SUCCESS;
    } catch (const DbError& error) {
        return error.code;
    }
}

bool Store::exists(KeyId key) {
    Statement s(prepared("SELECT 1 FROM keys WHERE id = ?"));
    return s.bind(1, key).step();
}

std::optional<KeyId> Store::child(KeyId parent, std::string_view name) {
    Statement s(prepared("SELECT id FROM keys WHERE parent = ? AND fold = ?"));
    if (!s.bind(1, parent).bind(2, upperAnsi(name)).step())
        return std::nullopt;
    return s.integer(0);
}

KeyId Store::addChild(KeyId parent, std::string_view name) {
    Statement s(prepared("INSERT INTO keys(parent, name, fold, written) VALUES (?, ?, ?, ?)"));
    s.bind(1, parent).bind(2, name).bind(3, upperAnsi(name)).bind(4, fileTimeNow()).step();
    return sqlite3_last_insert_rowid(db_);
}

bool Store::hasChildren(KeyId key) {
    Statement s(prepared("SELECT 1 FROM keys WHERE parent = ? LIMIT 1"));
    return s.bind(1, key).step();
}

std::optional<std::pair<KeyId, std::string>> Store::childAt(KeyId parent, DWORD index) {
    Statement s(prepared("SELECT id, name FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?"));
    if (!s.bind(1, parent).bind(2, int64_t(index)).step())
        return std::nullopt;
    return std::pair{s.integer(0), s.bytes(1)};
}

FILETIME Store::lastWritten(KeyId key) {
    Statement s(prepared("SELECT written FROM keys WHERE id = ?"));
    const auto time = s.bind(1, key).step() ? uint64_t(s.integer(0)) : 0;
    return FILETIME{DWORD(time), DWORD(time >> 32)};
}

void Store::touch(KeyId key) {
    Statement s(prepared("UPDATE keys SET written = ? WHERE id = ?"));
    s.bind(1, fileTimeNow()).bind(2, key).step();
}

std::optional<StoredValue> Store::value(KeyId key, std::string_view name) {
    Statement s(prepared("SELECT name, type, data FROM vals WHERE key = ? AND fold = ?"));
    if (!s.bind(1, key).bind(2, upperAnsi(name)).step())
        return std::nullopt;
    return StoredValue{s.bytes(0), DWORD(s.integer(1)), s.bytes(2)};
}

std::optional<StoredValue> Store::valueAt(KeyId key, DWORD index) {
    Statement s(prepared("SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?"));
    if (!s.bind(1, key).bind(2, int64_t(index)).step())
        return std::nullopt;
    return StoredValue{s.bytes(0), DWORD(s.integer(1)), s.bytes(2)};
}

void Store::setValue(KeyId key, std::string_view name, DWORD type, std::string_view data) {
    // An existing value keeps its name and its place in the enumeration.
    Statement s(prepared("INSERT INTO vals(key, name, fold, type, data) VALUES (?, ?, ?, ?, ?) "
                         "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data"));
    s.bind(1, key).bind(2, name).bind(3, upperAnsi(name)).bind(4, int64_t(type)).bind(5, data).step();
    touch(key);
}

bool Store::deleteValue(KeyId key, std::string_view name) {
    Statement s(prepared("DELETE FROM vals WHERE key = ? AND fold = ?"));
    s.bind(1, key).bind(2, upperAnsi(name)).step();
    if (sqlite3_changes(db_) == 0)
        return false;
    touch(key);
    return true;
}

void Store::deleteTree(KeyId key, bool keepKey) {
    constexpr const char* kBelow =
        "WITH RECURSIVE below(id) AS (SELECT id FROM keys WHERE parent = ?1 "
        "UNION ALL SELECT keys.id FROM keys JOIN below ON keys.parent = below.id) ";
    Statement values(prepared(std::string(kBelow) + "DELETE FROM vals WHERE key IN below OR key = ?1"));
    values.bind(1, key).step();
    Statement keys(prepared(std::string(kBelow) + "DELETE FROM keys WHERE id IN below OR id = ?2"));
    keys.bind(1, key).bind(2, keepKey ? -1 : key).step();
    if (keepKey)
        touch(key);
}

} // namespace corvane::registry
