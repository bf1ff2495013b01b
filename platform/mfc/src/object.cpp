// Run-time classes and the table of serialisable classes by name.
#include "corvane/mfc/object.h"

#include <map>
#include <mutex>
#include <string>

// Links each class to its base through CRuntimeClass records and keeps a table that finds
// serialisable classes by name. SerialClassRegistration objects fill the table and findSerialClass
// looks names up, both under the same mutex. The chain of bases ends at this record, whose base is
// null.
const CRuntimeClass CObject::classCObject{"CObject", kNoSchema, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

void CObject::Serialize(CArchive&) {}

CObject* CRuntimeClass::CreateObject() const {
    // Null tells the caller that the class has no factory function.
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    // The walk starts at the class itself, so a class counts as derived from itself. A null
    // argument gives FALSE, as the loop stops before comparing a null c.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

namespace corvane {
namespace {

struct SerialClassTable {
    std::mutex mutex;
    // The transparent std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, const CRuntimeClass*, std::less<>> byName;
};

// Built on first use: registrations run during static initialisation, in no particular order.
SerialClassTable& serialClasses() {
    static SerialClassTable table;
    return table;
}

} // namespace

SerialClassRegistration::SerialClassRegistration(const CRuntimeClass& runtimeClass) {
    if (!runtimeClass.IsSerializable())
        return;
    auto& table = serialClasses();
    std::lock_guard lock(table.mutex);
    // emplace keeps the first entry when a name is registered twice. The table stores the address,
    // so the runtime class must live as long as lookups are made.
    table.byName.emplace(runtimeClass.m_lpszClassName, &runtimeClass);
}

// Names must match exactly, case included; an unregistered name gives null.
const CRuntimeClass* findSerialClass(std::string_view name) {
    auto& table = serialClasses();
    std::lock_guard lock(table.mutex);
    auto found = table.byName.find(name);
    return found == table.byName.end() ? nullptr : found->second;
}

} // namespace corvane
