// The user's system stores "MY", "ROOT" and "CA" as folders of certificate files, and the bundle of
// trusted roots that "ROOT" also reads.
#pragma once

#include "cert_objects.h"

#include <string_view>

namespace corvane::crypto {

// The store read now; null for a name other than "MY", "ROOT" and "CA" (any case).
std::shared_ptr<CertStore> openSystemStore(std::string_view name);

// Writes `certificate` as "<thumbprint>.pem" into the folder of system store `store` (made the suite's
// own when missing); its path in `file`.
HRESULT writeStoreFile(const std::string& store, const X509Certificate& certificate,
                       std::filesystem::path& file);
// Deletes the file of system store `store` that `entry` was read from, when that file holds this
// certificate alone.
HRESULT removeStoreFile(const std::string& store, const StoreEntry& entry);

} // namespace corvane::crypto
