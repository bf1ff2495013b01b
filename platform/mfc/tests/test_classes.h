// Serialisable classes and archive helpers shared by the archive tests.
#pragma once

#include "corvane/mfc/archive.h"
#include "corvane/mfc/cstring.h"
#include "corvane/mfc/object.h"

#include <functional>
#include <string_view>
#include <vector>

// An identifier item, as the inkmark identifier list stores it: one DWORD.
class CSignID : public CObject {
    DECLARE_SERIAL(CSignID)
public:
    CSignID() = default;
    explicit CSignID(DWORD value) : id(value) {}
    void Serialize(CArchive& ar) override;

    DWORD id = 0;
    UINT schemaSeen = 0;
};

// Derives from CSignID so a reader asking for CSignID accepts it.
class CDerivedID : public CSignID {
    DECLARE_SERIAL(CDerivedID)
};

// A non-versionable class (schema 0) with a text and a DWORD.
class CFixedItem : public CObject {
    DECLARE_SERIAL(CFixedItem)
public:
    void Serialize(CArchive& ar) override;

    CString name;
    DWORD size = 0;
};

// A part written in class form only: its header, then its fields written by the caller.
class CShapePart : public CObject {
    DECLARE_SERIAL(CShapePart)
};

// An item with nothing in its payload.
class CEmptyItem : public CObject {
    DECLARE_SERIAL(CEmptyItem)
};

// Identified at run time but not serialisable.
class CDynamicOnly : public CObject {
    DECLARE_DYNAMIC(CDynamicOnly)
};

// The bytes written by `write` through a store archive.
std::vector<BYTE> storeBytes(const std::function<void(CArchive&)>& write);
// Runs `read` over a load archive of `bytes`.
void loadBytes(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& read);

// Bytes from hexadecimal pairs ("FF 00") and quoted ASCII ("'CSignID'"), separated by blanks.
std::vector<BYTE> bytesOf(std::string_view spec);
std::vector<BYTE> operator+(std::vector<BYTE> a, const std::vector<BYTE>& b);
