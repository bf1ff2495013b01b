// Reads arbitrary bytes as archive records of registered classes, as the inkmark parts are read: a part in
// class form, object lists, the piece-signature list and a run of objects. Every outcome must be a value
// or a CArchiveException; anything else (a crash, a read outside the input, another exception) is a fault.
#include "corvane/mfc/archive.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/mem_file.h"
#include "corvane/mfc/ob_list.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A byte run whose DWORD length is checked against the rest of the record before anything is allocated.
std::vector<BYTE> readByteRun(CArchive& ar) {
    DWORD length;
    ar >> length;
    if (length > ar.GetRemaining())
        AfxThrowArchiveException(CArchiveException::endOfFile);
    std::vector<BYTE> bytes(length);
    ar.Read(bytes.data(), length);
    return bytes;
}

} // namespace

// A drawing part: written in class form, its payload read by the caller.
class CSigShow : public CObject {
    DECLARE_SERIAL(CSigShow)
public:
    void Serialize(CArchive& ar) override {
        const UINT schema = ar.GetObjectSchema();
        WORD points;
        ar >> points;
        for (DWORD n = ar.ReadCount(); n > 0; --n)
            ar >> points;
        BYTE logfont[60];
        ar.Read(logfont, sizeof logfont);
        CString caption;
        ar >> caption;
        if (schema > 0 && ar.PeekDWORD())
            ar >> option;
    }
    DWORD option = 0;
};

// A piece signature: a byte run.
class CHash : public CObject {
    DECLARE_SERIAL(CHash)
public:
    void Serialize(CArchive& ar) override {
        ar.GetObjectSchema();
        signature = readByteRun(ar);
    }
    std::vector<BYTE> signature;
};

// A history event whose later fields are present only when flagged.
class CSignEvent : public CObject {
    DECLARE_SERIAL(CSignEvent)
public:
    void Serialize(CArchive& ar) override {
        const UINT schema = ar.GetObjectSchema();
        ar >> user >> time >> code;
        if (schema < 2)
            return;
        const auto computerPresent = ar.PeekDWORD();
        if (computerPresent && *computerPresent <= 1) {
            DWORD present;
            ar >> present;
            if (present == 1)
                ar >> computer;
        }
    }
    CString user, computer;
    CTime time;
    DWORD code = 0;
};

// A font carried in a record, of a class that is not versionable.
class CEmbeddedFont : public CObject {
    DECLARE_SERIAL(CEmbeddedFont)
public:
    void Serialize(CArchive& ar) override {
        ar >> face;
        bytes = readByteRun(ar);
    }
    CString face;
    std::vector<BYTE> bytes;
};

IMPLEMENT_SERIAL(CSigShow, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CHash, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CSignEvent, CObject, VERSIONABLE_SCHEMA | 2)
IMPLEMENT_SERIAL(CEmbeddedFont, CObject, 0)

namespace {

void readPartInClassForm(CArchive& ar) {
    CSigShow show;
    ar.SerializeClass(RUNTIME_CLASS(CSigShow));
    show.Serialize(ar);
}

void readObjectList(CArchive& ar) {
    CObList list;
    try {
        list.Serialize(ar);
    } catch (...) {
        while (!list.IsEmpty())
            delete list.RemoveHead();
        throw;
    }
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

void readPieceSignatures(CArchive& ar) {
    CString tag;
    DWORD pieces;
    ar >> tag >> pieces;
    if (pieces == 0)
        return;
    for (DWORD n = ar.ReadCount(); n > 0; --n)
        ar.ReadObjectOf<CHash>();
}

void readObjectsToTheEnd(CArchive& ar) {
    while (ar.GetRemaining() > 0) {
        CString text;
        ar >> text;
        ar.ReadObject(RUNTIME_CLASS(CObject));
        ar.ReadClass();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the reader; the rest is the record, copied so that any read past it is caught.
    using Reader = void (*)(CArchive&);
    constexpr Reader kReaders[] = {readPartInClassForm, readObjectList, readPieceSignatures,
                                   readObjectsToTheEnd};
    const Reader reader = kReaders[data[0] % std::size(kReaders)];
    CMemFile file(data + 1, size - 1);
    CArchive ar(&file, CArchive::load);
    try {
        reader(ar);
    } catch (const CArchiveException&) {
        // The defined outcome for a malformed record.
    }
    return 0;
}
