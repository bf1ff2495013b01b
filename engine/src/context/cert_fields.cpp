// Certificate fields and Security calls with ANSI text.
#include "corvane/engine/cert_fields.h"

#include "corvane/base/text.h"
#include "corvane/com/memory.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

// A wide copy of ANSI text that the callee may take as LPWSTR; null stays null.
class WideText {
public:
    // Null leaves the optional disengaged, while "" engages it with an empty string, so get() can
    // still tell a missing text from an empty one: null for the first, a pointer to a lone NUL for
    // the second.
    explicit WideText(const char* text) {
        if (text)
            text_ = corvane::ansiToWide(text);
    }
    // The pointer belongs to this object, so the WideText must outlive the call that uses it; the
    // callers below keep it in a named local for that reason.
    LPWSTR get() { return text_ ? text_->data() : nullptr; }

private:
    std::optional<std::u16string> text_;
};

// Frees the field together with the buffers it points to, so whatever a getter hands to its caller
// has to be copied out before the holder goes out of scope.
struct FieldDeleter {
    void operator()(FIELD_MEDIUM* field) const { FreeFieldMedium(field); }
};
using FieldHolder = std::unique_ptr<FIELD_MEDIUM, FieldDeleter>;

// The named field in task memory, or null.
FieldHolder GetField(IFields* fields, LPCWSTR name) {
    if (!fields || !name)
        return nullptr;
    FIELD_MEDIUM* field = nullptr;
    ULONG index = 0;
    // The name goes in as a local copy because the call takes a writable pointer and `name` is
    // const.
    std::u16string copy(name);
    if (FAILED(fields->GetFieldByName(copy.data(), &field, &index)))
        return nullptr;
    // A call that succeeds but leaves `field` null gives an empty holder, so callers need just one
    // test for "no such field".
    return FieldHolder(field);
}

FieldHolder GetField(IFields* fields, const char* name) {
    if (!name)
        return nullptr;
    // The temporary wide string lives until the end of this full expression, which covers the
    // whole call that reads it.
    return GetField(fields, corvane::ansiToWide(name).c_str());
}

// `value` is lent: it is passed on by address and nothing here frees it or its buffers, so callers
// may build it on the stack around memory they own.
BOOL SetField(IFields* fields, const char* name, FIELD_MEDIUM& value) {
    if (!fields || !name)
        return FALSE;
    WideText wide(name);
    return SUCCEEDED(fields->SetFieldByName(wide.get(), &value));
}

// Has the same guards and lending rule as SetField; just the interface method differs.
BOOL AddField(IFields* fields, const char* name, FIELD_MEDIUM& value) {
    if (!fields || !name)
        return FALSE;
    WideText wide(name);
    return SUCCEEDED(fields->AddField(wide.get(), &value));
}

void FreeWide(LPWSTR text) {
    CoTaskMemFree(text);
}

} // namespace

// TRUE means that the field exists and is of type FT_WCHAR, not that it holds text. On every
// failure past the null check, `out` is left empty rather than with its earlier value.
BOOL GetCertFieldString(IFields* fields, const char* name, CString* out) {
    if (!out)
        return FALSE;
    out->Empty();
    const FieldHolder field = GetField(fields, name);
    if (!field || field->field_type != FT_WCHAR)
        return FALSE;
    // A text field with a null pointer counts as an empty text: `out` stays as emptied above and
    // the result is still TRUE.
    if (field->pwStringData)
        *out = CString(corvane::wideToAnsi(field->pwStringData));
    return TRUE;
}

BOOL SetCertFieldString(IFields* fields, const char* name, CString value) {
    // This local owns the wide text that the medium points to and must live past SetField. The
    // medium must not go to FreeFieldMedium, since neither it nor this text is task memory.
    std::u16string wide = corvane::ansiToWide(value.str());
    FIELD_MEDIUM field{};
    field.field_type = FT_WCHAR;
    field.pwStringData = wide.data();
    return SetField(fields, name, field);
}

// A failed read gives 0 in `out`, the same as a stored 0, so the return value is what tells the
// two apart.
BOOL GetCertFieldDword(IFields* fields, const char* name, DWORD* out) {
    if (!out)
        return FALSE;
    *out = 0;
    const FieldHolder field = GetField(fields, name);
    if (!field || field->field_type != FT_DWORD)
        return FALSE;
    *out = field->dwNumber;
    return TRUE;
}

BOOL SetCertFieldDword(IFields* fields, const char* name, DWORD value) {
    FIELD_MEDIUM field{};
    // The returned pointer can be ignored: it is null just for a null field, and this one is a
    // local.
    MakeDwordField(&field, value);
    return SetField(fields, name, field);
}

// Gives the caller a new task memory copy to free with CoTaskMemFree. `length` is optional and is
// written just when bytes are copied, so a caller that passes it should set it to 0 first, as
// GetCertFieldBytes does.
BOOL GetFieldBytesW(IFields* fields, LPCWSTR name, BYTE** out, DWORD* length) {
    if (!out)
        return FALSE;
    *out = nullptr;
    const FieldHolder field = GetField(fields, name);
    if (!field || field->field_type != FT_LPBYTE)
        return FALSE;
    // An empty field is a success with a null `out`, so TRUE alone does not promise a pointer that
    // can be read.
    if (field->data_size == 0)
        return TRUE;
    // A size without a buffer contradicts itself and is refused before the copy would read through
    // null.
    if (!field->lpBuffer)
        return FALSE;
    // The holder frees the field's own buffer on return, so the bytes need memory of their own.
    auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(field->data_size));
    if (!copy)
        return FALSE;
    std::memcpy(copy, field->lpBuffer, field->data_size);
    *out = copy;
    if (length)
        *length = field->data_size;
    return TRUE;
}

BOOL GetCertFieldBytes(IFields* fields, const char* name, void** out, DWORD* size) {
    if (!out || !name)
        return FALSE;
    // Starts at 0 because GetFieldBytesW leaves the length alone for an empty field; the caller
    // then gets size 0 with a null pointer.
    DWORD length = 0;
    BYTE* bytes = nullptr;
    const BOOL ok = GetFieldBytesW(fields, corvane::ansiToWide(name).c_str(), &bytes, &length);
    *out = bytes;
    // On failure `size` keeps the caller's value, while `out` has already become null.
    if (ok && size)
        *size = length;
    return ok;
}

// Reads a byte field only if a second, numeric field agrees with its length. With 128 stated and
// 128 bytes held, both outputs are set; with 128 stated and 64 held, the result is FALSE and `out`
// is null. A stated 0 with an empty field succeeds with a null pointer. `size` is written on
// success only.
BOOL GetCertFieldBytesWithLength(IFields* fields, const char* name, const char* lengthName, void** out,
                                 DWORD* size) {
    if (!out || !size)
        return FALSE;
    *out = nullptr;
    DWORD stated = 0;
    // The stated length is read first, so a missing or non-numeric length field fails before any
    // bytes are allocated.
    if (!GetCertFieldDword(fields, lengthName, &stated))
        return FALSE;
    void* bytes = nullptr;
    DWORD actual = 0;
    if (!GetCertFieldBytes(fields, name, &bytes, &actual))
        return FALSE;
    if (stated != actual) {
        // The copy has not been handed out yet, so it must be freed here or it would leak.
        CoTaskMemFree(bytes);
        return FALSE;
    }
    *out = bytes;
    *size = actual;
    return TRUE;
}

BOOL SetCertFieldBytes(IFields* fields, const char* name, const void* bytes, DWORD length) {
    FIELD_MEDIUM field{};
    // The cast is needed because the medium's pointer is not const; this function itself does not
    // write through it. The bytes stay the caller's and are not freed here.
    MakeBytesField(&field, static_cast<BYTE*>(const_cast<void*>(bytes)), length);
    return SetField(fields, name, field);
}

BOOL AddCertFieldDword(IFields* fields, const char* name, DWORD value) {
    FIELD_MEDIUM field{};
    MakeDwordField(&field, value);
    return AddField(fields, name, field);
}

// Lends the caller's bytes just as SetCertFieldBytes does, but goes through AddField.
BOOL AddCertFieldBytes(IFields* fields, const char* name, const void* bytes, DWORD length) {
    FIELD_MEDIUM field{};
    MakeBytesField(&field, static_cast<BYTE*>(const_cast<void*>(bytes)), length);
    return AddField(fields, name, field);
}

// Tests for presence only: a "Certificate Hash" byte field with at least one byte counts as
// signed. Neither the hash nor a signature is checked here, so a caller that needs validity must
// verify it separately.
BOOL IsCertificateSigned(ICertificate* certificate) {
    if (!certificate)
        return FALSE;
    const FieldHolder field = GetField(certificate, "Certificate Hash");
    return field && field->field_type == FT_LPBYTE && field->data_size > 0 && field->lpBuffer;
}

// Stores the pointer without copying, so the bytes must live as long as the medium is used. Only
// the type, size and pointer are set; the callers here start from a zeroed medium so that the
// other members hold no leftovers. Returns its argument, null for null.
FIELD_MEDIUM* MakeBytesField(FIELD_MEDIUM* field, BYTE* bytes, DWORD length) {
    if (!field)
        return nullptr;
    field->field_type = FT_LPBYTE;
    field->data_size = length;
    field->lpBuffer = bytes;
    return field;
}

FIELD_MEDIUM* MakeDwordField(FIELD_MEDIUM* field, DWORD value) {
    if (!field)
        return nullptr;
    field->field_type = FT_DWORD;
    field->dwNumber = value;
    return field;
}

// Takes a medium that is itself in task memory, as are the buffers it points to; one on the stack
// or with borrowed bytes must not come here. The type decides which pointers are followed, so it
// must match what was stored. Inner buffers go before the structure that holds their pointers.
void FreeFieldMedium(FIELD_MEDIUM* field) {
    if (!field)
        return;
    switch (field->field_type) {
    case FT_WCHAR:
        FreeWide(field->pwStringData);
        break;
    case FT_LPBYTE:
        CoTaskMemFree(field->lpBuffer);
        break;
    case FT_AMBRFONT:
        CoTaskMemFree(field->pAmbrFont);
        break;
    case FT_CEDIT:
        // The control data sits inside the medium itself, so just its two pointers are freed here
        // and no structure around them.
        FreeWide(field->customCtrl.controlText);
        CoTaskMemFree(field->customCtrl.lpBuff);
        break;
    case FT_WATERMARK:
        // The guard is for reading the inner text pointer; the CoTaskMemFree after it accepts
        // null.
        if (field->pWatermark)
            FreeWide(field->pWatermark->lpszText);
        CoTaskMemFree(field->pWatermark);
        break;
    case FT_SIGNFONT:
        // There are three levels here: the name and the font bytes hang from the font structure,
        // which hangs from the medium. Freeing the structure first would lose the two inner
        // pointers.
        if (field->pFontData) {
            FreeWide(field->pFontData->cFontName);
            CoTaskMemFree(field->pFontData->pFontData);
        }
        CoTaskMemFree(field->pFontData);
        break;
    case FT_OBJSTATES:
        if (field->pStates) {
            FreeWide(field->pStates->lpszVerified);
            FreeWide(field->pStates->lpszUnsigned);
            FreeWide(field->pStates->lpszInvalid);
        }
        CoTaskMemFree(field->pStates);
        break;
    // Types not listed, such as FT_DWORD, have no buffer that is freed here; the medium itself
    // still is, below the switch.
    default:
        break;
    }
    CoTaskMemFree(field);
}

// Mind the argument order: this function takes the sign code before the key, while
// ISecurity::SignText takes the key before the sign code. Both are byte pointers with a length, so
// a swap would compile without complaint. A null text is passed on as null, not as empty text.
BOOL SignTextA(const char* text, BYTE* signCode, DWORD signCodeLen, BYTE* key, DWORD keyLen, BYTE** signature,
               DWORD* signatureLen, ISecurity* security) {
    if (!security)
        return FALSE;
    WideText wide(text);
    return SUCCEEDED(
        security->SignText(nullptr, wide.get(), key, keyLen, signCode, signCodeLen, signature, signatureLen));
}

// The sign code and the public key change places on the way to VerifyText, as in SignTextA. FALSE
// covers a null `security` as well as any failure code, so it does not tell a wrong signature from
// a check that could not run.
BOOL VerifyTextA(const char* text, BYTE* signCode, DWORD signCodeLen, BYTE* publicKey, DWORD publicKeyLen,
                 BYTE* signature, DWORD signatureLen, ISecurity* security) {
    if (!security)
        return FALSE;
    WideText wide(text);
    return SUCCEEDED(security->VerifyText(wide.get(), publicKey, publicKeyLen, signCode, signCodeLen,
                                          signature, signatureLen));
}

// The certificate context takes the place of the key and sign code of SignTextA, and a null one is
// refused here. SignTextX509 takes the context before the text, unlike this function.
BOOL SignTextX509A(const char* text, BYTE* certificateContext, BYTE** signature, DWORD* signatureLen,
                   ISecurity* security) {
    if (!security || !certificateContext)
        return FALSE;
    WideText wide(text);
    return SUCCEEDED(security->SignTextX509(certificateContext, wide.get(), signature, signatureLen));
}

// Unlike SignTextX509A, this passes a null certificate context on to the Security object, and here
// the text comes first in both calls.
BOOL VerifyX509A(const char* text, BYTE* certificateContext, BYTE* signature, DWORD signatureLen,
                 ISecurity* security) {
    if (!security)
        return FALSE;
    WideText wide(text);
    return SUCCEEDED(security->VerifyX509(wide.get(), certificateContext, signature, signatureLen));
}
