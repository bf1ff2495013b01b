// The user's and the computer's names.
#include "corvane/engine/user_names.h"

#include "corvane/base/identity.h"

#include <vector>

namespace {

CString Trimmed(const char* text) {
    CString trimmed(text);
    trimmed.TrimLeft();
    trimmed.TrimRight();
    return trimmed;
}

} // namespace

CString GetUserNameTrimmed() {
    // The size first, then the name into a buffer of that size.
    DWORD size = 0;
    GetUserNameA(nullptr, &size);
    if (size <= 1)
        return CString();
    std::vector<char> name(size);
    if (!GetUserNameA(name.data(), &size))
        return CString();
    return Trimmed(name.data());
}

CString GetComputerNameTrimmed() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? Trimmed(name) : CString();
}
