// The stand-in of an object another process lends: it answers IUnknown, IPersist::GetClassID,
// IDispatch::Invoke by member number and IClassFactory::CreateInstance by asking the lender; every other
// interface stays behind ("only automation crosses").
#include "remote_hub.h"

#include <atomic>
#include <new>

namespace corvane::remote {

namespace {

// Asked of an object to learn whether it is a proxy; never answered across.
constexpr IID kProxyIdentity{0x6B1F3E20, 0x5A1D, 0x4C77, {0x9E, 0x21, 0x0D, 0x3C, 0x55, 0x7A, 0x41, 0x90}};

// Holds a connection and the lender's number for one object, and turns calls into requests under
// that number. QueryInterface learns which Shape the object answers and hands out the matching
// base pointer; Invoke, GetClassID and CreateInstance decode their replies in the order the
// serving side writes them. The last Release destroys the proxy, which gives the handle back.
class Proxy final : public IDispatch, public IPersist, public IClassFactory {
public:
    Proxy(std::shared_ptr<Connection> connection, DWORD handle)
        : connection_(std::move(connection)), handle_(handle) {}

    const Connection* connection() const { return connection_.get(); }
    DWORD handle() const { return handle_; }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Hands out a bare Proxy pointer without AddRef, so whoever asks must not Release it;
        // proxyHandleOn casts it straight back to Proxy.
        if (riid == kProxyIdentity) {
            *object = this;
            return S_OK;
        }
        // Answered without a call, and through the same base every time, since COM compares
        // IUnknown pointers to tell whether two references are one object.
        if (riid == IID_IUnknown) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        Shape shape{};
        if (HRESULT hr = askShape(riid, shape); FAILED(hr))
            return hr;
        switch (shape) {
        // The three interface bases have different addresses inside the object, so the cast has to
        // name the base before the pointer becomes void*.
        case Shape::Dispatch:
            *object = static_cast<IDispatch*>(this);
            break;
        case Shape::Persist:
            *object = static_cast<IPersist*>(this);
            break;
        case Shape::ClassFactory:
            *object = static_cast<IClassFactory*>(this);
            break;
        default:
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return refs_.fetch_add(1) + 1; }
    ULONG Release() override {
        const ULONG left = refs_.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    // Members are called by number across processes; names stay with the lender.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override {
        static const DISPPARAMS none{nullptr, nullptr, 0, 0};
        const DISPPARAMS& arguments = params ? *params : none;
        // The arguments are checked before anything is written, so a refused call sends nothing.
        // The index reported is the position in rgvarg, where arguments stand last to first.
        for (UINT i = 0; i < arguments.cArgs; ++i)
            if (HRESULT hr = checkCrosses(arguments.rgvarg[i]); FAILED(hr)) {
                if (argumentError)
                    *argumentError = i;
                return hr;
            }
        const auto lock = lockCalls();
        if (!connection_->alive())
            return RPC_E_DISCONNECTED;
        WireWriter request;
        writeInvokeRequest(request, handle_, member, flags, arguments, *connection_);
        std::vector<BYTE> answer;
        const HRESULT hr = call(connection_, MessageKind::Invoke, request.bytes(), answer);
        // A reply of a bare code, as replyCode sends, leaves nothing to decode: a failure goes
        // back as it is, a success without a body is malformed.
        if (hr == RPC_E_DISCONNECTED || answer.empty())
            return FAILED(hr) ? hr : RPC_E_INVALID_DATAPACKET;
        WireReader in(answer);
        VARIANT value;
        if (HRESULT read = readVariant(in, value, *connection_); FAILED(read))
            return read;
        // Each read depends on the one before, so badArgument is set only when all four fields
        // were there, and one test covers them.
        const auto code = in.dword();
        bool noSource = false, noDescription = false;
        auto source = code ? in.text(&noSource) : std::nullopt;
        auto description = source ? in.text(&noDescription) : std::nullopt;
        const auto badArgument = description ? in.dword() : std::nullopt;
        if (!badArgument) {
            VariantClear(&value);
            return RPC_E_INVALID_DATAPACKET;
        }
        // Ownership of the value moves to the caller. What result held is released first, so it
        // has to come in initialised.
        if (result) {
            VariantClear(result);
            *result = value;
        } else {
            VariantClear(&value);
        }
        // The strings are fresh allocations the caller must free; one that was null at the lender
        // stays null instead of becoming empty.
        if (hr == DISP_E_EXCEPTION && exception) {
            *exception = {};
            exception->scode = SCODE(*code);
            exception->bstrSource = noSource ? nullptr : SysAllocString(source->c_str());
            exception->bstrDescription = noDescription ? nullptr : SysAllocString(description->c_str());
        }
        if (argumentError && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND))
            *argumentError = *badArgument;
        return hr;
    }

    HRESULT GetClassID(CLSID* clsid) override {
        if (!clsid)
            return E_POINTER;
        *clsid = GUID_NULL;
        std::vector<BYTE> answer;
        if (HRESULT hr = callOnHandle(MessageKind::GetClassID, nullptr, answer); FAILED(hr))
            return hr;
        WireReader in(answer);
        const auto value = in.guid();
        if (!value)
            return RPC_E_INVALID_DATAPACKET;
        *clsid = *value;
        return S_OK;
    }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        const auto lock = lockCalls();
        std::vector<BYTE> answer;
        if (HRESULT hr = callOnHandle(MessageKind::CreateInstance, nullptr, answer); FAILED(hr))
            return hr;
        WireReader in(answer);
        IUnknown* created = nullptr;
        if (HRESULT hr = connection_->read(in, &created); FAILED(hr))
            return hr;
        if (!created)
            return E_UNEXPECTED;
        // The lender creates with IID_IUnknown only, so the wanted interface is asked for here.
        // The first reference is then dropped whether or not riid was answered.
        const HRESULT hr = created->QueryInterface(riid, object);
        created->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    // Gives the handle back. The call number is 0 because serveRequest sends no reply to a
    // Release, and on a dead connection there is nobody to tell.
    ~Proxy() {
        if (!connection_->alive())
            return;
        WireWriter request;
        request.dword(handle_);
        connection_->send(MessageKind::Release, 0, request.bytes());
    }

    HRESULT callOnHandle(MessageKind kind, const GUID* iid, std::vector<BYTE>& answer) {
        if (!connection_->alive())
            return RPC_E_DISCONNECTED;
        WireWriter request;
        request.dword(handle_);
        if (iid)
            request.guid(*iid);
        return call(connection_, kind, request.bytes(), answer);
    }

    // Looks in shapes_ first and asks the lender only about an identifier not yet kept. A refusal
    // is kept too, as Shape{}, so asking again costs no call.
    HRESULT askShape(REFIID riid, Shape& shape) {
        for (const auto& [iid, known] : shapes_)
            if (iid == riid) {
                shape = known;
                return known == Shape{} ? E_NOINTERFACE : S_OK;
            }
        std::vector<BYTE> answer;
        const HRESULT hr = callOnHandle(MessageKind::QueryInterface, &riid, answer);
        // Only the peer's own answer is kept: a call that failed on the way (gone, malformed, too late)
        // says nothing about the object.
        if (FAILED(hr) && hr != E_NOINTERFACE)
            return hr;
        WireReader in(answer);
        // With E_NOINTERFACE the answer's bytes are not looked at: 0, the value of Shape{}, stands
        // for the refusal.
        const auto answered = SUCCEEDED(hr) ? in.byte() : std::optional<BYTE>(0);
        if (!answered)
            return RPC_E_INVALID_DATAPACKET;
        shape = Shape(*answered);
        shapes_.emplace_back(riid, shape);
        return shape == Shape{} ? E_NOINTERFACE : S_OK;
    }

    std::shared_ptr<Connection> connection_;
    DWORD handle_;
    std::atomic<ULONG> refs_{1};
    std::vector<std::pair<IID, Shape>> shapes_;
};

} // namespace

// Null when memory runs out; otherwise the caller owns the one reference that refs_ starts with.
IUnknown* makeProxy(const std::shared_ptr<Connection>& connection, DWORD handle) {
    return static_cast<IDispatch*>(new (std::nothrow) Proxy(connection, handle));
}

// The lender's handle when object is a proxy made on this very connection, else 0. A proxy of
// another connection gives 0 too, because its handle means something only to that connection's
// peer.
DWORD proxyHandleOn(IUnknown* object, const Connection& connection) {
    void* found = nullptr;
    if (!object || FAILED(object->QueryInterface(kProxyIdentity, &found)) || !found)
        return 0;
    const auto* proxy = static_cast<Proxy*>(found);
    return proxy->connection() == &connection ? proxy->handle() : 0;
}

} // namespace corvane::remote
