// Taking a user's own certificate with its private key into the system stores: the certificate goes to
// "MY", its RSA key into the certificate's lasting key container, every other certificate of the file to
// "CA" (never "ROOT"). Nothing is written unless the whole file was read.
#pragma once

#include "corvane/base/types.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace corvane::crypto {

enum class PersonalImportStatus {
    Imported,
    NotReadable, // neither PKCS#12 nor PEM with a private key
    WrongPassword,
    NoPrivateKey,
    NoMatchingCertificate, // no certificate of the file holds the key's public half
    KeyNotRsa,
    StoreFailed, // a store or the key container could not be written
};

struct PersonalImport {
    PersonalImportStatus status = PersonalImportStatus::NotReadable;
    std::array<BYTE, 20> thumbprint{}; // of the certificate put into "MY"
    size_t authorities = 0;            // certificates put into "CA"
};

// The password of the file, asked for at most once and only when the file is enciphered (every PKCS#12
// file is); nothing when the user gives none.
using PasswordSource = std::function<std::optional<std::string>()>;

// Reads `file` (PKCS#12, or PEM holding a certificate and its private key) and imports it.
PersonalImport importPersonal(std::span<const BYTE> file, const PasswordSource& password);

} // namespace corvane::crypto
