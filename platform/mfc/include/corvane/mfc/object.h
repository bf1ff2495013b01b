// CObject and its run-time classes: what a class is called, what it derives from, how to make one, and the
// schema its archived objects carry. Serialisable classes are found again by name when an archive is read.
#pragma once

#include "corvane/base/types.h"

#include <string_view>

class CArchive;
class CObject;

// The high bit of a schema marks a class whose reader accepts every stored schema and asks for it with
// CArchive::GetObjectSchema.
inline constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;
// The schema of classes that can be created or identified at run time but not archived.
inline constexpr UINT kNoSchema = 0xFFFF;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)(); // null for classes without dynamic creation
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or null when the class has no dynamic creation.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    bool IsSerializable() const { return m_wSchema != kNoSchema && m_pfnCreateObject != nullptr; }
};

class CObject {
public:
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Writes or reads the object's own payload; CObject has none.
    virtual void Serialize(CArchive& ar);

    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass() { return &classCObject; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

namespace corvane {

// The serialisable class registered under exactly this name, or null.
const CRuntimeClass* findSerialClass(std::string_view name);

// Made once per serialisable class (IMPLEMENT_SERIAL) so archives can find the class by name.
struct SerialClassRegistration {
    explicit SerialClassRegistration(const CRuntimeClass& runtimeClass);
};

} // namespace corvane

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                          \
public:                                                                                                      \
    static const CRuntimeClass class##class_name;                                                            \
    static const CRuntimeClass* GetThisClass() {                                                             \
        return &class##class_name;                                                                           \
    }                                                                                                        \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                        \
    DECLARE_DYNAMIC(class_name)                                                                              \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define CORVANE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create)                          \
    const CRuntimeClass class_name::class##class_name {                                                      \
#class_name, schema, create, RUNTIME_CLASS(base_class_name)                                          \
    };                                                                                                       \
    const CRuntimeClass* class_name::GetRuntimeClass() const {                                               \
        return RUNTIME_CLASS(class_name);                                                                    \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                       \
    CORVANE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, kNoSchema, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                     \
    CObject* class_name::CreateObject() {                                                                    \
        return new class_name;                                                                               \
    }                                                                                                        \
    CORVANE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, kNoSchema, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                                                \
    CObject* class_name::CreateObject() {                                                                    \
        return new class_name;                                                                               \
    }                                                                                                        \
    CORVANE_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, class_name::CreateObject)            \
    static const corvane::SerialClassRegistration corvaneSerialRegistration##class_name{                     \
        class_name::class##class_name};
