// The symbol stage's document. It holds no symbol data of its own: opening it builds the session's working
// Zarn font from the session's point symbols and makes the built symbol the current one; it carries the
// size in which the symbol view lays out its picture.
#pragma once

#include "corvane/ui/document.h"
#include "corvane/ui/geometry.h"

class CZarnSymEditDoc : public CDocument {
public:
    CZarnSymEditDoc();
    ~CZarnSymEditDoc() override;

    // Builds the font (the path is not used); TRUE when it was built.
    BOOL OnOpenDocument(const char* path) override;
    CSize GetSize() const { return m_size; }

private:
    CSize m_size{1, 1};
};
