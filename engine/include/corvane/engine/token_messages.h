// What the signer is told when the machine token check fails: the message for the check's id, completed
// where it invites the administrator, and whether trying again with another token can help.
#pragma once

#include "corvane/base/types.h"
#include "corvane/mfc/cstring.h"

// The text for the check's message id `id` (the ids::kNoValidToken of a failed match is told by `tokenTypes`,
// the OR of the inkmark's binding types); TRUE when another token (a card, an eToken) may still be presented.
// An id without a message gives the empty text.
BOOL GetTokenMessage(int id, DWORD tokenTypes, CString& out);

// The string that names the missing token types of `types` (the demo bit counts as the processor serial
// number when other types are set); 0 for an empty or unknown set.
UINT GetMissingTypesMessageId(DWORD types);
