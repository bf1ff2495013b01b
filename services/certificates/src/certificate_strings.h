// The texts of AmbrCertificates, by their string-table ids.
#pragma once

#include "corvane/base/types.h"

#include <string>

namespace corvane::services {

inline constexpr UINT IDS_SOFTWARE = 106;
inline constexpr UINT IDS_COMPANY = 107;
inline constexpr UINT IDS_CERTIFICATES = 109;
inline constexpr UINT IDS_EDITOR_ROLE = 111;
inline constexpr UINT IDS_X509_ISSUER_ROLE = 113;
inline constexpr UINT IDS_X509_CHAIN_ROLE = 114;
inline constexpr UINT IDS_X509_SIGNER_ROLE = 116;
inline constexpr UINT IDS_PRODUCT = 115;

// The ANSI text of `id`; empty when the table lacks it.
std::string certificateString(UINT id);

} // namespace corvane::services
