// The messages processes exchange over their sockets: a 4-byte little-endian body length, then the body:
// kind (1 byte), call number (4 bytes) and the kind's payload. Every length inside is checked against what
// is left before anything is read or allocated.
#pragma once

#include "corvane/base/little_endian.h"
#include "corvane/com/automation.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane::remote {

enum class MessageKind : BYTE {
    Enumerate = 1,      // -> count, then (moniker kind, display name) each
    GetObject = 2,      // moniker key -> object
    IsRunning = 3,      // moniker key -> S_OK or S_FALSE
    GetClassObject = 4, // class -> object
    QueryInterface = 5, // handle, interface -> shape
    Release = 6,        // handle; no answer
    GetClassID = 7,     // handle -> class
    Invoke = 8,         // handle, member, flags, arguments, named ids -> result, exception, argument error
    CreateInstance = 9, // handle of a class object -> object
    Reply = 100,        // result code, then what the request asked for
};

// Bodies larger than this are refused: nothing the automation members exchange comes near it.
inline constexpr DWORD kMaxBodyLength = 16u << 20;
inline constexpr size_t kHeaderLength = 4;
inline constexpr size_t kBodyPrefixLength = 5; // kind and call number

// What a proxy may stand for: only automation crosses.
enum class Shape : BYTE { Unknown = 1, Dispatch = 2, Persist = 3, ClassFactory = 4 };

// How an object travels: as a handle in the sender's table, or as the receiver's own object coming back.
enum class ObjectTag : BYTE { Null = 0, Senders = 1, Receivers = 2 };

class WireWriter {
public:
    void byte(BYTE value) { bytes_.push_back(value); }
    void word(WORD value) { putWord(bytes_, value); }
    void dword(DWORD value) { putDword(bytes_, value); }
    void qword(ULONGLONG value);
    void real(double value);
    void guid(const GUID& value);
    // Characters counted, 0xFFFFFFFF for a null text.
    void text(const char16_t* text, size_t length);
    void text(const std::u16string& value) { text(value.data(), value.size()); }
    std::vector<BYTE>& bytes() { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

class WireReader {
public:
    explicit WireReader(std::span<const BYTE> bytes) : reader_(bytes) {}
    std::optional<BYTE> byte() { return reader_.byte(); }
    std::optional<WORD> word() { return reader_.word(); }
    std::optional<DWORD> dword() { return reader_.dword(); }
    std::optional<ULONGLONG> qword();
    std::optional<double> real();
    std::optional<GUID> guid();
    // A text as `text` wrote it; `isNull` tells a null text from an empty one.
    std::optional<std::u16string> text(bool* isNull = nullptr);
    size_t left() const { return reader_.left(); }

private:
    ByteReader reader_;
};

// How objects inside values are written and read: the connection decides (handles, proxies).
class ObjectCoder {
public:
    virtual void write(WireWriter& out, IUnknown* object) = 0;
    // The object read, one reference handed to the caller; a null object is S_OK with null.
    virtual HRESULT read(WireReader& in, IUnknown** object) = 0;

protected:
    ~ObjectCoder() = default;
};

// DISP_E_TYPEMISMATCH for a type that does not cross (anything beyond the scalars, texts, error codes and
// objects); nothing is written then.
HRESULT checkCrosses(const VARIANT& value);
void writeVariant(WireWriter& out, const VARIANT& value, ObjectCoder& objects);
// RPC_E_INVALID_DATAPACKET for malformed bytes; `value` is VT_EMPTY on any failure.
HRESULT readVariant(WireReader& in, VARIANT& value, ObjectCoder& objects);

// The frame of a body: its length first.
std::vector<BYTE> frame(MessageKind kind, DWORD call, std::span<const BYTE> payload);

struct Body {
    MessageKind kind;
    DWORD call;
    std::span<const BYTE> payload;
};
// Nothing for a body too short or of an unknown kind.
std::optional<Body> parseBody(std::span<const BYTE> body);

// An Invoke request's payload, read: the arguments in the order the caller's DISPPARAMS holds them.
struct InvokeRequest {
    DWORD handle = 0;
    DISPID member = 0;
    WORD flags = 0;
    std::vector<VARIANT> arguments;
    std::vector<DISPID> named;

    InvokeRequest() = default;
    InvokeRequest(const InvokeRequest&) = delete;
    InvokeRequest& operator=(const InvokeRequest&) = delete;
    ~InvokeRequest();
};
HRESULT readInvokeRequest(std::span<const BYTE> payload, InvokeRequest& request, ObjectCoder& objects);
// Writes what `readInvokeRequest` reads; the arguments must have passed `checkCrosses`.
void writeInvokeRequest(WireWriter& out, DWORD handle, DISPID member, WORD flags, const DISPPARAMS& params,
                        ObjectCoder& objects);

} // namespace corvane::remote
