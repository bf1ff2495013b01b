// The framework's property set and its bytes.
#include "corvane/ole/property_set.h"

#include <algorithm>
#include <cctype>

namespace corvane::ole {

namespace {

// Turns a list of named, typed 32-bit values into one flat little-endian byte layout and back.
// ToBytes writes the layout, and readSet is its mirror, so a change to one must be made in the
// other. Both ReadPropertySet overloads wrap their source, a stream or a span, in a FieldReader
// and hand it to readSet. A failed read leaves the caller's set as it was.
constexpr DWORD kFormat = 1;
constexpr DWORD kMostValues = 1024;

// The sizes are compared first because std::equal takes its length from `a` alone and would run
// past a shorter `b`. The casts keep negative chars out of std::tolower, which is undefined for
// them.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void putWord(std::vector<BYTE>& out, WORD value) {
    out.push_back(BYTE(value));
    out.push_back(BYTE(value >> 8));
}

void putDword(std::vector<BYTE>& out, DWORD value) {
    putWord(out, WORD(value));
    putWord(out, WORD(value >> 16));
}

// Reads the set's fields one after the other from some source, refusing what is not a set.
template <class Source> HRESULT readSet(Source& source, PropertySet& set) {
    PropertySet read;
    DWORD format = 0, count = 0;
    if (HRESULT hr = source.dword(format); FAILED(hr))
        return hr;
    if (HRESULT hr = source.dword(count); FAILED(hr))
        return hr;
    // The count is checked before the loop, so a damaged header cannot ask for billions of
    // entries.
    if (format != kFormat || count > kMostValues)
        return STG_E_DOCFILECORRUPT;
    for (DWORD i = 0; i < count; ++i) {
        BYTE length = 0;
        std::string name;
        WORD type = 0;
        DWORD value = 0;
        if (HRESULT hr = source.byte(length); FAILED(hr))
            return hr;
        if (length == 0)
            return STG_E_DOCFILECORRUPT;
        // The string gets its full size first, since the bytes are read straight into its storage;
        // one length byte limits it to 255.
        name.resize(length);
        if (HRESULT hr = source.bytes(reinterpret_cast<BYTE*>(name.data()), length); FAILED(hr))
            return hr;
        if (HRESULT hr = source.word(type); FAILED(hr))
            return hr;
        if (HRESULT hr = source.dword(value); FAILED(hr))
            return hr;
        if (!IsPropertySetType(type))
            return STG_E_DOCFILECORRUPT;
        // Set replaces on a match, so of two entries named "Width" and "WIDTH" the later value
        // stays, under the earlier spelling.
        read.Set(name, type, LONG(value));
    }
    set = std::move(read);
    return S_OK;
}

// Little-endian fields from some way of reading bytes.
template <class Bytes> struct FieldReader {
    Bytes read;
    HRESULT byte(BYTE& out) { return read(&out, 1); }
    HRESULT bytes(BYTE* out, ULONG count) { return read(out, count); }
    HRESULT word(WORD& out) {
        BYTE b[2];
        const HRESULT hr = read(b, 2);
        out = WORD(b[0] | b[1] << 8);
        return hr;
    }
    HRESULT dword(DWORD& out) {
        BYTE b[4];
        const HRESULT hr = read(b, 4);
        // Each byte is widened before its shift: as an int, a top byte of 0x80 or more would be
        // shifted into the sign bit.
        out = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
        return hr;
    }
};
template <class Bytes> FieldReader(Bytes) -> FieldReader<Bytes>;

} // namespace

bool IsPropertySetType(VARTYPE type) {
    return type == VT_I2 || type == VT_I4 || type == VT_UI4 || type == VT_BOOL;
}

// The pointer leads into values_, so a later Set that appends may invalidate it.
const PropertyValue* PropertySet::Find(std::string_view name) const {
    const auto found = std::find_if(values_.begin(), values_.end(),
                                    [&](const PropertyValue& v) { return sameName(v.name, name); });
    return found == values_.end() ? nullptr : &*found;
}

void PropertySet::Set(std::string_view name, VARTYPE type, LONG value) {
    for (PropertyValue& existing : values_)
        if (sameName(existing.name, name)) {
            existing.type = type;
            existing.value = value;
            return;
        }
    values_.push_back({std::string(name), type, value});
}

std::vector<BYTE> PropertySet::ToBytes() const {
    std::vector<BYTE> out;
    putDword(out, kFormat);
    putDword(out, DWORD(values_.size()));
    for (const PropertyValue& v : values_) {
        // The length has one byte, so a longer name is cut to 255. A value named "Width" takes 1 +
        // 5 + 2 + 4 = 12 bytes after the 8-byte header.
        const size_t length = std::min<size_t>(v.name.size(), 255);
        out.push_back(BYTE(length));
        out.insert(out.end(), v.name.begin(), v.name.begin() + std::ptrdiff_t(length));
        putWord(out, v.type);
        putDword(out, DWORD(v.value));
    }
    return out;
}

HRESULT ReadPropertySet(IStream* stream, PropertySet& set) {
    if (!stream)
        return E_POINTER;
    FieldReader source{[stream](BYTE* out, ULONG count) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(out, count, &got);
        if (FAILED(hr))
            return hr;
        // IStream::Read may succeed with fewer bytes than asked for, at the stream's end for one,
        // so the count decides.
        return got == count ? S_OK : STG_E_READFAULT;
    }};
    return readSet(source, set);
}

HRESULT ReadPropertySet(std::span<const BYTE> bytes, PropertySet& set) {
    FieldReader source{[&bytes](BYTE* out, ULONG count) {
        if (bytes.size() < count)
            return STG_E_READFAULT;
        std::copy_n(bytes.begin(), count, out);
        // The span is the caller's by-value parameter, captured by reference: each read moves its
        // start on for the next field.
        bytes = bytes.subspan(count);
        return S_OK;
    }};
    return readSet(source, set);
}

HRESULT WritePropertySet(IStream* stream, const PropertySet& set) {
    if (!stream)
        return E_POINTER;
    const std::vector<BYTE> bytes = set.ToBytes();
    ULONG written = 0;
    const HRESULT hr = stream->Write(bytes.data(), ULONG(bytes.size()), &written);
    if (FAILED(hr))
        return hr;
    return written == bytes.size() ? S_OK : STG_E_MEDIUMFULL;
}

} // namespace corvane::ole
