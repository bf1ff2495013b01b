// A document's text is signed in pieces: the text is cut into pieces of at most 32000 UTF-16 units, a
// surrogate pair never split, and each piece gets a signature of its own from the Security object. Every
// signature is bound to its piece's place, to the whole document and to what the inkmark shows as its
// signer's (shown_records.h), so that pieces of two documents by one signer never combine into a third, no
// piece stands for the whole, and no shown record is rewritten or copied from another signer's inkmark: an
// own key signs the SHA-1 of the sign code (the inkmark's font bytes, then the piece's index from 0 and the
// piece count as little-endian DWORDs, then the SHA-256 of the whole text as UTF-16LE, then the digest of
// the shown records) followed by the piece as UTF-16LE; an X509 signer, whose certificate signs a text
// alone, signs the piece behind the prefix "<index>/<count>/<whole text's SHA-256>/<shown records'
// digest>:", both digests in lower-case hex. A text verifies only with exactly as many signatures as pieces.
//
// Signatures of the earlier form bound no shown records: the sign code ended after the whole text's digest
// and the X509 prefix after its hex. They never verify; a check in that form (PieceForm::Earlier) only
// recognises them, so that a reader can be told to have the document signed again. Older signatures, which
// bound no digest at all, are neither verified nor recognised.
//
// The Security object takes a piece as a terminated wide text, so a text holding a NUL would be signed
// only up to it: such a text is refused (AMBR_E_MISSING_ARGUMENT) and never verifies.
#pragma once

#include "corvane/services/common/shown_records.h"
#include "corvane/services/security.h"

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::services {

inline constexpr size_t kPieceUnits = 32000;

struct TextPiece {
    size_t offset = 0;
    size_t length = 0;
};

// The pieces of `text` in order; an empty text is one empty piece.
std::vector<TextPiece> CutTextPieces(std::u16string_view text);
// The SHA-256 of the whole text as UTF-16LE, which every piece's signature binds.
using TextDigest = std::array<BYTE, 32>;
TextDigest WholeTextDigest(std::u16string_view text);
// The bytes an own key's signature of piece `index` of `count` binds besides the piece itself; without
// `shown`, those of the earlier form.
std::vector<BYTE> PieceSignCode(std::span<const BYTE> font, DWORD index, DWORD count, const TextDigest& whole,
                                const RecordsDigest* shown);
// What an X509 signer signs for piece `index` of `count`; without `shown`, in the earlier form.
std::u16string X509PieceText(DWORD index, DWORD count, const TextDigest& whole, const RecordsDigest* shown,
                             std::u16string_view piece);
// Whether the Security object can take `text` whole: no NUL, and for an X509 signer (whose certificate
// signs the ANSI form) no character that the ANSI code page lacks.
bool IsSignableText(std::u16string_view text, bool x509);

// The form a signature is made or checked in. Signing makes the current form only.
enum class PieceForm { Current, Earlier };

// Who signs or verifies: an own key pair (the font as sign code; the private key, enciphered under
// `password` when one is given, or the public key), or an X509 certificate's context; the digest of what
// the inkmark shows as its signer's; and the form.
struct PieceSigner {
    ISecurity* security = nullptr;
    std::span<const BYTE> font;
    std::span<const BYTE> key;
    LPWSTR password = nullptr;
    bool x509 = false;
    BYTE* x509Context = nullptr;
    RecordsDigest shown{};
    PieceForm form = PieceForm::Current;
};

// Receives each piece's signature in task memory, which it then owns; a failure ends the signing.
using TakeSignature = std::function<HRESULT(BYTE* signature, ULONG length)>;
// The signature kept for piece `index`.
using SignatureAt = std::function<std::span<const BYTE>(size_t index)>;

// Signs every piece in order; the Security object's failure, or the taker's, ends it with that result
// (the signatures taken before stay taken). E_POINTER without a Security object or X509 context,
// E_INVALIDARG for the earlier form.
HRESULT SignTextPieces(const PieceSigner& signer, std::u16string_view text, const TakeSignature& take);
// S_OK when `signatureCount` is the number of pieces and every piece's signature holds; E_FAIL for
// another count or an empty signature; else the first failing check's result.
HRESULT VerifyTextPieces(const PieceSigner& signer, std::u16string_view text, size_t signatureCount,
                         const SignatureAt& signatureAt);
// A signature over the whole text at once, which a document may carry and nothing here makes: it is
// bound as the only piece of the whole text would be, so that no piece's signature can stand in for it.
HRESULT VerifyWholeText(const PieceSigner& signer, std::u16string_view text, std::span<const BYTE> signature);

} // namespace corvane::services
