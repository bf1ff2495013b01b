// The dialogs the engine reaches, and what answers while none are installed.
#include "corvane/engine/engine_dialogs.h"

#include "corvane/ui/window_constants.h"

namespace {

// Answers while nothing is installed, so callers of EngineDialogs() need no null check.
CEngineDialogs cancelledDialogs;
// Not owned: whoever installs an object must keep it alive until another one, or null, replaces
// it.
CEngineDialogs* installed = nullptr;

} // namespace

// This and the methods below are the answers given without a user interface: 0, IDCANCEL, a
// value-initialised result or null. Callers must therefore handle each of them as a normal
// outcome.
int CEngineDialogs::RunCertificateState(CWnd*, int, ICertificate*) {
    return 0;
}

INT_PTR CEngineDialogs::RunCannotSave(CWnd*, CSecurityContext*) {
    return IDCANCEL;
}

CertSheetResult CEngineDialogs::RunCertSheet(const CertSheetSetup&) {
    return {};
}

// The enumerator pointer is not written here, so a caller must not read it after IDCANCEL unless
// it set it beforehand.
INT_PTR CEngineDialogs::RunImportSystemCertificate(CWnd*, IEnumCertificate**) {
    return IDCANCEL;
}

INT_PTR CEngineDialogs::RunVerifyPassword(const LogInSetup&) {
    return IDCANCEL;
}

std::unique_ptr<IDefinitions> CEngineDialogs::NewDefinitions(UINT, CWnd*, UINT) {
    return nullptr;
}

// Looks up the current object on each call, so a reference kept across SetEngineDialogs can still
// mean the old one.
CEngineDialogs& EngineDialogs() {
    return installed ? *installed : cancelledDialogs;
}

// Returns the object it replaces, null if there was none, so a temporary replacement can put it
// back afterwards. Passing null returns to the cancelling answers.
CEngineDialogs* SetEngineDialogs(CEngineDialogs* dialogs) {
    CEngineDialogs* previous = installed;
    installed = dialogs;
    return previous;
}
