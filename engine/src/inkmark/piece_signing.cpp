// The piece routines over the inkmark's piece-signature list.
#include "corvane/engine/piece_signing.h"

#include "corvane/com/memory.h"

using corvane::services::PieceSigner;
using corvane::services::RecordsDigest;

namespace {

// Both signing routines end here and differ only in the PieceSigner they build. The list is
// emptied before the first piece, so its earlier signatures are lost even when signing fails.
// After a failure it may hold the signatures of some pieces, so callers must go by the return
// value and not by the count.
BOOL SignInto(const PieceSigner& signer, std::u16string_view text, CSignHashList* list) {
    if (!list)
        return FALSE;
    list->RemoveAll();
    // The callback is answerable for the task-memory buffer it is handed. Without a CHash to take
    // the signature it frees the buffer itself; once SetData has been called it no longer touches
    // the buffer and deals only with the hash.
    const HRESULT hr = corvane::services::SignTextPieces(signer, text, [list](BYTE* signature, ULONG length) {
        auto* hash = new (std::nothrow) CHash;
        if (!hash) {
            CoTaskMemFree(signature);
            return E_OUTOFMEMORY;
        }
        hash->SetData(signature, length);
        if (!list->Add(hash)) {
            // The list did not take the hash, so nothing else would delete it.
            delete hash;
            return E_OUTOFMEMORY;
        }
        return S_OK;
    });
    return SUCCEEDED(hr);
}

// Serves signing with the private key and verifying with the public key alike; the signer does not
// record which of the two it holds.
PieceSigner OwnKey(const BYTE* fontBytes, DWORD fontLength, const BYTE* key, DWORD keyLength,
                   const RecordsDigest& shown, ISecurity* security) {
    PieceSigner signer;
    signer.security = security;
    // A null pointer forces the length to 0, whatever length came with it, so no range ever starts
    // at null. The key below follows the same rule.
    signer.font = {fontBytes, fontBytes ? fontLength : 0};
    signer.key = {key, key ? keyLength : 0};
    signer.shown = shown;
    return signer;
}

// Leaves font and key at their defaults, since an X509 signer is described by its certificate
// context alone.
PieceSigner X509Context(void* certContext, const RecordsDigest& shown, ISecurity* security) {
    PieceSigner signer;
    signer.security = security;
    signer.x509 = true;
    signer.x509Context = static_cast<BYTE*>(certContext);
    signer.shown = shown;
    return signer;
}

} // namespace

BOOL SignTextInPieces(std::u16string_view text, const BYTE* fontBytes, DWORD fontLength,
                      const BYTE* privateKey, DWORD keyLength, const RecordsDigest& shown,
                      CSignHashList* list, ISecurity* security) {
    return SignInto(OwnKey(fontBytes, fontLength, privateKey, keyLength, shown, security), text, list);
}

BOOL SignTextInPiecesX509(std::u16string_view text, void* certContext, const RecordsDigest& shown,
                          CSignHashList* list, ISecurity* security) {
    return SignInto(X509Context(certContext, shown, security), text, list);
}

BOOL VerifyTextInPieces(std::u16string_view text, const BYTE* fontBytes, DWORD fontLength,
                        const BYTE* publicKey, DWORD keyLength, const RecordsDigest& shown,
                        CSignHashList* list, ISecurity* security) {
    return VerifyPieceList(OwnKey(fontBytes, fontLength, publicKey, keyLength, shown, security), text, list);
}

BOOL VerifyTextInPiecesX509(std::u16string_view text, void* certContext, const RecordsDigest& shown,
                            CSignHashList* list, ISecurity* security) {
    return VerifyPieceList(X509Context(certContext, shown, security), text, list);
}

// The list is read from its first signature on, one per piece.
BOOL VerifyPieceList(const PieceSigner& signer, std::u16string_view text, CSignHashList* list) {
    if (!list)
        return FALSE;
    const HRESULT hr = corvane::services::VerifyTextPieces(
        signer, text, list->GetCount(), [list](size_t index) -> std::span<const BYTE> {
            // The list is walked by its own cursor, so the index only tells the first read from
            // the later ones. Indexes must therefore come as 0, 1, 2 and so on: asking for 2 twice
            // would give the fourth signature the second time. A list that has run out gives an
            // empty range.
            if (!(index == 0 ? list->MoveFirst() : list->MoveNext()))
                return {};
            BYTE* bytes = nullptr;
            const DWORD length = list->GetCurrent()->GetData(&bytes);
            return {bytes, bytes ? length : 0};
        });
    return SUCCEEDED(hr);
}
