// The flag that makes the issuer work with an imported system certificate, under the product key's
// subkey "Imported System Certificate".
#pragma once

#include "corvane/base/types.h"

// The flag byte; 0 when the key or the one-byte value cannot be read.
BYTE IsSystemCertificateImported();
// Writes the flag as one byte 0, creating the subkey when missing.
BOOL ClearSystemCertificateFlag();
