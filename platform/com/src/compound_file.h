// The compound-file format, read into and written from a storage tree in one piece: read by our own
// checked reader, written through libgsf.
#pragma once

#include "storage_tree.h"

#include <span>

namespace corvane::storage {

// True when the image starts with the compound-file signature.
bool hasCompoundSignature(std::span<const BYTE> image);
// Fills `root` (an empty storage) from the image. An image without the signature gives
// STG_E_FILEALREADYEXISTS, a damaged one STG_E_DOCFILECORRUPT.
HRESULT readCompoundFile(std::span<const BYTE> image, Element& root);
HRESULT writeCompoundFile(const Element& root, std::vector<BYTE>& image);

} // namespace corvane::storage
