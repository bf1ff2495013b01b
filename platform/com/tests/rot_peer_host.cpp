// A process that lends peer objects to the cross-process tests. Driven over stdin, one command a line:
//   register NAME   a new peer object runs under "!NAME"        -> "ok"
//   active          a new peer object runs as the peer class's active object -> "ok"
//   enumerate       the running object table listed     -> "listed HRESULT NAME..." (names by display name)
//   exit
// It prints "ready <pid>" first. Started with "/Embedding" it offers the peer class as a single-use local
// server instead, and ends once the object it made is released.
#include "corvane/com/memory.h"
#include "corvane/com/moniker.h"
#include "corvane/com/object.h"
#include "corvane/com/remote.h"
#include "corvane/com/runtime.h"
#include "peer_object.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using corvane::ComPtr;

HRESULT createPeer(IUnknown* outer, REFIID riid, void** object) {
    if (outer)
        return CLASS_E_NOAGGREGATION;
    ComPtr<IDispatch> peer = ComPtr<IDispatch>::attach(corvane::testing::makePeerObject());
    return peer->QueryInterface(riid, object);
}

int serveEmbedding() {
    ComPtr<IClassFactory> factory;
    corvane::makeObject<IClassFactory, corvane::ClassFactory>(factory, &createPeer, nullptr);
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_TestPeer, factory.get(), CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE,
                                     &cookie)))
        return 2;
    corvane::testing::onLastPeerObject(+[] { std::exit(0); });
    for (int waited = 0; waited < 30000; waited += 20)
        corvane::serveRemoteCalls(20);
    return 3; // nobody came
}

// "listed", EnumRunning's answer in hexadecimal, and the display names it listed (each in ASCII).
std::string enumerate() {
    ComPtr<IRunningObjectTable> table;
    ComPtr<IEnumMoniker> monikers;
    HRESULT listed = GetRunningObjectTable(0, table.put());
    if (SUCCEEDED(listed))
        listed = table->EnumRunning(monikers.put());
    char code[16];
    std::snprintf(code, sizeof code, "%08X", unsigned(listed));
    std::string line = std::string("listed ") + code;
    IMoniker* moniker = nullptr;
    while (monikers && monikers->Next(1, &moniker, nullptr) == S_OK) {
        LPOLESTR name = nullptr;
        if (SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &name)) && name)
            line += " " + std::string(name, name + std::char_traits<char16_t>::length(name));
        CoTaskMemFree(name);
        moniker->Release();
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    CoInitialize(nullptr);
    if (argc > 1 && std::string(argv[1]) == "/Embedding")
        return serveEmbedding();
    std::vector<ComPtr<IDispatch>> kept;
    std::cout << "ready " << ::getpid() << std::endl;
    std::string line;
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) > 0) {
            if (!std::getline(std::cin, line) || line == "exit")
                break;
            if (line == "enumerate") {
                std::cout << enumerate() << std::endl;
                continue;
            }
            ComPtr<IDispatch> peer = ComPtr<IDispatch>::attach(corvane::testing::makePeerObject());
            DWORD cookie = 0;
            HRESULT hr = E_INVALIDARG;
            if (line.rfind("register ", 0) == 0) {
                const std::string name = line.substr(9);
                ComPtr<IMoniker> moniker;
                ComPtr<IRunningObjectTable> table;
                hr = CreateItemMoniker(u"!", std::u16string(name.begin(), name.end()).c_str(), moniker.put());
                if (SUCCEEDED(hr))
                    hr = GetRunningObjectTable(0, table.put());
                if (SUCCEEDED(hr))
                    hr = table->Register(0, peer.get(), moniker.get(), &cookie);
            } else if (line == "active") {
                hr = RegisterActiveObject(peer.get(), CLSID_TestPeer, ACTIVEOBJECT_STRONG, &cookie);
            }
            kept.push_back(peer);
            std::cout << (SUCCEEDED(hr) ? "ok" : "failed") << std::endl;
        }
        corvane::serveRemoteCalls(10);
    }
    return 0;
}
