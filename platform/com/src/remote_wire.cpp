// Writing and reading the messages of cross-process calls.
#include "remote_wire.h"

#include <bit>

namespace corvane::remote {

namespace {

// Stands in the length field for a null string, so a null BSTR and an empty one stay different
// across the wire.
constexpr DWORD kNullText = 0xFFFFFFFF;

} // namespace

// Low half first, as WireReader::qword expects: 0x100000002 goes out as 2, then 1.
void WireWriter::qword(ULONGLONG value) {
    dword(DWORD(value));
    dword(DWORD(value >> 32));
}

void WireWriter::real(double value) {
    qword(std::bit_cast<ULONGLONG>(value));
}

// Field by field, 4 + 2 + 2 + 8 = 16 bytes; WireReader::guid takes the fields from offsets 0, 4, 6
// and 8, so the two must change together.
void WireWriter::guid(const GUID& value) {
    dword(value.Data1);
    word(value.Data2);
    word(value.Data3);
    for (BYTE b : value.Data4)
        byte(b);
}

void WireWriter::text(const char16_t* chars, size_t length) {
    if (!chars) {
        dword(kNullText);
        return;
    }
    dword(DWORD(length));
    for (size_t i = 0; i < length; ++i)
        word(WORD(chars[i]));
}

std::optional<ULONGLONG> WireReader::qword() {
    const auto low = dword();
    const auto high = low ? dword() : std::nullopt;
    if (!high)
        return std::nullopt;
    return ULONGLONG(*low) | ULONGLONG(*high) << 32;
}

std::optional<double> WireReader::real() {
    const auto bits = qword();
    return bits ? std::optional(std::bit_cast<double>(*bits)) : std::nullopt;
}

std::optional<GUID> WireReader::guid() {
    const auto bytes = reader_.bytes(16);
    if (!bytes)
        return std::nullopt;
    GUID value;
    value.Data1 = loadDword(bytes->data());
    value.Data2 = loadWord(bytes->data() + 4);
    value.Data3 = loadWord(bytes->data() + 6);
    for (size_t i = 0; i < 8; ++i)
        value.Data4[i] = (*bytes)[8 + i];
    return value;
}

// Nullopt means a malformed message. A null text comes back as an empty string, and only a caller
// that passes isNull can tell the two apart.
std::optional<std::u16string> WireReader::text(bool* isNull) {
    const auto length = dword();
    if (!length)
        return std::nullopt;
    if (isNull)
        *isNull = *length == kNullText;
    // Tested before the length check, which would otherwise refuse the marker as far too long.
    if (*length == kNullText)
        return std::u16string();
    // Checked before allocating, so a false length cannot ask for more memory than the message
    // backs: with 5 bytes left, 5 / 2 = 2 units fit and a length of 3 is refused.
    if (*length > left() / 2)
        return std::nullopt;
    const auto bytes = reader_.bytes(size_t(*length) * 2);
    std::u16string value(*length, u'\0');
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = char16_t(loadWord(bytes->data() + 2 * i));
    return value;
}

// The list has to match the types readVariant accepts. Arrays and by-reference values carry extra
// flag bits in vt and match no case: VT_I4 with VT_BYREF is 0x4003.
HRESULT checkCrosses(const VARIANT& value) {
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL:
    case VT_BSTR:
    case VT_ERROR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// VT_EMPTY and VT_NULL are their two type bytes alone. An unlisted type would also go out without
// a value and be refused by the reader, so Proxy::Invoke and serveInvoke run checkCrosses first.
void writeVariant(WireWriter& out, const VARIANT& value, ObjectCoder& objects) {
    out.word(value.vt);
    switch (value.vt) {
    case VT_I2:
    case VT_BOOL:
        out.word(WORD(value.iVal));
        break;
    case VT_I4:
    case VT_ERROR:
        out.dword(DWORD(value.lVal));
        break;
    case VT_R4:
        out.dword(std::bit_cast<DWORD>(value.fltVal));
        break;
    case VT_R8:
    case VT_DATE:
        out.real(value.dblVal);
        break;
    case VT_BSTR:
        out.text(value.bstrVal, SysStringLen(value.bstrVal));
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        objects.write(out, value.punkVal);
        break;
    default:
        break;
    }
}

HRESULT readVariant(WireReader& in, VARIANT& value, ObjectCoder& objects) {
    VariantInit(&value);
    const auto type = in.word();
    if (!type)
        return RPC_E_INVALID_DATAPACKET;
    bool read = true;
    switch (*type) {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_I2:
    case VT_BOOL:
        if (const auto number = in.word())
            value.iVal = SHORT(*number);
        else
            read = false;
        break;
    case VT_I4:
    case VT_ERROR:
        if (const auto number = in.dword())
            value.lVal = LONG(*number);
        else
            read = false;
        break;
    case VT_R4:
        if (const auto bits = in.dword())
            value.fltVal = std::bit_cast<float>(*bits);
        else
            read = false;
        break;
    case VT_R8:
    case VT_DATE:
        if (const auto number = in.real())
            value.dblVal = *number;
        else
            read = false;
        break;
    case VT_BSTR: {
        bool isNull = false;
        const auto text = in.text(&isNull);
        if (!text)
            return RPC_E_INVALID_DATAPACKET;
        value.bstrVal = isNull ? nullptr : SysAllocStringLen(text->data(), UINT(text->size()));
        if (!isNull && !value.bstrVal)
            return E_OUTOFMEMORY;
        break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown* object = nullptr;
        if (HRESULT hr = objects.read(in, &object); FAILED(hr))
            return hr;
        // What arrives is an IUnknown, but VT_DISPATCH promises an IDispatch pointer, so one
        // reference is exchanged for the other. A null object stays null.
        if (object && *type == VT_DISPATCH) {
            IDispatch* dispatch = nullptr;
            const HRESULT hr = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
            object->Release();
            if (FAILED(hr))
                return RPC_E_INVALID_DATAPACKET;
            object = dispatch;
        }
        value.punkVal = object;
        break;
    }
    default:
        return RPC_E_INVALID_DATAPACKET;
    }
    if (!read)
        return RPC_E_INVALID_DATAPACKET;
    // Set last, so that after a failed read the VARIANT is still VT_EMPTY and clearing it releases
    // nothing.
    value.vt = *type;
    return S_OK;
}

// The length in front counts the body but not itself: for a Release with its 4-byte handle it is 1
// + 4 + 4 = 9.
std::vector<BYTE> frame(MessageKind kind, DWORD call, std::span<const BYTE> payload) {
    std::vector<BYTE> bytes;
    bytes.reserve(kHeaderLength + kBodyPrefixLength + payload.size());
    putDword(bytes, DWORD(kBodyPrefixLength + payload.size()));
    bytes.push_back(BYTE(kind));
    putDword(bytes, call);
    putBytes(bytes, payload);
    return bytes;
}

std::optional<Body> parseBody(std::span<const BYTE> body) {
    if (body.size() < kBodyPrefixLength)
        return std::nullopt;
    const auto kind = MessageKind(body[0]);
    switch (kind) {
    case MessageKind::Enumerate:
    case MessageKind::GetObject:
    case MessageKind::IsRunning:
    case MessageKind::GetClassObject:
    case MessageKind::QueryInterface:
    case MessageKind::Release:
    case MessageKind::GetClassID:
    case MessageKind::Invoke:
    case MessageKind::CreateInstance:
    case MessageKind::Reply:
        return Body{kind, loadDword(body.data() + 1), body.subspan(kBodyPrefixLength)};
    }
    return std::nullopt;
}

// Covers a request that was read only in part too, since readInvokeRequest adds each argument
// before reading it.
InvokeRequest::~InvokeRequest() {
    for (auto& argument : arguments)
        VariantClear(&argument);
}

HRESULT readInvokeRequest(std::span<const BYTE> payload, InvokeRequest& request, ObjectCoder& objects) {
    WireReader in(payload);
    const auto handle = in.dword();
    const auto member = handle ? in.dword() : std::nullopt;
    const auto flags = member ? in.word() : std::nullopt;
    const auto count = flags ? in.dword() : std::nullopt;
    // Each value takes at least its two type bytes.
    if (!count || *count > in.left() / 2)
        return RPC_E_INVALID_DATAPACKET;
    request.handle = *handle;
    request.member = DISPID(*member);
    request.flags = *flags;
    // The count was held against the bytes left, so the message's size bounds this reservation:
    // with 9 bytes left, 9 / 2 = 4 and a count of 5 is already refused.
    request.arguments.reserve(*count);
    for (DWORD i = 0; i < *count; ++i) {
        request.arguments.emplace_back();
        if (HRESULT hr = readVariant(in, request.arguments.back(), objects); FAILED(hr))
            return hr;
    }
    const auto named = in.dword();
    // An identifier takes 4 bytes and belongs to one argument, so both limits apply. The check is
    // also what lets the loop below read without testing.
    if (!named || *named > in.left() / 4 || *named > *count)
        return RPC_E_INVALID_DATAPACKET;
    for (DWORD i = 0; i < *named; ++i)
        request.named.push_back(DISPID(*in.dword()));
    return in.left() == 0 ? S_OK : RPC_E_INVALID_DATAPACKET;
}

// The field order is a contract with readInvokeRequest, and the handle must stay first because
// serveInvoke reads it alone. A call without arguments takes 4 + 4 + 2 + 4 + 4 = 18 bytes.
void writeInvokeRequest(WireWriter& out, DWORD handle, DISPID member, WORD flags, const DISPPARAMS& params,
                        ObjectCoder& objects) {
    out.dword(handle);
    out.dword(DWORD(member));
    out.word(flags);
    out.dword(params.cArgs);
    for (UINT i = 0; i < params.cArgs; ++i)
        writeVariant(out, params.rgvarg[i], objects);
    out.dword(params.cNamedArgs);
    for (UINT i = 0; i < params.cNamedArgs; ++i)
        out.dword(DWORD(params.rgdispidNamedArgs[i]));
}

} // namespace corvane::remote
