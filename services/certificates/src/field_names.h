// The names of a certificate's fields. Names are compared exactly.
#pragma once

#include "corvane/base/types.h"

namespace corvane::services::names {

// These spellings are data: stored lists contain them and signed texts include their bytes, so
// changing a character would orphan existing fields and break signatures. The names down to kHash
// follow the order in which readMembers takes them from the older archive form.
inline constexpr const WCHAR* kDisplayName = u"Display name";
inline constexpr const WCHAR* kEMail = u"E-Mail";
inline constexpr const WCHAR* kFax = u"Fax";
inline constexpr const WCHAR* kOwnerName = u"Owner name";
inline constexpr const WCHAR* kOrganization = u"Organization";
inline constexpr const WCHAR* kPhone = u"Phone";
inline constexpr const WCHAR* kHomePage = u"WWW home page";
inline constexpr const WCHAR* kCertificateId = u"Certificate ID";
inline constexpr const WCHAR* kParentId = u"CertParent ID";
// The colon belongs to the name, here and in kValidTo.
inline constexpr const WCHAR* kValidFrom = u"Valid From Date:";
inline constexpr const WCHAR* kValidTo = u"Valid To Date:";
inline constexpr const WCHAR* kX500 = u"X500";
inline constexpr const WCHAR* kAddress = u"Address";
inline constexpr const WCHAR* kTitle = u"Title";
inline constexpr const WCHAR* kRole = u"Certificate role";
inline constexpr const WCHAR* kPublicKeyLength = u"Public key length";
inline constexpr const WCHAR* kPublicKey = u"Public Key";
inline constexpr const WCHAR* kHashLength = u"CertHash length";
inline constexpr const WCHAR* kHash = u"Certificate Hash";

inline constexpr const WCHAR* kSignPolicy = u"Sign Policy";
// clearProcessHandles zeroes an FT_DWORD field of this name, since its number means nothing in
// another process.
inline constexpr const WCHAR* kX509Pointer = u"X509 pointer";
inline constexpr const WCHAR* kX509Buffer = u"X509 buffer";
inline constexpr const WCHAR* kX509Signer = u"X509Signer";

} // namespace corvane::services::names
