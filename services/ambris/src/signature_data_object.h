// CSignatureData, the object behind the SignatureData class: one inkmark's data in memory for a host
// program. It loads and saves the inkmark's records on any medium of the storage object, reads and writes
// the signer's private-key record, signs a text in pieces under the password its host logs in with, verifies
// one, and publishes the caption, font, object states and history as a field list. The host hands it an
// IModuleChooser, from which it takes the storage object, a Security object and a certificate list.
//
// Records it does not read (an X509 signer's list after the chain, the drawing, the token or identifier
// list after it) are kept as they were loaded and written back in their places. Nothing registers trust:
// a chain whose editor is not a trusted one answers 0x80300202 (0x8030020B when it is a lookalike of a
// registered editor, which SetTrusted refuses), and the host may call SetTrusted itself.
#pragma once

#include "corvane/services/certificates.h"
#include "corvane/services/common/free_threaded.h"
#include "corvane/services/common/private_key_blob.h"
#include "corvane/services/common/shown_records.h"
#include "corvane/services/fields.h"
#include "corvane/services/signature.h"
#include "signature_records.h"

#include <array>
#include <string>
#include <vector>

namespace corvane::services {

class CSignatureData : public FreeThreadedObject<ISignatureData> {
public:
    explicit CSignatureData(ModuleLock* module) : FreeThreadedObject(module) {}
    ~CSignatureData() override;

    // The marshaler and the inner field list.
    HRESULT finalConstruct() override;

    HRESULT Initialize(IAppHosting* pAppHosting, IModuleChooser* pModuleChooser) override;
    HRESULT LoadSignature(AMBRSTGMEDIUM* pMedium, ULONG dwFlags) override;
    HRESULT SaveSignature(AMBRSTGMEDIUM* pMedium, ULONG dwFlags) override;
    HRESULT LoadKey(AMBRSTGMEDIUM* pMedium, BYTE** ppKeyData, ULONG* lpdwDataLen, LPWSTR* lpszKeyID) override;
    HRESULT SaveKey(AMBRSTGMEDIUM* pMedium, BYTE* pKeyData, ULONG dwDataLen, LPWSTR lpszKeyID,
                    LONG bEncrypted) override;
    HRESULT SignText(LPWSTR lpszText) override;
    HRESULT VerifyText(LPWSTR lpszText) override;
    // Keeps a copy of the signer's password for SignText (null or empty: none), replacing the one kept
    // before; E_INVALIDARG, with none kept, for a password holding a character the ANSI code page lacks.
    HRESULT Login(LPWSTR lpszPassword, AMBRSTGMEDIUM* pMedium) override;
    HRESULT ShowProperties(SP_MODE spMode) override;

    // The field list that ShowProperties publishes the inkmark's properties in.
    IFields* Properties() const { return fields_.get(); }

private:
    // The service of `which` from the module chooser, with a reference the caller owns.
    template <class I> HRESULT take(AMBR_QI_INTERFACE which, ComPtr<I>& out);
    // A storage object for one call.
    HRESULT takeStorage(ComPtr<ISignatureStorage>& storage);
    // `security_` and `certificates_` once, for the object's life.
    HRESULT takeSecurity();
    HRESULT takeCertificates();

    // A text, the Security object, the certificate list and the font that signing and verifying need.
    HRESULT readyFor(LPWSTR text);
    // The chain of the held certificate list, under the Security object; never registers trust.
    HRESULT verifyChain();
    // The digest of what the inkmark shows as its signer's, which every piece's signature binds; E_FAIL
    // when the kept drawing cannot be read.
    HRESULT shownDigest(RecordsDigest& digest);
    void wipePassword();
    HRESULT fillProperties();

    IAppHosting* appHosting_ = nullptr;
    IModuleChooser* moduleChooser_ = nullptr;
    ComPtr<ISecurity> security_;
    ComPtr<IEnumCertificate> certificates_;
    ComPtr<IFields> fields_;

    std::array<DWORD, 3> controlData_{};
    CUserData userData_;
    CFontData fontData_;
    CWatermark watermark_;
    CObjectState objectStates_;
    CSignEventList events_;
    CCryptData cryptData_;
    CPrivateKeyBlob keyRecord_;
    std::u16string password_;

    // Kept as loaded: an X509 signer's list, the drawing, and what follows the drawing in the form it was
    // loaded from (an inkmark file's token list, an embedded state's identifier list).
    std::vector<BYTE> x509List_;
    bool hasX509List_ = false;
    std::vector<std::vector<BYTE>> afterHistory_;
    bool afterHistoryFromFile_ = false;
};

} // namespace corvane::services
