// Handing a file to the user's mail composer: a certificate request for the administration, or a new
// inkmark file for its signer. The composer only opens a message, so a hand-off is never a delivery:
// the file must stay where it is, as the composer reads it later.
#pragma once

#include "corvane/mfc/cstring.h"

class CSecurityContext;
class CWnd;

// 1 when the composer took the file (handed off, not sent). A composer that fails leaves ids::kMailProblem in
// the context (ids::kDialogCanceled for a cancel); 0 with no error when there is no composer at all. With
// `toAdministration` the administration's request address, when one is set, is the recipient and named
// in the note; an address that is not a plain "local@domain" fails with ids::kMailProblem and starts nothing.
BOOL MailFile(CString path, CSecurityContext* ctx, CString subject, BOOL toAdministration, CWnd* parent);

// The administration's request address: REG_SZ "Request Address" under the product key's subkey
// "Administration"; 0 when it is missing or empty.
BOOL GetRequestAddress(CString* address);
