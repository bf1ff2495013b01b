// Answers the requests of another process: its questions about this process's running objects and class
// objects, and its calls on the objects lent to it.
#include "corvane/com/persist.h"
#include "remote_hub.h"

namespace corvane::remote {

namespace {

// The code travels as the first four bytes of the reply, before the payload; a GetClassID reply is
// thus 4 + 16 = 20 bytes.
void reply(Connection& connection, DWORD call, HRESULT code, WireWriter& payload) {
    WireWriter out;
    out.dword(DWORD(code));
    auto& bytes = out.bytes();
    bytes.insert(bytes.end(), payload.bytes().begin(), payload.bytes().end());
    connection.send(MessageKind::Reply, call, bytes);
}

void replyCode(Connection& connection, DWORD call, HRESULT code) {
    WireWriter none;
    reply(connection, call, code, none);
}

// The shape under which `object` may answer `riid` across processes; none (0) for an interface that does
// not cross. An interface that is the object's own IDispatch (a dispatch interface of its own identifier)
// crosses as a dispatch.
Shape shapeOf(IUnknown* object, REFIID riid) {
    // The object itself is asked first: even a listed identifier gives no shape when the object
    // refuses it.
    ComPtr<IUnknown> asked;
    if (FAILED(object->QueryInterface(riid, asked.putVoid())))
        return Shape{};
    if (riid == IID_IUnknown)
        return Shape::Unknown;
    if (riid == IID_IDispatch)
        return Shape::Dispatch;
    if (riid == IID_IPersist)
        return Shape::Persist;
    if (riid == IID_IClassFactory)
        return Shape::ClassFactory;
    // An unlisted identifier passes only when the object returns the very same pointer for it as
    // for IDispatch, since calls by member number then reach the same interface.
    ComPtr<IUnknown> dispatch;
    if (SUCCEEDED(object->QueryInterface(IID_IDispatch, dispatch.putVoid())) && dispatch.get() == asked.get())
        return Shape::Dispatch;
    return Shape{};
}

// Takes over the caller's reference to object and releases it after the reply, so callers must not
// release it themselves. Only a success code is followed by an encoded object; a failure goes out
// as the bare code.
void answerObject(Connection& connection, DWORD call, HRESULT code, IUnknown* object) {
    WireWriter out;
    if (SUCCEEDED(code))
        connection.write(out, object);
    reply(connection, call, code, out);
    if (object)
        object->Release();
}

// Runs one Invoke on a lent object and sends back code, result, exception fields and argument
// index in the order Proxy::Invoke reads them.
void serveInvoke(Connection& connection, DWORD call, std::span<const BYTE> payload) {
    // The object first: arguments (and the proxies they make) are read only for a call that can be made.
    const auto handle = WireReader(payload).dword();
    IUnknown* object = handle ? connection.lent(*handle) : nullptr;
    ComPtr<IDispatch> dispatch;
    // From here dispatch holds a reference of its own, so the object outlives the Invoke even if
    // its handle is given back meanwhile.
    if (!object || FAILED(object->QueryInterface(IID_IDispatch, dispatch.putVoid())))
        return replyCode(connection, call, handle ? E_NOINTERFACE : RPC_E_INVALID_DATAPACKET);
    InvokeRequest request;
    if (HRESULT hr = readInvokeRequest(payload, request, connection); FAILED(hr))
        return replyCode(connection, call, hr);
    DISPPARAMS params{request.arguments.data(), request.named.data(), UINT(request.arguments.size()),
                      UINT(request.named.size())};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT argumentError = 0;
    HRESULT hr = dispatch->Invoke(request.member, GUID_NULL, LOCALE_USER_DEFAULT, request.flags, &params,
                                  &result, &exception, &argumentError);
    // The deferred filler is a function of this process that the peer cannot call, so it has to
    // run before the exception's fields are written.
    if (hr == DISP_E_EXCEPTION && exception.pfnDeferredFillIn)
        exception.pfnDeferredFillIn(&exception);
    // A result that cannot cross is replaced by an empty one, so writeVariant still gets a type it
    // can encode. The caller sees DISP_E_TYPEMISMATCH although the member has run.
    if (FAILED(checkCrosses(result))) {
        VariantClear(&result);
        hr = DISP_E_TYPEMISMATCH;
    }
    WireWriter out;
    writeVariant(out, result, connection);
    // These fields go out whatever the code is, as zero and null texts if the object left them
    // alone, because the proxy reads them after the result.
    out.dword(DWORD(exception.scode));
    out.text(exception.bstrSource, SysStringLen(exception.bstrSource));
    out.text(exception.bstrDescription, SysStringLen(exception.bstrDescription));
    out.dword(argumentError);
    reply(connection, call, hr, out);
    // Freed only now, since the reply was filled from them. The help file is freed as well, though
    // it is not sent.
    VariantClear(&result);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
}

} // namespace

// The first cases answer by themselves; the three calls on a lent object leave the switch, to
// share the lookup of their leading handle. Release and Reply get no answer.
void serveRequest(const std::shared_ptr<Connection>& shared, const Body& request) {
    Connection& connection = *shared;
    WireReader in(request.payload);
    switch (request.kind) {
    case MessageKind::Enumerate: {
        const auto names = localRunningNames();
        WireWriter out;
        out.dword(DWORD(names.size()));
        for (const auto& name : names) {
            out.dword(name.kind);
            out.text(name.displayName);
        }
        return reply(connection, request.call, S_OK, out);
    }
    case MessageKind::GetObject:
    case MessageKind::IsRunning: {
        const auto key = in.text();
        if (!key)
            return replyCode(connection, request.call, RPC_E_INVALID_DATAPACKET);
        IUnknown* object = nullptr;
        const HRESULT hr = localRunningObject(*key, &object);
        // A failed lookup becomes S_FALSE, itself a success code, so the asker can tell "not
        // running" from a call that failed.
        if (request.kind == MessageKind::IsRunning) {
            if (object)
                object->Release();
            return replyCode(connection, request.call, SUCCEEDED(hr) ? S_OK : S_FALSE);
        }
        return answerObject(connection, request.call, hr, object);
    }
    case MessageKind::GetClassObject: {
        const auto clsid = in.guid();
        if (!clsid)
            return replyCode(connection, request.call, RPC_E_INVALID_DATAPACKET);
        IUnknown* object = nullptr;
        const HRESULT hr = localServerClassObject(*clsid, &object);
        return answerObject(connection, request.call, hr, object);
    }
    case MessageKind::Release:
        if (const auto handle = in.dword())
            connection.giveBack(*handle);
        return;
    case MessageKind::QueryInterface:
    case MessageKind::GetClassID:
    case MessageKind::CreateInstance:
        break;
    case MessageKind::Invoke:
        return serveInvoke(connection, request.call, request.payload);
    case MessageKind::Reply:
        return;
    }
    // The calls on one lent object.
    const auto handle = in.dword();
    IUnknown* object = handle ? connection.lent(*handle) : nullptr;
    // A missing handle makes the message malformed; one that is there but names no lent object is
    // an invalid argument.
    if (!object)
        return replyCode(connection, request.call, handle ? E_INVALIDARG : RPC_E_INVALID_DATAPACKET);
    WireWriter out;
    if (request.kind == MessageKind::QueryInterface) {
        const auto iid = in.guid();
        if (!iid)
            return replyCode(connection, request.call, RPC_E_INVALID_DATAPACKET);
        const Shape shape = shapeOf(object, *iid);
        out.byte(BYTE(shape));
        return reply(connection, request.call, shape == Shape{} ? E_NOINTERFACE : S_OK, out);
    }
    if (request.kind == MessageKind::GetClassID) {
        ComPtr<IPersist> persist;
        CLSID clsid = GUID_NULL;
        HRESULT hr = object->QueryInterface(IID_IPersist, persist.putVoid());
        if (SUCCEEDED(hr))
            hr = persist->GetClassID(&clsid);
        out.guid(clsid);
        return reply(connection, request.call, hr, out);
    }
    // CreateInstance is the one kind left. The object is made as IUnknown, and the proxy side asks
    // it for the wanted interface afterwards.
    ComPtr<IClassFactory> factory;
    IUnknown* created = nullptr;
    HRESULT hr = object->QueryInterface(IID_IClassFactory, factory.putVoid());
    if (SUCCEEDED(hr))
        hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&created));
    answerObject(connection, request.call, hr, created);
}

} // namespace corvane::remote
