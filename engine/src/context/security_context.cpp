// The error-and-security context.
#include "corvane/engine/security_context.h"

#include "corvane/engine/messages.h"
#include "corvane/engine/service_objects.h"
#include "corvane/engine/string_ids.h"
#include "corvane/ui/message_box.h"

#include <string>

using namespace corvane::engine;

CSecurityContext::CSecurityContext() {
    // On failure the pointer is null, as CreateSecurityObject clears it first; the methods below
    // then report kCantCreateSecurity.
    CreateSecurityObject(&security);
}

CSecurityContext::~CSecurityContext() {
    if (security)
        security->Release();
}

BOOL CSecurityContext::GetSecurity(ISecurity** out) {
    // The pointer is lent without AddRef: the caller must not release it, nor use it after the
    // context is gone.
    if (out)
        *out = security;
    if (!security) {
        error = ids::kCantCreateSecurity;
        return FALSE;
    }
    return TRUE;
}

BOOL CSecurityContext::IsSecurityValid() {
    if (!security) {
        error = ids::kCantCreateSecurity;
        return FALSE;
    }
    // An existing object clears the error even when IsValid then fails, so only the return value
    // tells that case.
    error = 0;
    return SUCCEEDED(security->IsValid());
}

namespace corvane::engine {

void ShowContextError(int error, CWnd* parent) {
    if (error == 0)
        return;
    const std::string text = LoadEngineString(UINT(error));
    const std::string caption = LoadEngineString(ids::kCaption);
    corvane::ui::ShowMessageBox(parent, text, caption, MB_ICONERROR, 0);
}

} // namespace corvane::engine
