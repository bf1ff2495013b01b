// A control's properties from outside: the framework's property set as a container's stream hands it over,
// and a property bag as an HTML page fills it. The first byte chooses the reader: even, the bytes are a
// property set read from a stream; odd, they are "name=value" lines put into a bag, from which a control's
// typed properties are loaded.
#include "corvane/com/propertybag.h"
#include "corvane/com/stream.h"
#include "corvane/ole/prop_exchange.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The properties a control names, of every type a set can hold.
void exchangeTypical(CPropExchange& px) {
    DWORD version = 0x00010000;
    px.ExchangeVersion(version, 0x00010000, TRUE);
    LONG width = 2540, height = 1270;
    PX_Long(&px, "_ExtentX", width, 2540);
    PX_Long(&px, "_ExtentY", height, 1270);
    OLE_COLOR fore = 0x80000008;
    PX_Color(&px, "ForeColor", fore, 0x80000008);
    SHORT border = 0;
    PX_Short(&px, "BorderStyle", border, 0);
    BOOL loaded = FALSE;
    PX_Bool(&px, "HTMLLoaded", loaded, FALSE);
}

void readSet(std::span<const BYTE> bytes) {
    corvane::ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())))
        std::abort();
    stream->Write(bytes.data(), ULONG(bytes.size()), nullptr);
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    corvane::ole::PropertySet set;
    if (FAILED(corvane::ole::ReadPropertySet(stream.get(), set)))
        return;
    corvane::ole::SetPropExchange loading(set, TRUE);
    exchangeTypical(loading);
    // What was read is written back the same way and reads the same.
    corvane::ole::PropertySet again;
    if (FAILED(corvane::ole::ReadPropertySet(set.ToBytes(), again)) || again.ToBytes() != set.ToBytes())
        std::abort();
}

void readBag(std::string_view text) {
    corvane::ComPtr<IPropertyBag> bag;
    if (FAILED(corvane::createMemoryPropertyBag(bag.put())))
        std::abort();
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::u16string name(line.begin(), line.begin() + std::ptrdiff_t(equals));
        const std::u16string value(line.begin() + std::ptrdiff_t(equals) + 1, line.end());
        corvane::Variant written(value.c_str());
        bag->Write(name.c_str(), written.get());
    }
    corvane::ole::BagPropExchange loading(bag.get(), nullptr, TRUE, FALSE);
    exchangeTypical(loading);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::span<const BYTE> rest(data + 1, size - 1);
    if (data[0] % 2 == 0)
        readSet(rest);
    else
        readBag(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    return 0;
}
