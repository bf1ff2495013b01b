#include "x509_link.h"

#include "field_access.h"
#include "field_names.h"

namespace corvane::services::x509 {

bool standsForX509(IFields*) {
    return false;
}

HRESULT contextOf(IFields* certificate, BYTE** context) {
    *context = nullptr;
    ULONG handle = 0;
    if (const HRESULT hr = readNumber(certificate, names::kX509Pointer, handle); FAILED(hr))
        return hr;
    return E_FAIL;
}

HRESULT attachContext(IFields*) {
    return S_OK;
}

HRESULT verifyAgainstIssuer(BYTE*, BYTE*) {
    return E_FAIL;
}

} // namespace corvane::services::x509
