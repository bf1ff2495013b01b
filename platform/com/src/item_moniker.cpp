// Item monikers: a delimiter and an item name; alone they bind to what the running object table holds.
#include "moniker_base.h"

namespace corvane {
namespace {

// There is no container to ask for the item: the left moniker is ignored, and an object must
// already be registered under an equal moniker.
class ItemMoniker : public MonikerBase {
public:
    explicit ItemMoniker(std::u16string displayName)
        : MonikerBase(MKSYS_ITEMMONIKER, CLSID_ItemMoniker, std::move(displayName)) {}

    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        const HRESULT hr = runningObject(riid, object);
        // Other failures, such as a running object without `riid`, pass through unchanged.
        return hr == MK_E_UNAVAILABLE ? MK_E_NOOBJECT : hr;
    }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return MK_E_NOSTORAGE;
    }
};

} // namespace
} // namespace corvane

HRESULT CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item, IMoniker** moniker) {
    if (!moniker)
        return E_POINTER;
    *moniker = nullptr;
    if (!item)
        return E_INVALIDARG;
    // The delimiter is not kept apart from the item. "!" with "A" becomes "!A", equal to a moniker
    // made with no delimiter and the item "!A".
    std::u16string name = delimiter ? delimiter : u"";
    name += item;
    return corvane::createObject<corvane::ItemMoniker>(nullptr, IID_IMoniker,
                                                       reinterpret_cast<void**>(moniker), std::move(name));
}
