/*
 * Builds, restores and verifies a certificate list that holds an X509 chain, ordered from the root
 * at index 0 to the end certificate, with an optional certificate of the suite's own after it. The
 * imports find a subject, let importChain walk its issuers and name the roles last. strippedCopy
 * keeps the bytes from which rebuild fills the fields again, and verify checks the chain against
 * the list's own certificates. Contexts given to ownContext or handOut pass to the list and are
 * not freed here.
 */
#include "x509_list.h"

#include "certificate_strings.h"
#include "corvane/base/text.h"
#include "corvane/services/common/chain_results.h"
#include "field_access.h"
#include "field_names.h"
#include "x509_fields.h"
#include "x509_link.h"

namespace corvane::services {

namespace {

HRESULT setText(IFields* certificate, const WCHAR* name, const std::u16string& text) {
    FIELD_MEDIUM medium{};
    medium.field_type = FT_WCHAR;
    medium.pwStringData = const_cast<WCHAR*>(text.c_str());
    return certificate->SetFieldByName(const_cast<WCHAR*>(name), &medium);
}

// A field without its value: no text, 0, no bytes; other types keep theirs.
void clearValue(StoredField& field) {
    if (field.type == FT_WCHAR || field.type == FT_LPBYTE)
        field.value.clear();
    else if (field.type == FT_DWORD)
        field.value.assign(4, 0);
}

} // namespace

// Looks for the field, not its value: a list read back with pointers of 0 is still an X509 list.
bool CX509List::isX509List() {
    ICertificate* first = list_.at(0);
    return first && hasField(first, names::kX509Pointer);
}

bool CX509List::standsForX509List() {
    if (!isX509List())
        return false;
    ICertificate* second = list_.at(1);
    // The second certificate is asked as well because finishImport empties the root's buffer and a
    // stored pointer is 0, which leaves a root read back from storage nothing to show for itself.
    return x509::standsForX509(list_.at(0)) || (second && x509::standsForX509(second));
}

void CX509List::empty() {
    list_.clear();
    list_.dropStores();
}

// Gives `subject` to the list before anything can fail, so callers must not free it whatever the
// result. Issuers come nearest first and are appended in reverse: with an intermediate and a root,
// the list becomes root, intermediate, subject.
HRESULT CX509List::importChain(PCCERT_CONTEXT subject, HCERTSTORE callerStore) {
    list_.ownContext(subject);
    crypto::IssuerChain chain = list_.stores()->walk(subject, callerStore);
    for (PCCERT_CONTEXT issuer : chain.issuers)
        list_.ownContext(issuer);
    if (chain.verdict != crypto::ChainVerdict::Anchored)
        return chainResult(chain.verdict);
    // A self-signed certificate alone is no chain of an issuer.
    if (chain.issuers.empty())
        return AMBR_E_ISSUER_NOT_FOUND;
    std::vector<PCCERT_CONTEXT> links(chain.issuers.rbegin(), chain.issuers.rend());
    links.push_back(subject);
    for (PCCERT_CONTEXT link : links) {
        StoredCertificate stored = x509Fields(link, NameOf::Subject);
        addX509Link(stored, link);
        if (const HRESULT hr = list_.appendFrom(stored); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The root keeps its pointer but not its bytes; rebuild describes it again from certificate 1.
HRESULT CX509List::finishImport() {
    if (const HRESULT hr = setBytes(list_.at(0), names::kX509Buffer, {}); FAILED(hr))
        return hr;
    return nameRoles(false);
}

HRESULT CX509List::importData(std::span<const BYTE> data) {
    list_.dropStores();
    CX509Stores* stores = list_.stores();
    if (!stores)
        return E_FAIL;
    list_.clear();
    bool fromStore = false;
    PCCERT_CONTEXT subject = x509::decodeX509Data(data, &fromStore);
    if (fromStore && subject) {
        // The subject gives way to its copy in the personal store. A serialized store whose
        // certificate has no such copy ends in E_FAIL, while a plain DER certificate needs none.
        PCCERT_CONTEXT personal = stores->personalCopy(subject);
        CertFreeCertificateContext(subject);
        subject = personal;
    }
    if (!subject)
        return E_FAIL;
    HRESULT hr = importChain(subject, nullptr);
    if (SUCCEEDED(hr))
        hr = finishImport();
    if (FAILED(hr))
        empty();
    return hr;
}

HRESULT CX509List::importFile(const WCHAR* fileName, bool mustBePersonal) {
    list_.dropStores();
    CX509Stores* stores = list_.stores();
    if (!stores || !fileName)
        return E_FAIL;
    list_.clear();
    HCERTSTORE file = CertOpenStore(CERT_STORE_PROV_FILENAME_W, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                    CERT_STORE_READONLY_FLAG, fileName);
    PCCERT_CONTEXT last = nullptr;
    for (PCCERT_CONTEXT at = CertEnumCertificatesInStore(file, nullptr); at;
         at = CertEnumCertificatesInStore(file, at)) {
        // The enumeration frees `at` on its next step, so a duplicate is kept; the last
        // certificate of the file is the one imported.
        CertFreeCertificateContext(last);
        last = CertDuplicateCertificateContext(at);
    }
    PCCERT_CONTEXT personal = stores->personalCopy(last);
    HRESULT hr = E_FAIL;
    if (last && (personal || !mustBePersonal)) {
        PCCERT_CONTEXT subject = personal ? personal : CertDuplicateCertificateContext(last);
        // The context passes to importChain; clearing `personal` keeps the free below from
        // releasing it a second time.
        personal = nullptr;
        hr = importChain(subject, file);
    }
    CertFreeCertificateContext(personal);
    CertFreeCertificateContext(last);
    CertCloseStore(file, 0);
    if (SUCCEEDED(hr))
        hr = finishImport();
    if (FAILED(hr))
        empty();
    return hr;
}

bool CX509List::signerLast() {
    ULONG signer = 0;
    ICertificate* last = list_.count() ? list_.at(list_.count() - 1) : nullptr;
    return last && SUCCEEDED(readNumber(last, names::kX509Signer, signer)) && signer != 0;
}

bool CX509List::x509Last() {
    return signerLast() || (list_.count() && x509::standsForX509(list_.at(list_.count() - 1)));
}

// Numbers the chain from the root and gives the last named certificate a role of its own. For
// three certificates with an empty last role, indexes 0 and 1 get the chain role with 0 and 1
// appended and index 2 the issuer role. If the last role is filled and `signer` is false, only
// index 0 is numbered, index 1 gets the issuer role and index 2 keeps its own.
HRESULT CX509List::nameRoles(bool signer) {
    const ULONG count = list_.count();
    if (count < 2)
        return E_FAIL;
    std::u16string lastRole;
    if (const HRESULT hr = readText(list_.at(count - 1), names::kRole, lastRole); FAILED(hr))
        return hr;
    const ULONG named = !lastRole.empty() && !signer ? count - 1 : count;
    const std::string chainRole = certificateString(IDS_X509_CHAIN_ROLE);
    const std::string lastNamedRole = certificateString(signer ? IDS_X509_SIGNER_ROLE : IDS_X509_ISSUER_ROLE);
    if (chainRole.empty() || lastNamedRole.empty())
        return E_UNEXPECTED;
    for (ULONG i = 0; i < named; ++i) {
        const std::string role = i + 1 < named ? chainRole + std::to_string(i) : lastNamedRole;
        if (const HRESULT hr = setText(list_.at(i), names::kRole, ansiToWide(role)); FAILED(hr)) {
            empty();
            return hr;
        }
    }
    return S_OK;
}

// Fills certificate 0 from what certificate 1 reveals: the fields of its nearest issuer, or, when
// none is found, just the issuer name written in certificate 1. Certificate 1 needs a live
// pointer, so rebuild calls this after its loop.
HRESULT CX509List::describeRoot() {
    BYTE* second = nullptr;
    if (const HRESULT hr = x509::contextOf(list_.at(1), &second); FAILED(hr))
        return hr;
    const crypto::IssuerChain chain = list_.stores()->walk(crypto::contextFromBytes(second));
    const HRESULT hr =
        chain.issuers.empty()
            ? addStoredFields(list_.at(0), x509Fields(crypto::contextFromBytes(second), NameOf::Issuer), true)
            : addStoredFields(list_.at(0), x509Fields(chain.issuers.front(), NameOf::Subject), true);
    for (PCCERT_CONTEXT issuer : chain.issuers)
        CertFreeCertificateContext(issuer);
    return hr;
}

HRESULT CX509List::rebuild() {
    const ULONG count = list_.count();
    const bool lastIsX509 = x509Last();
    if (count < 2 || (!lastIsX509 && count < 3))
        return E_UNEXPECTED;
    list_.dropStores();
    CX509Stores* stores = list_.stores();
    if (!stores)
        return E_FAIL;
    // Runs from the end certificate to index 1; index 0 is left to describeRoot. With four
    // certificates it visits 3, 2 and 1, or 2 and 1 when the last is the suite's own.
    for (ULONG k = lastIsX509 ? count - 1 : count - 2; k >= 1; --k) {
        ICertificate* certificate = list_.at(k);
        std::vector<BYTE> stored;
        if (const HRESULT hr = readBytes(certificate, names::kX509Buffer, stored); FAILED(hr))
            return hr;
        if (stored.empty())
            return S_OK;
        PCCERT_CONTEXT context = x509::decodeX509Data(stored);
        if (!context)
            return E_FAIL;
        if (PCCERT_CONTEXT personal = k == count - 1 ? stores->personalCopy(context) : nullptr) {
            CertFreeCertificateContext(context);
            context = personal;
        }
        list_.ownContext(context);
        StoredCertificate fields = x509Fields(context, NameOf::Subject);
        // Just the pointer is added, as the certificate already holds its buffer.
        fields.fields.push_back(x509Pointer(context));
        if (const HRESULT hr = addStoredFields(certificate, fields, true); FAILED(hr))
            return hr;
    }
    if (const HRESULT hr = describeRoot(); FAILED(hr))
        return hr;
    // Comes last because x509Fields has emptied the roles, which lets nameRoles count an X509 end
    // certificate among those to name.
    return nameRoles(signerLast());
}

// Of three certificates, the first loses its text, number and byte values, the second loses them
// except for its X509 buffer, and the last is kept whole. Names and types remain, so rebuild can
// set the fields by name.
HRESULT CX509List::strippedCopy(std::vector<StoredCertificate>& stored) {
    const ULONG count = list_.count();
    stored.assign(count, {});
    for (ULONG i = 0; i < count; ++i) {
        if (const HRESULT hr = captureCertificate(list_.at(i), stored[i]); FAILED(hr))
            return hr;
        if (i + 1 == count)
            break;
        for (StoredField& field : stored[i].fields) {
            if (i == 0 || field.name != names::kX509Buffer)
                clearValue(field);
        }
    }
    return S_OK;
}

HRESULT CX509List::verify(ISecurity* security, LONG checkTime, ICertificate** invalid) {
    *invalid = nullptr;
    const ULONG count = list_.count();
    if (count == 0)
        return AMBR_E_INDEX_OUT_OF_RANGE;
    const bool lastIsX509 = x509Last();
    if (count < 2 || (!lastIsX509 && count < 3))
        return E_UNEXPECTED;
    ULONG start = count - 1;
    if (!lastIsX509) {
        // The suite's own signer certificate, signed with the key of the X509 certificate before it.
        ICertificate* own = list_.at(count - 1);
        if (const HRESULT hr = own->VerifyX509(security, list_.at(count - 2), checkTime); FAILED(hr)) {
            *invalid = own;
            return hr;
        }
        start = count - 2;
    }
    ICertificate* end = list_.at(start);
    BYTE* endContext = nullptr;
    if (const HRESULT hr = x509::contextOf(end, &endContext); FAILED(hr)) {
        *invalid = end;
        return hr;
    }
    crypto::IssuerChain chain = verifyOwnPath(crypto::contextFromBytes(endContext), start);
    const HRESULT hr = ownPathResult(chain, start, invalid);
    for (PCCERT_CONTEXT issuer : chain.issuers)
        CertFreeCertificateContext(issuer);
    return hr;
}

// Offers the certificates before `start` as the caller's store for the walk. One without a live
// context is left out, which can be the case for a rebuilt root, since describeRoot sets no
// pointer.
crypto::IssuerChain CX509List::verifyOwnPath(PCCERT_CONTEXT end, ULONG start) {
    HCERTSTORE own = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    for (ULONG k = 0; k < start; ++k) {
        BYTE* context = nullptr;
        if (SUCCEEDED(x509::contextOf(list_.at(k), &context)))
            CertAddCertificateContextToStore(own, crypto::contextFromBytes(context),
                                             CERT_STORE_ADD_USE_EXISTING, nullptr);
    }
    crypto::IssuerChain chain = crypto::walkSystemChain(end, own, crypto::Authorities::CallerOnly);
    CertCloseStore(own, 0);
    return chain;
}

HRESULT CX509List::ownPathResult(const crypto::IssuerChain& chain, ULONG start, ICertificate** invalid) {
    // Link 0 is the end certificate and higher links move toward the root: with `start` 3, links
    // 0, 1, 2 and 3 are indexes 3, 2, 1 and 0, and anything beyond stays at 0.
    const auto listed = [&](size_t link) { return list_.at(link < start ? ULONG(start - link) : 0); };
    if (chain.verdict != crypto::ChainVerdict::Anchored) {
        *invalid = listed(chain.failedLink);
        return chainResult(chain.verdict);
    }
    // The path the verifier took must be the list's own, from the end certificate up to certificate 1.
    for (size_t link = 1; link < start; ++link) {
        BYTE* context = nullptr;
        const bool same = link <= chain.issuers.size() &&
                          SUCCEEDED(x509::contextOf(listed(link), &context)) &&
                          x509::sameCertificate(chain.issuers[link - 1], crypto::contextFromBytes(context));
        // The certificate reported is the one whose issuer does not fit: with `start` 3, a
        // mismatch at link 2 (index 1) reports index 2.
        if (!same) {
            *invalid = listed(link - 1);
            return AMBR_E_ISSUER_NOT_FOUND;
        }
    }
    return S_OK;
}

HRESULT CX509List::personalByIndex(ULONG index, BYTE** context) {
    *context = nullptr;
    CX509Stores* stores = list_.stores();
    if (!stores)
        return E_FAIL;
    PCCERT_CONTEXT at = CertEnumCertificatesInStore(stores->personal(), nullptr);
    // The enumeration frees the context passed in, so only the final one remains to hand out; an
    // index past the end leaves null.
    for (ULONG i = 0; at && i < index; ++i)
        at = CertEnumCertificatesInStore(stores->personal(), at);
    if (!at)
        return E_FAIL;
    *context = list_.handOut(at);
    return S_OK;
}

HRESULT CX509List::issuerOf(BYTE* subject, BYTE** issuer) {
    *issuer = nullptr;
    CX509Stores* stores = list_.stores();
    if (!stores || !crypto::certificateFacts(crypto::contextFromBytes(subject)))
        return E_FAIL;
    crypto::IssuerChain chain = stores->walk(crypto::contextFromBytes(subject));
    // The nearest issuer is handed out without regard to the verdict, so a chain that breaks
    // higher up still gives it along with the verdict's result. A subject without issuers leaves
    // `issuer` null.
    for (size_t i = 0; i < chain.issuers.size(); ++i) {
        if (i == 0)
            *issuer = list_.handOut(chain.issuers[i]);
        else
            CertFreeCertificateContext(chain.issuers[i]);
    }
    return chainResult(chain.verdict);
}

} // namespace corvane::services
