/*
 * Builds and checks a certificate's issuer chain with OpenSSL, using certificates held in this
 * library's stores. The anchors go into a trusted X509_STORE and the other stores into an
 * untrusted stack, while a parallel list remembers which store offered each certificate. After
 * verification the OpenSSL error becomes a verdict and a failed link, and the chain that was built
 * is mapped through that list back to certificate contexts. walkSystemChain runs the same check
 * against the system's ROOT store and, on request, its CA store.
 */
#include "corvane/crypto/cert_chain.h"

#include "cert_objects.h"

#include <memory>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace corvane::crypto {

namespace {

// A certificate offered to the verifier, with the store it came from.
struct Offered {
    std::shared_ptr<CertStore> store;
    EntryPtr entry;
};

// Frees the stack alone and not the certificates in it, which belong to the store entries they
// were taken from.
struct FreeStack {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_free(stack); }
};
using TrustedStore = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;
using Untrusted = std::unique_ptr<STACK_OF(X509), FreeStack>;
using VerifyContext = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;

// Sorts verifier errors by what they say about the chain. Certificates that may not issue, chains
// that are too long and untrusted ends all count as having no usable issuer; an error not listed
// here refuses the certificate itself.
ChainVerdict verdictOf(int error) {
    switch (error) {
    case X509_V_OK:
        return ChainVerdict::Anchored;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
        return ChainVerdict::IssuerSignatureBad;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        return ChainVerdict::OutsideValidity;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_CHAIN_TOO_LONG:
    case X509_V_ERR_PATH_LOOP:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
        return ChainVerdict::IssuerNotFound;
    default:
        return ChainVerdict::CertificateRefused;
    }
}

// The place of the chain that the verifier's error at `depth` concerns (see IssuerChain::failedLink).
size_t failedLinkOf(int error, int depth) {
    const size_t at = depth > 0 ? size_t(depth) : 0;
    switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return at + 1;
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
        return at > 0 ? at - 1 : 0;
    default:
        return at;
    }
}

// Every certificate of `store` into `offered`, and each one's X509 to `add`.
template <typename Add> void offer(HCERTSTORE store, std::vector<Offered>& offered, Add add) {
    const auto held = storeOf(store);
    if (!held)
        return;
    for (const EntryPtr& entry : held->entries()) {
        add(entry->certificate->x509());
        offered.push_back({held, entry});
    }
}

// A context of the store that offered `certificate`; null when none did.
PCCERT_CONTEXT contextFor(X509* certificate, const std::vector<Offered>& offered) {
    // The first match wins. verifyChain offers the anchors first, so a certificate held both there
    // and in an untrusted store gets a context of the anchor store.
    for (const Offered& candidate : offered) {
        if (X509_cmp(candidate.entry->certificate->x509(), certificate) == 0)
            return contextHandle(candidate.store, candidate.entry);
    }
    return nullptr;
}

} // namespace

IssuerChain verifyChain(PCCERT_CONTEXT subject, std::span<const HCERTSTORE> untrusted, HCERTSTORE anchors,
                        AnchorRule rule) {
    IssuerChain chain;
    const auto held = contextOf(subject);
    if (!held)
        return chain;
    // Declared before the OpenSSL objects so that it is destroyed after them: the untrusted stack
    // takes no references of its own, and these entries keep its certificates alive. The verify
    // context comes last and goes first, as it points into both the trusted store and the stack.
    std::vector<Offered> offered;
    TrustedStore trusted(X509_STORE_new(), X509_STORE_free);
    Untrusted others(sk_X509_new_null());
    VerifyContext context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (!trusted || !others || !context)
        return chain;
    offer(anchors, offered, [&](X509* certificate) { X509_STORE_add_cert(trusted.get(), certificate); });
    for (HCERTSTORE store : untrusted)
        offer(store, offered, [&](X509* certificate) { sk_X509_push(others.get(), certificate); });
    if (X509_STORE_CTX_init(context.get(), trusted.get(), held->entry->certificate->x509(), others.get()) !=
        1)
        return chain;
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    // Validity is judged by secondsNow(), the clock withinValidity uses too, and not by OpenSSL's
    // own reading of the time.
    X509_VERIFY_PARAM_set_time(param, time_t(secondsNow()));
    // The depth counts the authorities between the subject and its anchor.
    X509_VERIFY_PARAM_set_depth(param, int(kMaxChainLinks) - 2);
    // Without this flag OpenSSL wants the chain to end in a self-signed certificate; with it, any
    // certificate among the anchors may end it.
    if (rule == AnchorRule::AnyCertificate)
        X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN);

    const int error =
        X509_verify_cert(context.get()) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(context.get());
    // The error queue belongs to the thread, so entries left here would show up in a later,
    // unrelated OpenSSL call.
    ERR_clear_error();
    chain.verdict = verdictOf(error);
    chain.failedLink =
        error == X509_V_OK ? 0 : failedLinkOf(error, X509_STORE_CTX_get_error_depth(context.get()));
    // Borrowed from the context, and read after a failure as well, so the issuers found before the
    // break are still reported. Place 0 is the subject itself, hence the start at 1.
    STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(context.get());
    for (int i = 1; built && i < sk_X509_num(built); ++i) {
        if (PCCERT_CONTEXT issuer = contextFor(sk_X509_value(built, i), offered))
            chain.issuers.push_back(issuer);
    }
    return chain;
}

IssuerChain walkSystemChain(PCCERT_CONTEXT subject, HCERTSTORE callerStore, Authorities authorities) {
    HCERTSTORE ca = authorities == Authorities::FromCa ? CertOpenSystemStoreA(0, "CA") : nullptr;
    HCERTSTORE roots = CertOpenSystemStoreA(0, "ROOT");
    const HCERTSTORE untrusted[] = {callerStore, ca};
    IssuerChain chain = verifyChain(subject, untrusted, roots);
    // Closing the handles does not strand the issuers returned, because each CertContext shares
    // ownership of its store.
    CertCloseStore(ca, 0);
    CertCloseStore(roots, 0);
    return chain;
}

} // namespace corvane::crypto
