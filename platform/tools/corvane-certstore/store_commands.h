// The commands of corvane-certstore on the user's stores "MY", "ROOT" and "CA". Each answers the exit
// code of the program and writes its messages (UTF-8) to standard output or error.
#pragma once

#include "corvane/crypto/personal_import.h"

#include <string>

namespace corvane::certstore {

// A PKCS#12 file, or PEM with a certificate and its key, into "MY" (its other certificates into "CA").
int importPersonalFile(const std::string& file, const crypto::PasswordSource& password);
// The certificates of a PEM, DER or PKCS#7 file into "ROOT" or "CA"; keys are not read.
int importAuthorities(const std::string& store, const std::string& file);
int listStores(const std::string& store);
int removeCertificate(const std::string& store, const std::string& thumbprint);

// "MY", "ROOT" or "CA" for any case of those names; empty for anything else.
std::string storeName(const std::string& argument);

} // namespace corvane::certstore
