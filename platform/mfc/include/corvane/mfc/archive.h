// CArchive: the framework's binary archive over a CFile, byte for byte. Numbers are little-endian and
// unaligned; counts, texts, class headers and objects take the forms below. Every read is bounded by what
// the file still holds: a read past its end, or a class header that does not name a class read before,
// throws CArchiveException and never touches memory outside the record.
//
//   count   WORD n (n < 0xFFFF), else WORD 0xFFFF + DWORD n
//   text    BYTE n (n < 255); BYTE 0xFF + WORD n (n < 0xFFFE); BYTE 0xFF + WORD 0xFFFF + DWORD n.
//           BYTE 0xFF + WORD 0xFFFE announces UTF-16LE text with a second length of the same forms; it is
//           read (and turned into ANSI) but never written.
//   class   new: WORD 0xFFFF, WORD schema, WORD name length, name; known: WORD 0x8000 | number below
//           0x7FFF, else WORD 0x7FFF + DWORD 0x80000000 | number
//   object  class header, then the object's payload; WORD 0 for an absent object
//
// Classes and objects of one archive share one counter from 1. Records hold no references to objects
// written before: every object is written in full, and a reader refuses the absent object and references.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/mfc/ctime.h"
#include "corvane/mfc/object.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CFile;

namespace corvane::mfc {
struct Form;
}

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Writes what is still buffered, unless Close or Abort ran; a failure then cannot be reported.
    ~CArchive();

    BOOL IsLoading() const { return loading_; }
    BOOL IsStoring() const { return !loading_; }

    // Storing: writes the buffer to the file. Loading: puts the file back at the archive's position.
    void Flush();
    // Flushes and lets go of the file, which stays at the archive's position.
    void Close();
    // Lets go of the file; buffered bytes are dropped.
    void Abort();

    // Exactly `count` bytes, or CArchiveException::endOfFile.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    // Bytes left to read: what the buffer holds and what the file holds behind it.
    ULONGLONG GetRemaining() const;
    // The next DWORD, left unread; nothing when fewer than four bytes remain.
    std::optional<DWORD> PeekDWORD();

    void WriteCount(DWORD count);
    DWORD ReadCount();

    // Class form: the class header alone.
    void WriteClass(const CRuntimeClass* runtimeClass);
    // The class read, which must be `requested` or derive from it (any class when null). Its stored schema
    // goes to *schema, or else becomes the one GetObjectSchema reports.
    const CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr);
    void SerializeClass(const CRuntimeClass* runtimeClass);

    // Object form. Null writes the absent object.
    void WriteObject(CObject* object);
    // A new object of the class read (`requested` or derived from it), its payload read with the stored
    // schema available through GetObjectSchema.
    std::unique_ptr<CObject> ReadObject(const CRuntimeClass* requested);
    template <typename T> std::unique_ptr<T> ReadObjectOf() {
        return std::unique_ptr<T>(static_cast<T*>(ReadObject(T::GetThisClass()).release()));
    }

    // The schema of the class whose payload is being read, once; (UINT)-1 after that or when unknown.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT schema) { objectSchema_ = schema; }

    CArchive& operator<<(BYTE value) {
        Write(&value, 1);
        return *this;
    }
    CArchive& operator<<(char value) { return *this << BYTE(value); }
    CArchive& operator<<(WORD value);
    CArchive& operator<<(SHORT value) { return *this << WORD(value); }
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(LONG value) { return *this << DWORD(value); }
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    CArchive& operator<<(const CString& text);
    // Seconds since 1970 as an unsigned 32-bit count.
    CArchive& operator<<(CTime time) { return *this << DWORD(time.GetTime()); }

    CArchive& operator>>(BYTE& value) {
        Read(&value, 1);
        return *this;
    }
    CArchive& operator>>(char& value);
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(SHORT& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(LONG& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);
    CArchive& operator>>(CString& text);
    CArchive& operator>>(CTime& time);

private:
    void RequireOpen() const;
    void RequireLoading() const;
    void RequireStoring() const;
    [[noreturn]] void Fail(int cause) const;
    // Makes at least `count` unread bytes sit in the buffer; false when the file ends first.
    bool FillBuffer(size_t count);
    void WriteBuffer();
    void WriteForm(const corvane::mfc::Form& form);
    // What the form decoders take bytes through: Read, which throws at the end of the record.
    auto TakeBytes() {
        return [this](void* into, UINT count) {
            Read(into, count);
            return true;
        };
    }
    const CRuntimeClass* ReadClassHeader(const CRuntimeClass* requested, UINT& schema);

    CFile* file_;
    bool loading_;
    std::vector<BYTE> buffer_;
    size_t next_ = 0; // loading: the next unread byte; storing: the end of what is buffered
    size_t end_ = 0;  // loading: the end of what the buffer holds
    UINT objectSchema_ = UINT(-1);

    // The counter shared by classes and objects; 0 stands for the absent object.
    DWORD nextNumber_ = 1;
    std::unordered_map<const CRuntimeClass*, DWORD> storedClasses_;
    struct LoadedClass {
        DWORD number;
        const CRuntimeClass* runtimeClass;
        UINT schema;
    };
    std::vector<LoadedClass> loadedClasses_; // in number order
};
