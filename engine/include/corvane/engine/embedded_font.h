// CEmbeddedFont: the inkmark's own TrueType font, carried as bytes inside the inkmark and made drawable for
// the life of the object: its bytes are kept as a memory font of the process (nothing is installed for the
// system or written to disk, and no font list offers it), and a font of the requested size is created that
// draws from those bytes alone, whatever its face name says. Objects of one process holding the same face
// (the same name and the same bytes) share one registration; it belongs to the object that made it and goes
// when that object uninstalls, and the sharers' fonts then draw nothing.
#pragma once

#include "corvane/mfc/archive.h"
#include "corvane/ui/gdi.h"

#include <vector>

class CEmbeddedFont : public CFont, public CObject {
    DECLARE_SERIAL(CEmbeddedFont)
public:
    CEmbeddedFont() = default;
    CEmbeddedFont(const CEmbeddedFont&) = delete;
    CEmbeddedFont& operator=(const CEmbeddedFont&) = delete;
    // Uninstalls.
    ~CEmbeddedFont() override;

    // The whole file as the font's bytes under `faceName`; 0 (nothing changed) when it cannot be read.
    BOOL LoadFromFile(const char* path, const char* faceName);
    // A copy of `size` bytes under `faceName`; size 0 leaves the object without bytes.
    BOOL LoadFromMemory(DWORD size, const BYTE* bytes, const char* faceName);
    DWORD GetSize() const { return DWORD(bytes_.size()); }
    // Copies the bytes; 0 when there are none or `length` is too small for them.
    BOOL GetBytes(BYTE* destination, DWORD length) const;
    CString GetFaceName() const { return faceName_; }

    // Registers the face, or shares the registration of another object holding the same face. 0 without
    // bytes or when the bytes are not a font.
    BOOL Install();
    // Gives up this object's registration (removing it when this object made it), deletes the font and
    // frees the bytes.
    void Uninstall();
    BOOL IsInstalled() const { return installed_ != 0; }
    BOOL IsShared() const { return shared_ != 0; }

    // Installs and creates the font. Exact: `height` and `width` as given. Otherwise a character height of
    // seven eighths of `height` (as a negative height) and the face's own width. An existing font is kept
    // unless `recreate` is set. Nonzero when a font exists afterwards.
    BOOL CreateSizedFont(CDC* dc, int width, int height, BOOL recreate, BOOL exact);
    // Square cells of `size` (taken as an unsigned 16-bit value), not exact.
    BOOL CreateSquareFont(CDC* dc, int size, BOOL recreate);
    void DeleteFont();

    // Face name, size and bytes; an object without bytes writes an empty name and size 0. Loading replaces
    // the bytes but leaves any registration as it is.
    void Serialize(CArchive& ar) override;

private:
    void TakeBytes(std::vector<BYTE> bytes, const char* faceName);

    CString faceName_;
    std::vector<BYTE> bytes_;
    BOOL created_ = FALSE;
    BOOL installed_ = FALSE;
    BOOL shared_ = FALSE;
    HANDLE registration_ = nullptr; // this object's own registration, when it made one
    HANDLE drawnFrom_ = nullptr;    // the registration its fonts draw from: its own or the one it shares
};
