// The storage and stream objects open on elements of a document.
#pragma once

#include "document.h"

namespace corvane::storage {

// Access bits are 0 (read), 1 (write) or 2 (read-write), and the sharing bits one of the five modes.
bool validMode(DWORD mode);
bool writes(DWORD mode);
bool reads(DWORD mode);

// Counts the element as open while the object lives.
HRESULT openStreamObject(std::shared_ptr<Document> document, std::shared_ptr<Element> element, DWORD mode,
                         IStream** stream);
// The root object saves a direct-mode document when it goes.
HRESULT openStorageObject(std::shared_ptr<Document> document, std::shared_ptr<Element> element, DWORD mode,
                          bool isRoot, IStorage** storage);

} // namespace corvane::storage
