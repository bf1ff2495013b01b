// CX509Stores: the user's key container and the system stores "MY", "ROOT" and "CA" as a certificate
// list's X509 operations see them, read when the object is made.
//
// The user's key container is named after the user: each character of the user name (or of
// "Default user key" when it cannot be read) followed by ">". It is opened when it exists; it is never
// made or deleted here, since no operation of the list keeps a key in it.
#pragma once

#include "corvane/crypto/cert_chain.h"

#include <memory>
#include <string>
#include <string_view>

namespace corvane::services {

std::string userKeyContainerName(std::string_view userName);

class CX509Stores {
public:
    // Null when a store cannot be opened.
    static std::unique_ptr<CX509Stores> open();
    ~CX509Stores();
    CX509Stores(const CX509Stores&) = delete;
    CX509Stores& operator=(const CX509Stores&) = delete;

    HCERTSTORE personal() const { return personal_; }
    // A new context of the "MY" certificate with the context's thumbprint, or null: a certificate that
    // only looks like one of "MY" (same issuer and serial number) is not it.
    PCCERT_CONTEXT personalCopy(PCCERT_CONTEXT context) const;
    // The chain from `subject` to an anchor of "ROOT", with the certificates of `callerStore` (when given)
    // and "CA" as the untrusted ones.
    crypto::IssuerChain walk(PCCERT_CONTEXT subject, HCERTSTORE callerStore = nullptr) const;

private:
    CX509Stores() = default;

    HCRYPTPROV userProvider_ = 0;
    HCERTSTORE personal_ = nullptr;
    HCERTSTORE roots_ = nullptr;
    HCERTSTORE authorities_ = nullptr;
};

} // namespace corvane::services
