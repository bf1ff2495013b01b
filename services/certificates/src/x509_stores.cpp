/*
 * Opens the handles through which a certificate is matched with the user's own and its chain
 * checked. open() tries the key container first, since the stores are opened with its provider,
 * and hands out an object only when all three stores opened. The other methods read these handles
 * until the destructor releases them.
 */
#include "x509_stores.h"

#include "corvane/base/identity.h"

namespace corvane::services {

std::string userKeyContainerName(std::string_view userName) {
    // "bob" gives "b>o>b>"; an empty name gives an empty one.
    std::string name;
    for (char c : userName) {
        name += c;
        name += '>';
    }
    return name;
}

std::unique_ptr<CX509Stores> CX509Stores::open() {
    std::unique_ptr<CX509Stores> stores(new CX509Stores);
    char user[257] = {};
    DWORD size = sizeof user;
    const std::string container =
        userKeyContainerName(GetUserNameA(user, &size) && user[0] ? user : "Default user key");
    // Flags of 0 open a container but never make one, so a missing container ends here as provider
    // 0, not as a failure.
    if (!CryptAcquireContextA(&stores->userProvider_, container.c_str(), MS_DEF_PROV_A, PROV_RSA_FULL, 0))
        stores->userProvider_ = 0;
    stores->personal_ = CertOpenSystemStoreA(stores->userProvider_, "MY");
    stores->roots_ = CertOpenSystemStoreA(stores->userProvider_, "ROOT");
    stores->authorities_ = CertOpenSystemStoreA(stores->userProvider_, "CA");
    if (!stores->personal_ || !stores->roots_ || !stores->authorities_)
        return nullptr;
    return stores;
}

CX509Stores::~CX509Stores() {
    CertCloseStore(personal_, 0);
    CertCloseStore(roots_, 0);
    CertCloseStore(authorities_, 0);
    if (userProvider_)
        CryptReleaseContext(userProvider_, 0);
}

PCCERT_CONTEXT CX509Stores::personalCopy(PCCERT_CONTEXT context) const {
    const auto facts = crypto::certificateFacts(context);
    if (!facts)
        return nullptr;
    // The blob borrows the bytes of `facts`, which must outlive the search.
    CRYPT_HASH_BLOB thumbprint{DWORD(facts->thumbprint.size()), const_cast<BYTE*>(facts->thumbprint.data())};
    return CertFindCertificateInStore(personal_, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &thumbprint,
                                      nullptr);
}

crypto::IssuerChain CX509Stores::walk(PCCERT_CONTEXT subject, HCERTSTORE callerStore) const {
    const HCERTSTORE untrusted[] = {callerStore, authorities_};
    return crypto::verifyChain(subject, untrusted, roots_);
}

} // namespace corvane::services
