// The inkmark's font, registered from memory and shared by face within the process.
#include "corvane/engine/embedded_font.h"

#include "context/mul_div.h"
#include "corvane/engine/part_records.h"
#include "corvane/mfc/exception.h"
#include "corvane/mfc/file.h"
#include "corvane/ui/dc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>

namespace {

constexpr BYTE kClipEmbedded = 128;

// A registration an object of this process made: its face, the bytes it was made from, and its handle.
// Newer registrations go to the front.
struct InstalledFont {
    CString faceName;
    std::vector<BYTE> bytes;
    HANDLE handle;
};

std::list<InstalledFont>& InstalledFonts() {
    static std::list<InstalledFont> fonts;
    return fonts;
}

} // namespace

IMPLEMENT_SERIAL(CEmbeddedFont, CObject, 0)

CEmbeddedFont::~CEmbeddedFont() {
    Uninstall();
}

void CEmbeddedFont::TakeBytes(std::vector<BYTE> bytes, const char* faceName) {
    DeleteFont();
    Uninstall();
    bytes_ = std::move(bytes);
    faceName_ = faceName;
}

BOOL CEmbeddedFont::LoadFromFile(const char* path, const char* faceName) {
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::typeBinary))
        return FALSE;
    try {
        const ULONGLONG length = file.GetLength();
        if (length > 0xFFFFFFFFu)
            return FALSE;
        std::vector<BYTE> bytes(static_cast<size_t>(length));
        if (!bytes.empty() && file.Read(bytes.data(), UINT(bytes.size())) != bytes.size())
            return FALSE;
        TakeBytes(std::move(bytes), faceName);
    } catch (const CException&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CEmbeddedFont::LoadFromMemory(DWORD size, const BYTE* bytes, const char* faceName) {
    if (size && !bytes)
        return FALSE;
    try {
        TakeBytes(std::vector<BYTE>(bytes, bytes + size), faceName);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CEmbeddedFont::GetBytes(BYTE* destination, DWORD length) const {
    if (bytes_.empty() || !destination || length < bytes_.size())
        return FALSE;
    std::memcpy(destination, bytes_.data(), bytes_.size());
    return TRUE;
}

BOOL CEmbeddedFont::Install() {
    if (bytes_.empty())
        return FALSE;
    if (installed_)
        return TRUE;
    auto& fonts = InstalledFonts();
    // A face is shared only with a registration of the very same bytes: a name alone may belong to
    // another font.
    const auto same = std::find_if(fonts.begin(), fonts.end(), [&](const InstalledFont& font) {
        return font.faceName == faceName_ && font.bytes == bytes_;
    });
    if (same != fonts.end()) {
        drawnFrom_ = same->handle;
        installed_ = TRUE;
        shared_ = TRUE;
        return TRUE;
    }
    DWORD added = 0;
    HANDLE handle = AddFontMemResourceEx(bytes_.data(), DWORD(bytes_.size()), nullptr, &added);
    if (!handle)
        return FALSE;
    fonts.push_front({faceName_, bytes_, handle});
    registration_ = handle;
    drawnFrom_ = handle;
    installed_ = BOOL(added);
    return installed_;
}

void CEmbeddedFont::Uninstall() {
    if (installed_ && !shared_ && registration_) {
        auto& fonts = InstalledFonts();
        fonts.remove_if([&](const InstalledFont& font) { return font.handle == registration_; });
        RemoveFontMemResourceEx(registration_);
    }
    registration_ = nullptr;
    drawnFrom_ = nullptr;
    installed_ = FALSE;
    shared_ = FALSE;
    DeleteFont();
    bytes_.clear();
    bytes_.shrink_to_fit();
}

BOOL CEmbeddedFont::CreateSizedFont(CDC*, int width, int height, BOOL recreate, BOOL exact) {
    if (created_ && !recreate)
        return TRUE;
    DeleteFont();
    if (!Install())
        return FALSE;
    LOGFONT font{};
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfClipPrecision = kClipEmbedded;
    font.lfPitchAndFamily = VARIABLE_PITCH;
    // A longer face name is cut to what the field holds.
    const std::string& face = faceName_.str();
    std::memcpy(font.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
    if (exact) {
        font.lfHeight = height;
        font.lfWidth = width;
    } else {
        font.lfHeight = -corvane::engine::MulDivRounded(std::abs(height), 7, 8);
    }
    // Drawn from these very bytes: the face name only describes the font, it never finds one.
    created_ = CreateMemoryFont(drawnFrom_, &font);
    return created_;
}

BOOL CEmbeddedFont::CreateSquareFont(CDC* dc, int size, BOOL recreate) {
    const int square = WORD(size);
    return CreateSizedFont(dc, square, square, recreate, FALSE);
}

void CEmbeddedFont::DeleteFont() {
    if (created_)
        DeleteObject();
    created_ = FALSE;
}

void CEmbeddedFont::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        if (bytes_.empty()) {
            ar << CString() << DWORD(0);
            return;
        }
        ar << faceName_ << DWORD(bytes_.size());
        corvane::engine::WriteByteRun(ar, bytes_);
        return;
    }
    ar >> faceName_;
    DWORD size = 0;
    ar >> size;
    // The size is checked against the bytes left before anything is allocated.
    std::vector<BYTE> bytes = corvane::engine::ReadByteRun(ar, size);
    DeleteFont();
    bytes_ = std::move(bytes);
}
