// The error-and-security context: the string-table id of the last failure of an inkmark's operations and
// the one Security object they share. An inkmark object owns one and lends it to all of its parts.
#pragma once

#include "corvane/services/security.h"

#include <utility>

class CWnd;

class CSecurityContext {
public:
    // Creates the Security object; a failure leaves it null and shows later as ids::kCantCreateSecurity.
    CSecurityContext();
    virtual ~CSecurityContext();
    CSecurityContext(const CSecurityContext&) = delete;
    CSecurityContext& operator=(const CSecurityContext&) = delete;

    // The context keeps its reference; *out is null (and the error ids::kCantCreateSecurity) when there is no
    // object.
    BOOL GetSecurity(ISecurity** out);
    // With an object the error is cleared first; 1 when its IsValid succeeds.
    BOOL IsSecurityValid();
    // Takes the Security object of `other`, with the key set a load read into it, and leaves this one's
    // there in its place.
    void TakeSecurity(CSecurityContext& other) { std::swap(security, other.security); }

    int GetError() const { return error; }
    void SetError(int id) { error = id; }
    void ClearError() { error = 0; }

private:
    ISecurity* security = nullptr;
    int error = 0;
};

namespace corvane::engine {

// The inkmark's way of showing its last failure: nothing when `error` is 0, otherwise its text under the
// product caption with the error icon, owned by `parent`. The error stays set.
void ShowContextError(int error, CWnd* parent);

} // namespace corvane::engine
