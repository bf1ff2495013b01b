// The framework's exceptions and the texts that describe their causes.
#include "corvane/mfc/exception.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

// These classes can be identified at run time, but they have no creator and kNoSchema, so
// IsSerializable is false and WriteClass refuses them.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {

// The cause number is the index, so the order of the texts must follow the cause values of
// CArchiveException.
constexpr std::array<const char*, 8> kArchiveCauses{
    "no error",
    "an unknown error",
    "an attempt to write to an archive opened for loading",
    "an attempt to read past the end of the archive",
    "an attempt to read from an archive opened for storing",
    "an invalid class or object number",
    "an unexpected or unknown class",
    "an unsupported class version",
};

// Indexed by CFileException's cause values in the same way; a new cause needs its text at the
// matching place.
constexpr std::array<const char*, 15> kFileCauses{
    "no error",
    "an unknown error",
    "the file was not found",
    "the path is invalid",
    "too many files are open",
    "access was denied",
    "the file handle is invalid",
    "the current folder cannot be removed",
    "the folder is full",
    "the seek failed",
    "a hardware input/output error",
    "a sharing violation",
    "a locking violation",
    "the disk is full",
    "an attempt to read past the end of the file",
};

template <size_t N> std::string describe(const std::array<const char*, N>& causes, int cause, LPCSTR name) {
    // A cause outside the table, such as 99 or -1, gets the text at index 1, so a table needs at
    // least two entries. Archive cause 3 with the name "a.dat" gives "a.dat: an attempt to read
    // past the end of the archive".
    std::string text = cause >= 0 && size_t(cause) < N ? causes[size_t(cause)] : causes[1];
    if (name && *name)
        text = std::string(name) + ": " + text;
    return text;
}

} // namespace

BOOL CException::GetErrorMessage(LPSTR buffer, UINT maxChars, UINT* helpContext) const {
    if (helpContext)
        *helpContext = 0;
    // Refusing zero here also keeps maxChars - 1 below from wrapping to a huge length.
    if (!buffer || maxChars == 0)
        return FALSE;
    // A long message is cut to leave room for the terminator: with maxChars 5, four characters are
    // copied, and the result is still TRUE.
    const size_t length = std::min<size_t>(message_.size(), maxChars - 1);
    std::memcpy(buffer, message_.data(), length);
    buffer[length] = '\0';
    return TRUE;
}

CArchiveException::CArchiveException(int cause, LPCSTR archiveName)
    : CException(describe(kArchiveCauses, cause, archiveName)), m_cause(cause), m_strFileName(archiveName) {}

CFileException::CFileException(int cause, LONG osError, LPCSTR fileName)
    : CException(describe(kFileCauses, cause, fileName)), m_cause(cause), m_lOsError(osError),
      m_strFileName(fileName) {}

void AfxThrowArchiveException(int cause, LPCSTR archiveName) {
    throw CArchiveException(cause, archiveName);
}

void AfxThrowFileException(int cause, LONG osError, LPCSTR fileName) {
    throw CFileException(cause, osError, fileName);
}
