// The bitmap stage's document: one two-colour BMP image that the user cleans before it is traced. The
// document owns the image; the editing session holds it as its current bitmap.
#pragma once

#include "corvane/bitmap/mono_dib.h"
#include "corvane/ui/document.h"
#include "corvane/ui/geometry.h"

#include <memory>

class CBMPDoc : public CDocument {
public:
    CBMPDoc();
    ~CBMPDoc() override;

    BOOL OnOpenDocument(const char* path) override;
    void OnCloseDocument() override;
    void Serialize(CArchive& ar) override;
    // A temporary document always asks for a name; the saved name becomes the bitmap's and the titles'.
    BOOL DoSave(const char* path, BOOL replace = TRUE) override;

    CMonoDib* GetImage() const { return m_image.get(); }
    CSize GetSize() const { return m_size; }
    void SetSize(LONG width, LONG height) { m_size = CSize(width, height); }
    // A new image in place of the old one: the document's size and image, the session's current bitmap
    // and its size, all together.
    void InstallImage(CMonoDib image);
    // TRUE when the file opened was a scanned or blank image ("TMP" or "tmp" at the end of its name).
    BOOL IsTemporary() const { return m_temporary; }

private:
    // The message of a refused file, shown with the information icon and no owner.
    static void ShowRefusal(const char* text);
    // Forgets the image in the session when it is this document's.
    void ReleaseImage();

    std::unique_ptr<CMonoDib> m_image;
    CSize m_size{1, 1};
    BOOL m_temporary = FALSE;
};
