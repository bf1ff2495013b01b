// Reads the input as the body of a message from another process: its kind and call number, then the
// payload as an Invoke request and as a reply's value, with objects read as handles that name nothing.
#include "remote_wire.h"

namespace {

using namespace corvane::remote;

class NoObjects final : public ObjectCoder {
public:
    void write(WireWriter&, IUnknown*) override {}
    HRESULT read(WireReader& in, IUnknown** object) override {
        *object = nullptr;
        const auto tag = in.byte();
        if (!tag || (*tag != BYTE(ObjectTag::Null) && !in.dword()))
            return RPC_E_INVALID_DATAPACKET;
        return S_OK;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto body = parseBody({data, size});
    if (!body)
        return 0;
    NoObjects objects;
    if (body->kind == MessageKind::Invoke) {
        InvokeRequest request;
        readInvokeRequest(body->payload, request, objects);
        return 0;
    }
    WireReader in(body->payload);
    VARIANT value;
    if (SUCCEEDED(readVariant(in, value, objects)))
        VariantClear(&value);
    in.text();
    in.guid();
    return 0;
}
