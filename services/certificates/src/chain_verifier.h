// The verification of a list of the suite's own certificates: certificate 0 carries the built-in
// master's key, certificate 1 is the editor certificate that the user registered as trusted, and
// certificate 2, the signer's, is signed by it. A list of any other length is refused.
#pragma once

#include "cert_list.h"
#include "corvane/services/security.h"

namespace corvane::services {

class CChainVerifier {
public:
    explicit CChainVerifier(CCertList& list) : list_(list) {}

    // S_OK for a trusted chain; on a failure that concerns a certificate, `invalid` names it (kept by
    // the list), else it is null.
    HRESULT verify(ISecurity* security, ICertificate** invalid);

private:
    HRESULT checkRoot();
    HRESULT checkChain(ISecurity* security, ICertificate** invalid);
    HRESULT checkTrust();

    CCertList& list_;
    // Whether the editor certificate's signature was checked against the root and held: only then may a
    // signed form replace the unsigned one the user registered.
    bool editorSignatureVerified_ = false;
};

} // namespace corvane::services
