// The framework's exceptions: a failed archive read or write (CArchiveException) and a failed file operation
// (CFileException), each with its cause code. They are thrown by value and caught by reference
// (catch (const CException& e)); nothing needs deleting.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/mfc/object.h"

#include <exception>
#include <string>

class CException : public CObject, public std::exception {
    DECLARE_DYNAMIC(CException)
public:
    // The message in `buffer` (at most `maxChars` bytes with its NUL); FALSE when there is none.
    virtual BOOL GetErrorMessage(LPSTR buffer, UINT maxChars, UINT* helpContext = nullptr) const;
    const char* what() const noexcept override { return message_.c_str(); }

protected:
    explicit CException(std::string message) : message_(std::move(message)) {}

private:
    std::string message_;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none,
        generic,
        readOnly,  // a write on an archive opened for loading
        endOfFile, // a read past the end of the record
        writeOnly, // a read on an archive opened for storing
        badIndex,  // a class or object number that does not name a class read before
        badClass,  // an unknown class name, or a class other than the one asked for
        badSchema, // a stored schema that a non-versionable class does not have
    };

    explicit CArchiveException(int cause = none, LPCSTR archiveName = nullptr);

    int m_cause;
    CString m_strFileName;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr);

    int m_cause;
    LONG m_lOsError; // the Win32 error code that stands for the system's error
    CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCSTR archiveName = nullptr);
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCSTR fileName = nullptr);
