// The piece routines: a document's text (UTF-16, as the host holds it) signed in pieces into an inkmark's
// piece-signature list, and verified against it. The pieces, and what binds each signature to its place, to
// the whole text and to the records the inkmark shows (`shown`, CCryptData::GetShownDigest), are those of
// corvane/services/common/text_pieces.h. An own key pair signs with the inkmark's font as the sign code; an
// X509 signer with its certificate's context. Each answers 1 or 0 and shows nothing.
#pragma once

#include "corvane/engine/piece_signatures.h"
#include "corvane/services/common/text_pieces.h"
#include "corvane/services/security.h"

#include <string_view>

// Empties `list`, then appends one signature per piece; a failure leaves the pieces signed before it.
BOOL SignTextInPieces(std::u16string_view text, const BYTE* fontBytes, DWORD fontLength,
                      const BYTE* privateKey, DWORD keyLength, const corvane::services::RecordsDigest& shown,
                      CSignHashList* list, ISecurity* security);
BOOL SignTextInPiecesX509(std::u16string_view text, void* certContext,
                          const corvane::services::RecordsDigest& shown, CSignHashList* list,
                          ISecurity* security);
// 1 when `list` holds exactly one signature per piece and each holds; the cursor is left on the last one
// examined.
BOOL VerifyTextInPieces(std::u16string_view text, const BYTE* fontBytes, DWORD fontLength,
                        const BYTE* publicKey, DWORD keyLength, const corvane::services::RecordsDigest& shown,
                        CSignHashList* list, ISecurity* security);
BOOL VerifyTextInPiecesX509(std::u16string_view text, void* certContext,
                            const corvane::services::RecordsDigest& shown, CSignHashList* list,
                            ISecurity* security);
// The same check for a signer described whole, in the form it names.
BOOL VerifyPieceList(const corvane::services::PieceSigner& signer, std::u16string_view text,
                     CSignHashList* list);
