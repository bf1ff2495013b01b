// One token binding and its archive record.
#include "context/task_secret.h"
#include "corvane/com/memory.h"
#include "corvane/engine/hex_text.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/token_list.h"

#include <climits>
#include <cstring>
#include <new>

using namespace corvane::engine;

// Holds one token value in a buffer the binding owns, with its type, description and flags, and
// copies it, shows it as text and carries it through an archive. Assignment and loading both build
// the new buffer first and hand it to Set as their last step, so a failure on the way leaves the
// old value in place.
IMPLEMENT_SERIAL(CCardNumber, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

struct TypeText {
    DWORD type;
    const char* text;
};

constexpr TypeText kTypeTexts[] = {
    {TOKEN_PRODUCT_ID, "Windows Product ID"},         {TOKEN_PROCESSOR_SERIAL, "Processor Serial Number"},
    {TOKEN_SMARTCARD, "Smartcard Serial #"},          {TOKEN_ETOKEN, "eToken"},
    {TOKEN_PSN_DEMO, "Processor Serial Number-Demo"},
};

const char* TypeTextOf(DWORD type) {
    for (const TypeText& entry : kTypeTexts) {
        if (entry.type == type)
            return entry.text;
    }
    return "";
}

// All but the last four characters shown as '*'.
CString Masked(const CString& text) {
    // Eight characters come out as four stars and the last four; a text of four or fewer comes
    // back whole.
    constexpr int kShown = 4;
    const int hidden = text.GetLength() - kShown;
    return hidden > 0 ? CString('*', hidden) + text.Right(kShown) : text;
}

} // namespace

CString TokenValueText(DWORD type, const BYTE* value, int length) {
    if (!value || length <= 0)
        return CString();
    if (type == TOKEN_PRODUCT_ID) {
        const auto* text = reinterpret_cast<const char*>(value);
        // strnlen stops at the first NUL or at the length, so the value need not be terminated,
        // and a stored NUL does not become part of the text.
        return CString(std::string_view(text, strnlen(text, size_t(length))));
    }
    return CString(BytesToHex(value, unsigned(length)).get());
}

CCardNumber::CCardNumber(const CCardNumber& other) : CListItem(other) {
    *this = other;
}

CCardNumber& CCardNumber::operator=(const CCardNumber& other) {
    if (this == &other)
        return *this;
    BYTE* copy = nullptr;
    if (other.serial_ && other.length_ > 0) {
        // Allocated before anything in this binding changes, so that bad_alloc leaves it as it
        // was.
        copy = static_cast<BYTE*>(CoTaskMemAlloc(size_t(other.length_)));
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, other.serial_, size_t(other.length_));
    }
    Set(copy, copy ? other.length_ : 0, other.description_, other.type_, other.flags_);
    SetError(other.GetError());
    return *this;
}

CCardNumber::~CCardNumber() {
    FreeValue();
}

void CCardNumber::FreeValue() {
    FreeTaskSecret(serial_, length_);
    serial_ = nullptr;
    length_ = 0;
}

// The pointer handed out is borrowed: it ends with the binding, or as soon as Set brings in
// another buffer.
int CCardNumber::GetSerial(BYTE** out) const {
    if (out)
        *out = serial_;
    return length_;
}

// Takes over the buffer, so the caller must not free it afterwards. Passing the buffer already
// held keeps it, which lets the other fields change without losing the value.
void CCardNumber::Set(BYTE* value, int length, CString description, DWORD type, DWORD flags) {
    if (value != serial_)
        FreeValue();
    serial_ = value;
    length_ = value ? length : 0;
    description_ = std::move(description);
    type_ = type;
    flags_ = flags;
}

BOOL CCardNumber::GetText(int mode, CString& out) const {
    if (mode == 0) {
        out = TypeTextOf(type_);
        return !out.IsEmpty();
    }
    out = description_;
    // The colon alone makes the text non-empty, so mode 2 returns TRUE even without a description
    // or a value.
    if (mode == 2)
        out += ":" + Masked(TokenValueText(type_, serial_, length_));
    return !out.IsEmpty();
}

void CCardNumber::Serialize(CArchive& ar) {
    ClearError();
    if (ar.IsStoring()) {
        // This clears the bit in the binding itself, not just in the record written.
        flags_ &= ~kFound;
        try {
            ar << description_ << flags_ << type_ << DWORD(length_);
            if (length_ > 0)
                ar.Write(serial_, UINT(length_));
        } catch (const CException&) {
            SetError(ids::kCantWriteData);
        }
        return;
    }
    CString description;
    DWORD flags = 0;
    DWORD type = 0;
    DWORD length = 0;
    // Owns the bytes until Set receives them, so the early returns and a throwing Read leave the
    // current value alone.
    TaskSecret value;
    try {
        ar >> description >> flags >> type >> length;
        // The length must be one the record can hold and a binding can carry.
        if (length > ar.GetRemaining() || length > DWORD(INT_MAX)) {
            SetError(ids::kFileNotReadable);
            return;
        }
        if (length > 0) {
            value.bytes = static_cast<BYTE*>(CoTaskMemAlloc(length));
            if (!value.bytes) {
                SetError(ids::kFileNotReadable);
                return;
            }
            value.length = length;
            ar.Read(value.bytes, length);
        }
    } catch (const CException&) {
        SetError(ids::kFileNotReadable);
        return;
    }
    // Bit 0 belongs to the check that runs on this computer, never to a record.
    Set(value.Release(), int(length), description, type, flags & ~kFound);
}
