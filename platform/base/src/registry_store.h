// The registry's database: keys and values in SQLite tables, every call inside a transaction so that
// processes sharing the file never lose each other's writes.
#pragma once

#include "corvane/base/registry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::registry {

using KeyId = int64_t;

// The hives live at fixed ids.
inline constexpr KeyId kClassesRoot = 1;
inline constexpr KeyId kCurrentUser = 2;
inline constexpr KeyId kLocalMachine = 3;

struct StoredValue {
    std::string name;
    DWORD type = 0;
    std::string data;
};

class Store {
public:
    static Store& instance();

    // Runs `work` in a read or a write transaction; a database failure rolls back and gives its Win32
    // code instead of the work's result.
    LONG read(const std::function<LONG()>& work);
    LONG write(const std::function<LONG()>& work);

    // The registry's stamp, read in a transaction of its own.
    LONG readStamp(RegistryStamp& stamp);

    // The following run only inside read() or write().
    bool exists(KeyId key);
    std::optional<KeyId> child(KeyId parent, std::string_view name);
    KeyId addChild(KeyId parent, std::string_view name);
    bool hasChildren(KeyId key);
    // The index-th subkey in enumeration order: its id and name.
    std::optional<std::pair<KeyId, std::string>> childAt(KeyId parent, DWORD index);
    FILETIME lastWritten(KeyId key);

    std::optional<StoredValue> value(KeyId key, std::string_view name);
    std::optional<StoredValue> valueAt(KeyId key, DWORD index);
    void setValue(KeyId key, std::string_view name, DWORD type, std::string_view data);
    bool deleteValue(KeyId key, std::string_view name);

    // Removes the values and subkeys of `key`, and the key itself unless `keepKey`.
    void deleteTree(KeyId key, bool keepKey);

    // Closes the database; the next transaction opens the one registryPath() names then.
    void close();

private:
    Store() = default;
    LONG run(bool writing, const std::function<LONG()>& work);
    void open();
    void touch(KeyId key);
    // The connection's statement for `sql`, prepared on first use and kept until the database closes.
    sqlite3_stmt* prepared(const std::string& sql);

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    // How often a database was opened, and a write begun on it, in this process: SQLite's own data version
    // counts only the writes of other connections.
    uint64_t opened_ = 0;
    uint64_t writes_ = 0;
};

} // namespace corvane::registry
