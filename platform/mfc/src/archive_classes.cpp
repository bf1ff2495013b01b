// CArchive's class headers and objects, numbered by the one counter that classes and objects share.
#include "corvane/mfc/archive.h"
#include "corvane/mfc/archive_forms.h"
#include "corvane/mfc/exception.h"

#include <algorithm>
#include <string>
#include <utility>

using namespace corvane::mfc;

namespace {

// Puts back the schema of the enclosing payload when a nested object's payload has been read.
class SchemaScope {
public:
    // Reading the enclosing schema also resets it, so it is saved here before the nested object's
    // schema takes its place. If the enclosing reader has already asked for its schema, UINT(-1)
    // is what gets saved and put back.
    SchemaScope(CArchive& ar, UINT schema) : ar_(ar), saved_(ar.GetObjectSchema()) {
        ar.SetObjectSchema(schema);
    }
    ~SchemaScope() { ar_.SetObjectSchema(saved_); }
    SchemaScope(const SchemaScope&) = delete;
    SchemaScope& operator=(const SchemaScope&) = delete;

private:
    CArchive& ar_;
    UINT saved_;
};

} // namespace

UINT CArchive::GetObjectSchema() {
    // The schema can be taken once per payload: a second call gets UINT(-1).
    return std::exchange(objectSchema_, UINT(-1));
}

void CArchive::WriteClass(const CRuntimeClass* runtimeClass) {
    RequireStoring();
    if (!runtimeClass || !runtimeClass->IsSerializable())
        Fail(CArchiveException::badClass);
    const auto known = storedClasses_.find(runtimeClass);
    if (known != storedClasses_.end()) {
        WriteForm(ClassReferenceForm(known->second));
        return;
    }
    const std::string_view name = runtimeClass->m_lpszClassName;
    *this << kNewClassTag << WORD(runtimeClass->m_wSchema) << WORD(name.size());
    Write(name.data(), UINT(name.size()));
    // Classes and objects draw on one counter. If it stands at 1, a new class becomes 1 and its
    // object 2; the next object of that class refers back to 1 and becomes 3.
    storedClasses_.emplace(runtimeClass, nextNumber_++);
}

const CRuntimeClass* CArchive::ReadClassHeader(const CRuntimeClass* requested, UINT& schema) {
    RequireLoading();
    const ClassTag tag = *ReadClassTagForm(TakeBytes());
    const CRuntimeClass* runtimeClass = nullptr;
    if (tag.isNew) {
        WORD storedSchema;
        WORD nameLength;
        *this >> storedSchema >> nameLength;
        if (nameLength > GetRemaining())
            Fail(CArchiveException::endOfFile);
        std::string name(nameLength, '\0');
        Read(name.data(), nameLength);
        runtimeClass = corvane::findSerialClass(name);
        if (!runtimeClass)
            Fail(CArchiveException::badClass);
        // A class without the versionable bit accepts its own schema and no other. WriteClass cuts
        // the schema to a WORD, so 0x80000002 is stored as 2 and the bit never appears in
        // storedSchema.
        if (!(runtimeClass->m_wSchema & VERSIONABLE_SCHEMA) && runtimeClass->m_wSchema != storedSchema)
            Fail(CArchiveException::badSchema);
        schema = storedSchema;
        // The entry is added even if the check against the requested class fails below. Numbers
        // rise with each entry, which keeps the list sorted for the binary search.
        loadedClasses_.push_back({nextNumber_++, runtimeClass, storedSchema});
    } else {
        // The absent object and references to objects are no class.
        if (!tag.isClass)
            Fail(CArchiveException::badIndex);
        const DWORD number = tag.number;
        // Objects use up numbers too, so the list has gaps and a number cannot serve as an index.
        // A number that belongs to an object is not found and fails.
        const auto found = std::lower_bound(loadedClasses_.begin(), loadedClasses_.end(), number,
                                            [](const LoadedClass& c, DWORD n) { return c.number < n; });
        if (found == loadedClasses_.end() || found->number != number)
            Fail(CArchiveException::badIndex);
        runtimeClass = found->runtimeClass;
        schema = found->schema;
    }
    if (requested && !runtimeClass->IsDerivedFrom(requested))
        Fail(CArchiveException::badClass);
    return runtimeClass;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema) {
    UINT stored = 0;
    const CRuntimeClass* runtimeClass = ReadClassHeader(requested, stored);
    // Without a place to put it, the schema is kept for the next GetObjectSchema call.
    if (schema)
        *schema = stored;
    else
        objectSchema_ = stored;
    return runtimeClass;
}

void CArchive::SerializeClass(const CRuntimeClass* runtimeClass) {
    if (IsStoring())
        WriteClass(runtimeClass);
    else
        ReadClass(runtimeClass);
}

void CArchive::WriteObject(CObject* object) {
    if (!object) {
        RequireStoring();
        *this << kNullTag;
        return;
    }
    WriteClass(object->GetRuntimeClass());
    // The object takes its number after its class and before its payload, since objects nested in
    // the payload take later ones. ReadObject counts at the same point; moving either breaks later
    // class references.
    ++nextNumber_;
    object->Serialize(*this);
}

std::unique_ptr<CObject> CArchive::ReadObject(const CRuntimeClass* requested) {
    UINT schema = 0;
    const CRuntimeClass* runtimeClass = ReadClassHeader(requested, schema);
    std::unique_ptr<CObject> object(runtimeClass->CreateObject());
    ++nextNumber_;
    // The scope restores the enclosing schema even when Serialize throws, and the unique_ptr then
    // frees the half-read object.
    SchemaScope scope(*this, schema);
    object->Serialize(*this);
    return object;
}
