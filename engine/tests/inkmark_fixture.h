// Test support for whole inkmarks: the three servers registered in the test's registry, a signer key pair,
// and inkmark objects filled as the creation fills them (keys under a password, user data with its password
// signature, a font, caption and states, a history, a drawing, a chain of three certificates), in the
// configurations an inkmark file can take. Files go to the test's temp folder.
#pragma once

#include "corvane/engine/crypt_data.h"
#include "record_bytes.h"
#include "service_modules.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::engine::testing {

inline constexpr const char* kSignerPassword = "Secret 1";

struct InkmarkConfig {
    const char* name;
    bool tokens = false;
    bool x509Signer = false;
    bool keyOnCard = false;
};

class InkmarkTest : public ComTest {
protected:
    void SetUp() override;

    // `ink` as a complete inkmark of `config`, with a font of `fontBytes` bytes.
    void Fill(CCryptData& ink, const InkmarkConfig& config, size_t fontBytes = 600);
    // A file of `ink` at `path`, saved as the configuration asks (a key on the card ends the save in
    // ids::kCantSaveKeyToToken after the file is written).
    void SaveAs(CCryptData& ink, const InkmarkConfig& config, const std::filesystem::path& path);

    Bytes signerPrivateKey;
    Bytes signerPublicKey;
};

std::filesystem::path TempPath(const std::string& name);
Bytes ReadFile(const std::filesystem::path& path);

// Fails the test when /usr/bin/python3 cannot import olefile.
void RequireOlefile();
// The file's streams, then what each record of its packed array starts with (its class name, the
// private-key tag, the certificate list's "TABAK", or for a list its count and first item's class), as
// python3-olefile reads them; and what a file of `config` lists.
std::string OlefileListing(const std::filesystem::path& path);
std::string ExpectedListing(const InkmarkConfig& config);

// Two bindings (a smart card and a processor serial number) with plain values.
void AddPlainBindings(CCardNumberList& list);

// A new certificate holding one text field, owned by the caller.
ICertificate* NewCertificate(const char16_t* displayName);
// Adds `count` certificates to `list`.
void AddCertificates(IEnumCertificate* list, int count);

// The records of an inkmark file as the storage object loads them, and saves them back.
std::vector<Bytes> LoadFileRecords(const std::filesystem::path& path);
void SaveFileRecords(const std::filesystem::path& path, const std::vector<Bytes>& records);

} // namespace corvane::engine::testing
