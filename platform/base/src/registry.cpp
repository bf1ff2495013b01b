/*
 * Answers the ANSI registry calls of the Win32 API from the database behind Store. A handle is
 * first turned into a key id and the access it was opened with, through a process-wide table or,
 * for the three predefined roots, a fixed id. Work on the data then runs as a callback inside one
 * read or write transaction, which first makes sure the key still exists, since another process
 * may have deleted it after the handle was made. Store commits even when the callback returns an
 * error code, so a callback has to refuse before it changes anything.
 */
#include "corvane/base/registry.h"

#include "registry_store.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

using corvane::registry::KeyId;
using corvane::registry::Store;

namespace {

// What a handle stands for. The access is the one asked for when the key was opened, and later
// calls are checked against it.
struct OpenKey {
    KeyId id = 0;
    REGSAM access = 0;
};

// Handles are small numbers behind a table, so a stale or foreign handle is refused, never dereferenced.
class HandleTable {
public:
    // The counter moves before it is used, so the first handle is 0x1004 and the next 0x1008.
    // Numbers are not taken back on close, so a closed handle does not come to mean a key opened
    // later.
    HKEY add(OpenKey key) {
        std::lock_guard lock(mutex_);
        next_ += 4;
        keys_[next_] = key;
        return reinterpret_cast<HKEY>(next_);
    }
    // Gives a copy, so the caller can go on using it after the lock is released, even if another
    // thread closes the handle meanwhile.
    std::optional<OpenKey> find(HKEY handle) {
        std::lock_guard lock(mutex_);
        const auto it = keys_.find(reinterpret_cast<uintptr_t>(handle));
        return it == keys_.end() ? std::nullopt : std::optional(it->second);
    }
    bool remove(HKEY handle) {
        std::lock_guard lock(mutex_);
        return keys_.erase(reinterpret_cast<uintptr_t>(handle)) == 1;
    }

private:
    std::mutex mutex_;
    std::unordered_map<uintptr_t, OpenKey> keys_;
    uintptr_t next_ = 0x1000;
};

HandleTable& handles() {
    static auto* table = new HandleTable; // outlives every other static, which may still close keys
    return *table;
}

// The predefined roots are constants that never enter the handle table, so they have to be
// recognised before any lookup there.
std::optional<KeyId> hiveOf(HKEY key) {
    if (key == HKEY_CLASSES_ROOT)
        return corvane::registry::kClassesRoot;
    if (key == HKEY_CURRENT_USER)
        return corvane::registry::kCurrentUser;
    if (key == HKEY_LOCAL_MACHINE)
        return corvane::registry::kLocalMachine;
    return std::nullopt;
}

// A root needs no opening and counts as opened with full access; any other handle has what was
// recorded for it.
std::optional<OpenKey> resolve(HKEY key) {
    if (const auto hive = hiveOf(key))
        return OpenKey{*hive, KEY_ALL_ACCESS};
    return handles().find(key);
}

// The levels of a subkey path; nothing when the path is malformed (leading '\' or an empty level).
std::optional<std::vector<std::string>> splitPath(LPCSTR subKey) {
    // An empty list means the starting key itself, which is what a null or empty path gives. "A\B"
    // gives two levels, while "\A" and "A\\B" are refused for their empty level.
    std::vector<std::string> levels;
    if (!subKey || !*subKey)
        return levels;
    std::string_view rest(subKey);
    // Just one trailing separator is forgiven: "A\" is read as "A", but "A\\" still leaves an
    // empty last level and is refused.
    if (rest.back() == '\\')
        rest.remove_suffix(1);
    while (true) {
        const size_t cut = rest.find('\\');
        const std::string_view level = rest.substr(0, cut);
        if (level.empty())
            return std::nullopt;
        levels.emplace_back(level);
        if (cut == std::string_view::npos)
            return levels;
        rest.remove_prefix(cut + 1);
    }
}

// Walks `levels` down from `start`; nothing when a level is missing.
std::optional<KeyId> findKey(KeyId start, const std::vector<std::string>& levels) {
    // With no levels this returns `start` without looking it up, so callers check first that the
    // starting key exists.
    KeyId current = start;
    for (const auto& level : levels) {
        const auto next = Store::instance().child(current, level);
        if (!next)
            return std::nullopt;
        current = *next;
    }
    return current;
}

// A null name means the key's default value, which is stored under the empty name.
std::string_view nameOf(LPCSTR name) {
    return name ? std::string_view(name) : std::string_view();
}

// Copies `bytes` into a caller's buffer of *size bytes, as the query calls do.
LONG copyOut(std::string_view bytes, LPBYTE data, LPDWORD size) {
    if (!size)
        return ERROR_SUCCESS;
    // The room must be read before *size is overwritten with the full length. The caller thus
    // learns the needed size both when it passes no buffer and when its buffer is too small.
    const DWORD room = *size;
    *size = DWORD(bytes.size());
    if (!data)
        return ERROR_SUCCESS;
    if (room < bytes.size())
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

// Copies a name with its NUL into a buffer of *size characters; *size becomes the length without the NUL.
LONG copyName(std::string_view name, LPSTR out, LPDWORD size) {
    // Unlike copyOut, this leaves *size alone when the name does not fit, so the caller has to
    // guess a larger buffer. "Run" needs room for 4 characters and reports 3.
    if (*size < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    *size = DWORD(name.size());
    return ERROR_SUCCESS;
}

// Opens or creates `levels` below `start`; a new level needs KEY_CREATE_SUB_KEY on the starting handle.
LONG createPath(const OpenKey& start, const std::vector<std::string>& levels, KeyId& result, bool& created) {
    // Must run inside a write transaction, so that no other process can add the same level between
    // the lookup and the insert.
    auto& store = Store::instance();
    if (!store.exists(start.id))
        return ERROR_KEY_DELETED;
    created = false;
    KeyId current = start.id;
    for (const auto& level : levels) {
        if (const auto next = store.child(current, level)) {
            current = *next;
            continue;
        }
        // The check is made only once a level is missing, so walking an existing path needs no
        // right. The same access holds for the whole walk, so a refusal comes at the first missing
        // level, before anything has been added.
        if (!(start.access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        current = store.addChild(current, level);
        created = true;
    }
    result = current;
    return ERROR_SUCCESS;
}

// The handle's key when it exists and was opened with `needed`.
LONG usable(HKEY key, REGSAM needed, OpenKey& out) {
    const auto open = resolve(key);
    if (!open)
        return ERROR_INVALID_HANDLE;
    // Every bit of `needed` must be there, not just one of them. A `needed` of 0 asks only that
    // the handle be valid.
    if ((open->access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    out = *open;
    return ERROR_SUCCESS;
}

// The roots hold ids 1 to 3 and the table's automatic ids continue above them, so one comparison
// is enough.
bool isHive(KeyId id) {
    return id <= corvane::registry::kLocalMachine;
}

// The handle's key and the levels that `subKey` names below it.
LONG startBelow(HKEY key, LPCSTR subKey, OpenKey& start, std::vector<std::string>& levels) {
    // Asks for no access here, because what is needed depends on whether the path leads away from
    // the handle's own key; the callers decide that.
    if (const LONG error = usable(key, 0, start))
        return error;
    auto split = splitPath(subKey);
    if (!split)
        return ERROR_BAD_PATHNAME;
    levels = std::move(*split);
    return ERROR_SUCCESS;
}

// Chooses between Store::read and Store::write. A body that changes anything needs Write, which
// takes the database's write lock at the start.
enum class Transaction { Read, Write };

// Runs `body(store, id)` inside one transaction on the key of a handle opened with `needed`, while that key
// still exists.
LONG onKey(HKEY key, REGSAM needed, Transaction transaction, const std::function<LONG(Store&, KeyId)>& body) {
    OpenKey open;
    if (const LONG error = usable(key, needed, open))
        return error;
    const auto work = [&]() -> LONG {
        auto& store = Store::instance();
        // Checked inside the transaction, so the key cannot vanish between this check and the
        // body. A handle outlives its key: it stays in the table and gets this error until it is
        // closed.
        if (!store.exists(open.id))
            return ERROR_KEY_DELETED;
        return body(store, open.id);
    };
    return transaction == Transaction::Write ? Store::instance().write(work) : Store::instance().read(work);
}

// Runs `body(store, target, isStart)` inside one transaction on the existing key that `subKey` names below a
// handle; when `subKey` names the handle's own key, the handle must have been opened with `neededForSelf`.
LONG onSubKey(HKEY key, LPCSTR subKey, REGSAM neededForSelf, Transaction transaction,
              const std::function<LONG(Store&, KeyId, bool)>& body) {
    OpenKey start;
    std::vector<std::string> levels;
    if (const LONG error = startBelow(key, subKey, start, levels))
        return error;
    // The recorded access speaks for the handle's own key only. A key further down was not opened
    // through this handle, so no right is asked for it here.
    if (levels.empty() && (start.access & neededForSelf) != neededForSelf)
        return ERROR_ACCESS_DENIED;
    const auto work = [&]() -> LONG {
        auto& store = Store::instance();
        if (!store.exists(start.id))
            return ERROR_KEY_DELETED;
        const auto target = findKey(start.id, levels);
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        // No levels means the target is the handle's own key, which some bodies treat differently
        // from a key below it.
        return body(store, *target, levels.empty());
    };
    return transaction == Transaction::Write ? Store::instance().write(work) : Store::instance().read(work);
}

} // namespace

// Opens the key if it is there and creates it, with any missing levels above it, if not. The new
// handle carries the access asked for here, not that of the handle it starts from.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey start;
    std::vector<std::string> levels;
    if (const LONG error = startBelow(key, subKey, start, levels))
        return error;
    KeyId id = 0;
    bool created = false;
    // The handle is added only after the transaction has committed, so a failed commit leaves no
    // handle behind and *result stays null.
    const LONG error =
        Store::instance().write([&]() -> LONG { return createPath(start, levels, id, created); });
    if (error != ERROR_SUCCESS)
        return error;
    *result = handles().add({id, access});
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    return RegCreateKeyExA(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, result,
                           nullptr);
}

// Unlike RegCreateKeyExA, this reports a missing level as ERROR_FILE_NOT_FOUND. An empty path
// gives a second handle to the same key, to be closed separately.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyId id = 0;
    const LONG error = onSubKey(key, subKey, 0, Transaction::Read, [&](Store&, KeyId target, bool) {
        id = target;
        return LONG(ERROR_SUCCESS);
    });
    if (error != ERROR_SUCCESS)
        return error;
    *result = handles().add({id, access});
    return ERROR_SUCCESS;
}

// Closing a root succeeds and changes nothing, so the root stays usable. Closing another handle
// twice fails the second time, as its entry is gone.
LONG RegCloseKey(HKEY key) {
    if (hiveOf(key))
        return ERROR_SUCCESS;
    return handles().remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// The type is set even when the data does not fit, so a caller may ask for type and size first
// with a null buffer and fetch the data in a second call.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    return onKey(key, KEY_QUERY_VALUE, Transaction::Read, [&](Store& store, KeyId id) -> LONG {
        const auto value = store.value(id, nameOf(valueName));
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = value->type;
        return copyOut(value->data, data, size);
    });
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size != 0)
        return ERROR_INVALID_PARAMETER;
    // The bytes are stored exactly as given, with no NUL added to strings. Null data with size 0
    // makes an empty value.
    const std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    return onKey(key, KEY_SET_VALUE, Transaction::Write, [&](Store& store, KeyId id) -> LONG {
        store.setValue(id, nameOf(valueName), type, bytes);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
    return onKey(key, KEY_SET_VALUE, Transaction::Write, [&](Store& store, KeyId id) -> LONG {
        return store.deleteValue(id, nameOf(valueName)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// Sets the default value of the key that `subKey` names, creating the key if needed. Both happen
// in one transaction, so a database failure while storing the value also undoes the new keys.
LONG RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
    if (type != REG_SZ || !data)
        return ERROR_INVALID_PARAMETER;
    OpenKey start;
    std::vector<std::string> levels;
    if (const LONG error = startBelow(key, subKey, start, levels))
        return error;
    if (levels.empty() && !(start.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    // The caller's length is ignored: the text is measured here and stored with its NUL, so "ab"
    // takes 3 bytes.
    const std::string_view text(data, std::strlen(data) + 1);
    return Store::instance().write([&]() -> LONG {
        KeyId id = 0;
        bool created = false;
        if (const LONG error = createPath(start, levels, id, created))
            return error;
        Store::instance().setValue(id, "", REG_SZ, text);
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, LPLONG size) {
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    return onSubKey(
        key, subKey, KEY_QUERY_VALUE, Transaction::Read, [&](Store& store, KeyId id, bool) -> LONG {
            const auto value = store.value(id, "");
            if (value && value->type != REG_SZ && value->type != REG_EXPAND_SZ)
                return ERROR_INVALID_DATA;
            // A key without a default value reads as an empty string, one NUL byte, rather than as
            // an error.
            const std::string text = value ? value->data : std::string(1, '\0');
            // The size here is a LONG while copyOut wants a DWORD, so it goes through a local. It
            // is copied back on ERROR_MORE_DATA too, since it then holds the needed size.
            DWORD bytes = size ? DWORD(*size) : 0;
            const LONG error = copyOut(text, reinterpret_cast<LPBYTE>(data), size ? &bytes : nullptr);
            if (size)
                *size = LONG(bytes);
            return error;
        });
}

// A null path is refused, but an empty one names the handle's own key and deletes it. The test for
// subkeys and the deletion share a write transaction, so no subkey can appear between them.
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    return onSubKey(key, subKey, 0, Transaction::Write, [](Store& store, KeyId target, bool) -> LONG {
        if (isHive(target) || store.hasChildren(target))
            return ERROR_ACCESS_DENIED;
        store.deleteTree(target, false);
        return ERROR_SUCCESS;
    });
}

// A key named below the handle goes away with all its contents; the handle's own key is only
// emptied and stays open for use.
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey) {
    return onSubKey(key, subKey, 0, Transaction::Write, [](Store& store, KeyId target, bool isStart) -> LONG {
        store.deleteTree(target, isStart || isHive(target));
        return ERROR_SUCCESS;
    });
}

// The index is a position among the subkeys as they are at this call. Deleting one moves the later
// ones down, so a loop that deletes as it goes would skip keys if it also raised the index.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass,
                   LPDWORD classSize, PFILETIME lastWriteTime) {
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    return onKey(key, KEY_ENUMERATE_SUB_KEYS, Transaction::Read, [&](Store& store, KeyId id) -> LONG {
        const auto child = store.childAt(id, index);
        if (!child)
            return ERROR_NO_MORE_ITEMS;
        if (const LONG error = copyName(child->second, name, nameSize))
            return error;
        // No class is stored for a key, so it is reported as an empty string of length 0.
        if (keyClass && classSize && *classSize > 0)
            keyClass[0] = '\0';
        if (classSize)
            *classSize = 0;
        if (lastWriteTime)
            *lastWriteTime = store.lastWritten(child->first);
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) {
    if (!valueName || !valueNameSize || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    return onKey(key, KEY_QUERY_VALUE, Transaction::Read, [&](Store& store, KeyId id) -> LONG {
        const auto value = store.valueAt(id, index);
        if (!value)
            return ERROR_NO_MORE_ITEMS;
        // The name comes first: if it does not fit, the type and data size stay as the caller set
        // them. If only the data does not fit, the name size has already been replaced, so both
        // sizes must be set again before a retry.
        if (const LONG error = copyName(value->name, valueName, valueNameSize))
            return error;
        if (type)
            *type = value->type;
        return copyOut(value->data, data, dataSize);
    });
}

// Needs no handle and no key. A write counts from its start, so one that was rolled back changes
// the stamp as well.
LONG corvane::ReadRegistryStamp(RegistryStamp& stamp) {
    return Store::instance().readStamp(stamp);
}
