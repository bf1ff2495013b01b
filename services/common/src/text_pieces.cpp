/*
 * Signs and verifies a text piece by piece through the Security object. Both directions check the
 * signer, refuse a text holding a NUL and then step a PieceWalk through the pieces; it prepares
 * each piece's text and, for an own key, the sign code that goes with it. The whole text's digest
 * is computed once per walk and bound into every piece. Signing and verifying must build exactly
 * the same bytes, so a change to PieceSignCode or X509PieceText breaks signatures already made.
 */
#include "corvane/services/common/text_pieces.h"

#include "corvane/base/text.h"
#include "corvane/base/wiped_text.h"
#include "corvane/com/memory.h"
#include "corvane/services/results.h"

#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace corvane::services {

namespace {

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool holdsNul(std::u16string_view text) {
    return text.find(u'\0') != std::u16string_view::npos;
}

// Low byte first whatever the host's byte order, since these bytes are signed.
void putDword(BYTE* at, DWORD value) {
    for (int i = 0; i < 4; ++i)
        at[i] = BYTE(value >> (8 * i));
}

HRESULT checkSigner(const PieceSigner& signer) {
    if (!signer.security || (signer.x509 && !signer.x509Context))
        return E_POINTER;
    return S_OK;
}

// The null pointer is what makes PieceSignCode and X509PieceText leave the shown records out. The
// result points into `signer`.
const RecordsDigest* shownOf(const PieceSigner& signer) {
    return signer.form == PieceForm::Current ? &signer.shown : nullptr;
}

void appendHex(std::string& text, std::span<const BYTE> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const BYTE byte : bytes) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
}

// One piece after another, each as the terminated wide text the Security object takes and with what it
// binds: the own key's sign code, or the X509 prefix in the text.
class PieceWalk {
public:
    // Only a reference to the signer and a view of the text are kept, so both must outlive the
    // walk. The own key's sign code is built once, with index 0; prepare then changes nothing in
    // it but the index.
    PieceWalk(const PieceSigner& signer, std::u16string_view text, std::vector<TextPiece> pieces)
        : signer_(signer), text_(text), pieces_(std::move(pieces)), whole_(WholeTextDigest(text)) {
        if (!signer.x509)
            signCode_ = PieceSignCode(signer.font, 0, count(), whole_, shownOf(signer));
    }
    // A signed text may be a secret (a log-in signs the password): its copies are wiped.
    ~PieceWalk() { corvane::WipeText(pieceText_); }

    DWORD count() const { return DWORD(pieces_.size()); }

    // Piece `index`: its text and sign code stay valid until the next call.
    void prepare(DWORD index) {
        const std::u16string_view piece = text_.substr(pieces_[index].offset, pieces_[index].length);
        if (signer_.x509) {
            corvane::ReplaceWiped(pieceText_, X509PieceText(index, count(), whole_, shownOf(signer_), piece));
            return;
        }
        corvane::ReplaceWiped(pieceText_, std::u16string(piece));
        // The index sits right behind the font bytes: with a font of 100 bytes it fills 100 to
        // 103, the count 104 to 107, and the digests follow from 108. This must match the layout
        // in PieceSignCode.
        putDword(signCode_.data() + signer_.font.size(), index);
    }

    LPWSTR text() { return pieceText_.data(); }
    BYTE* signCode() { return signCode_.data(); }
    ULONG signCodeLength() const { return ULONG(signCode_.size()); }

private:
    const PieceSigner& signer_;
    std::u16string_view text_;
    std::vector<TextPiece> pieces_;
    TextDigest whole_;
    std::u16string pieceText_;
    std::vector<BYTE> signCode_;
};

// Checks each of `pieces` against its signature; the count must match.
HRESULT verifyWalk(const PieceSigner& signer, std::u16string_view text, std::vector<TextPiece> pieces,
                   size_t signatureCount, const SignatureAt& signatureAt) {
    if (const HRESULT hr = checkSigner(signer); FAILED(hr))
        return hr;
    if (holdsNul(text))
        return AMBR_E_MISSING_ARGUMENT;
    PieceWalk walk(signer, text, std::move(pieces));
    // Compared before the first lookup, so `signatureAt` is never asked for an index at or beyond
    // `signatureCount`.
    if (signatureCount != walk.count())
        return E_FAIL;
    for (DWORD index = 0; index < walk.count(); ++index) {
        const std::span<const BYTE> signature = signatureAt(index);
        if (signature.empty())
            return E_FAIL;
        walk.prepare(index);
        // The Security object's methods take pointers to non-const bytes, hence the casts here and
        // on the key.
        auto* bytes = const_cast<BYTE*>(signature.data());
        const HRESULT hr =
            signer.x509
                ? signer.security->VerifyX509(walk.text(), signer.x509Context, bytes, ULONG(signature.size()))
                : signer.security->VerifyText(walk.text(), const_cast<BYTE*>(signer.key.data()),
                                              ULONG(signer.key.size()), walk.signCode(),
                                              walk.signCodeLength(), bytes, ULONG(signature.size()));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace

// The loop body runs before its test, which is how an empty text yields its one empty piece.
std::vector<TextPiece> CutTextPieces(std::u16string_view text) {
    std::vector<TextPiece> pieces;
    size_t offset = 0;
    do {
        size_t length = std::min(kPieceUnits, text.size() - offset);
        const size_t end = offset + length;
        // In a text of 40000 units with a surrogate pair at 31999 and 32000, the first piece stops
        // at 31999 units and the second takes the remaining 8001. A high surrogate with no low one
        // behind it is not a pair and stays where it is. A shortened piece still has 31999 units,
        // so the loop always moves on.
        if (end < text.size() && isHighSurrogate(text[end - 1]) && isLowSurrogate(text[end]))
            --length;
        pieces.push_back({offset, length});
        offset += length;
    } while (offset < text.size());
    return pieces;
}

TextDigest WholeTextDigest(std::u16string_view text) {
    // UTF-16LE whatever the host's byte order, as the pieces themselves are signed. A signed text may be a
    // secret (a log-in test-signs the password), so its bytes pass through a small buffer wiped after use
    // rather than a copy on the heap.
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    BYTE chunk[512];
    for (size_t at = 0; at < text.size();) {
        size_t filled = 0;
        // The chunk's size is even, so a unit never straddles two fills; each full one takes 256
        // units. An empty text skips the loop and gets the digest of no bytes.
        for (; filled < sizeof chunk && at < text.size(); ++at, filled += 2) {
            chunk[filled] = BYTE(text[at]);
            chunk[filled + 1] = BYTE(text[at] >> 8);
        }
        EVP_DigestUpdate(context, chunk, filled);
    }
    OPENSSL_cleanse(chunk, sizeof chunk);
    TextDigest digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(context, digest.data(), &size);
    EVP_MD_CTX_free(context);
    return digest;
}

std::vector<BYTE> PieceSignCode(std::span<const BYTE> font, DWORD index, DWORD count, const TextDigest& whole,
                                const RecordsDigest* shown) {
    std::vector<BYTE> code(font.begin(), font.end());
    // Makes room behind the font for the two DWORDs, index and count, four bytes each.
    code.resize(font.size() + 8);
    putDword(code.data() + font.size(), index);
    putDword(code.data() + font.size() + 4, count);
    code.insert(code.end(), whole.begin(), whole.end());
    if (shown)
        code.insert(code.end(), shown->begin(), shown->end());
    return code;
}

// For the second of three pieces the text starts with "1/3/". The prefix holds only digits,
// lower-case hex and slashes before its colon, so the first colon marks where the piece begins,
// whatever the piece contains.
std::u16string X509PieceText(DWORD index, DWORD count, const TextDigest& whole, const RecordsDigest* shown,
                             std::u16string_view piece) {
    std::string prefix = std::to_string(index) + "/" + std::to_string(count) + "/";
    appendHex(prefix, whole);
    if (shown) {
        prefix += '/';
        appendHex(prefix, *shown);
    }
    prefix += ':';
    // The prefix is plain ASCII, so widening it character by character gives the right UTF-16.
    std::u16string text(prefix.begin(), prefix.end());
    text.append(piece);
    return text;
}

bool IsSignableText(std::u16string_view text, bool x509) {
    if (holdsNul(text))
        return false;
    bool lossy = false;
    // Only the `lossy` flag matters here; the converted text is dropped. An own key signs the wide
    // text, so its characters are not held against the code page.
    if (x509)
        wideToAnsi(text, &lossy);
    return !lossy;
}

HRESULT SignTextPieces(const PieceSigner& signer, std::u16string_view text, const TakeSignature& take) {
    if (const HRESULT hr = checkSigner(signer); FAILED(hr))
        return hr;
    if (signer.form != PieceForm::Current)
        return E_INVALIDARG;
    if (holdsNul(text))
        return AMBR_E_MISSING_ARGUMENT;
    PieceWalk walk(signer, text, CutTextPieces(text));
    for (DWORD index = 0; index < walk.count(); ++index) {
        walk.prepare(index);
        BYTE* signature = nullptr;
        ULONG length = 0;
        const HRESULT hr =
            signer.x509
                ? signer.security->SignTextX509(signer.x509Context, walk.text(), &signature, &length)
                : signer.security->SignText(signer.password, walk.text(),
                                            const_cast<BYTE*>(signer.key.data()), ULONG(signer.key.size()),
                                            walk.signCode(), walk.signCodeLength(), &signature, &length);
        if (FAILED(hr)) {
            // A failed call may still have set the pointer; the taker never sees it, so it is
            // released here.
            CoTaskMemFree(signature);
            return hr;
        }
        // Once handed over, the signature is the taker's even if the taker fails, so freeing it
        // here would free it twice.
        if (const HRESULT taken = take(signature, length); FAILED(taken))
            return taken;
    }
    return S_OK;
}

// Unlike signing, this accepts either form; the signer's `form` decides which bytes are rebuilt.
HRESULT VerifyTextPieces(const PieceSigner& signer, std::u16string_view text, size_t signatureCount,
                         const SignatureAt& signatureAt) {
    return verifyWalk(signer, text, CutTextPieces(text), signatureCount, signatureAt);
}

// The single piece may be longer than kPieceUnits. A text of 40000 units is bound here as piece 0
// of 1, while cut up it gives 0 of 2 and 1 of 2. Up to 32000 units both ways bind the same bytes.
HRESULT VerifyWholeText(const PieceSigner& signer, std::u16string_view text,
                        std::span<const BYTE> signature) {
    return verifyWalk(signer, text, {{0, text.size()}}, 1, [signature](size_t) { return signature; });
}

} // namespace corvane::services
