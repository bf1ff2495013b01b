// Bind contexts: the options of a bind, the objects it bound (held until released) and named parameters.
#include "corvane/com/moniker.h"
#include "corvane/com/object.h"

#include <algorithm>
#include <map>
#include <vector>

namespace corvane {
namespace {

// Holds what one bind operation shares: counted references to the objects bound so far, objects
// filed under string keys, and the bind options. CreateBindCtx hands out a fresh context with no
// objects and read-write options. Bound objects stay alive until they are revoked, released
// together or the context is destroyed; keyed objects are kept apart, so ReleaseBoundObjects
// leaves them alone. The running object table is not stored here but fetched through the global
// function on each request.
class BindContext : public ComObject<IBindCtx> {
public:
    ~BindContext() override { ReleaseBoundObjects(); }

    HRESULT RegisterObjectBound(IUnknown* object) override {
        if (!object)
            return E_INVALIDARG;
        // Duplicates are kept: an object registered twice holds two references, and
        // RevokeObjectBound, which erases the first match, must be called twice to drop both.
        bound_.emplace_back(object);
        return S_OK;
    }
    HRESULT RevokeObjectBound(IUnknown* object) override {
        auto found = std::find_if(bound_.begin(), bound_.end(),
                                  [&](const auto& held) { return held.get() == object; });
        if (found == bound_.end())
            return MK_E_NOTBOUND;
        bound_.erase(found);
        return S_OK;
    }
    HRESULT ReleaseBoundObjects() override {
        bound_.clear();
        return S_OK;
    }
    HRESULT SetBindOptions(BIND_OPTS* options) override {
        if (!options)
            return E_INVALIDARG;
        options_ = *options;
        // Reset after the copy, so GetBindOptions reports this structure's size whatever the
        // caller put in the field.
        options_.cbStruct = sizeof(BIND_OPTS);
        return S_OK;
    }
    HRESULT GetBindOptions(BIND_OPTS* options) override {
        if (!options)
            return E_INVALIDARG;
        *options = options_;
        return S_OK;
    }
    HRESULT GetRunningObjectTable(IRunningObjectTable** table) override {
        return ::GetRunningObjectTable(0, table);
    }
    HRESULT RegisterObjectParam(LPOLESTR key, IUnknown* object) override {
        if (!key || !object)
            return E_INVALIDARG;
        // A key already in use gets the new object, and the reference to the old one is released.
        params_[key] = ComPtr<IUnknown>(object);
        return S_OK;
    }
    HRESULT GetObjectParam(LPOLESTR key, IUnknown** object) override {
        if (!key || !object)
            return E_INVALIDARG;
        *object = nullptr;
        auto found = params_.find(key);
        if (found == params_.end())
            return E_FAIL;
        return found->second.copyTo(object);
    }
    HRESULT EnumObjectParam(IEnumString** keys) override {
        if (keys)
            *keys = nullptr;
        return E_NOTIMPL;
    }
    HRESULT RevokeObjectParam(LPOLESTR key) override { return key && params_.erase(key) ? S_OK : S_FALSE; }

private:
    std::vector<ComPtr<IUnknown>> bound_;
    std::map<std::u16string, ComPtr<IUnknown>> params_;
    BIND_OPTS options_{sizeof(BIND_OPTS), 0, STGM_READWRITE, 0};
};

} // namespace
} // namespace corvane

HRESULT CreateBindCtx(DWORD reserved, IBindCtx** context) {
    if (!context)
        return E_INVALIDARG;
    *context = nullptr;
    if (reserved)
        return E_INVALIDARG;
    return corvane::createObject<corvane::BindContext>(nullptr, IID_IBindCtx,
                                                       reinterpret_cast<void**>(context));
}
