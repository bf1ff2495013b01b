// The encodings certificates arrive in: the serialized store, PKCS#7 messages (DER or PEM), PEM
// certificates and single DER certificates. Every length is checked against what is left before it is
// used; what does not parse is refused, never read past.
#pragma once

#include "x509_certificate.h"

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace corvane::crypto {

// The certificates of a serialized store; nothing when the bytes are not one. Elements other than
// certificates (properties among them) are passed over: nothing but the certificates is taken from them.
std::optional<std::vector<CertificatePtr>> readSerializedStore(std::span<const BYTE> bytes);
std::vector<BYTE> writeSerializedStore(std::span<const CertificatePtr> certificates);

// The certificates of a PKCS#7 message, DER or PEM; nothing when the bytes are not one.
std::optional<std::vector<CertificatePtr>> readPkcs7(std::span<const BYTE> bytes);

// Every PEM certificate block that parses, in order.
std::vector<CertificatePtr> readPemCertificates(std::span<const BYTE> bytes);

// Whatever a certificate file holds, tried in the order above and last as one DER certificate; empty when
// nothing in it is a certificate.
std::vector<CertificatePtr> readCertificateFile(std::span<const BYTE> bytes);

// Certificate files are kept small: a bundle of every public root is far below this.
inline constexpr uintmax_t kMaxCertificateFileBytes = 16 * 1024 * 1024;

} // namespace corvane::crypto
