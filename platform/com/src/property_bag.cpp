// A property bag kept in memory: copies of VARIANT values under names that ignore case.
#include "corvane/base/text.h"
#include "corvane/com/object.h"
#include "corvane/com/propertybag.h"

#include <mutex>
#include <vector>

namespace corvane {
namespace {

// Folds just a to z, so names that differ in the case of an accented letter stay separate.
std::u16string upperAscii(LPCOLESTR name) {
    std::u16string key(name);
    for (auto& c : key)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 0x20);
    return key;
}

class MemoryPropertyBag : public ComObject<IPropertyBag> {
public:
    // VARIANT has no destructor, so strings and interface pointers held by the entries must be let
    // go here.
    ~MemoryPropertyBag() override {
        for (auto& entry : values_)
            VariantClear(&entry.value);
    }

    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override {
        if (!name || !value)
            return E_POINTER;
        std::lock_guard lock(mutex_);
        // The pointer goes into the vector and holds only under the lock, since a Write that adds
        // an entry may move them.
        const Entry* entry = find(name);
        if (!entry)
            return E_INVALIDARG;
        // The type on entry is the request: VT_EMPTY takes the value as stored, another type
        // converts it. A stored VT_I4 of 5 read as VT_BSTR comes back as the string "5".
        const VARTYPE wanted = value->vt;
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = wanted == VT_EMPTY ? VariantCopy(&result, &entry->value)
                                              : VariantChangeType(&result, &entry->value, 0, wanted);
        if (FAILED(hr)) {
            // On a failed conversion the log, if given, gets the name and the code, and the
            // caller's value is left untouched.
            if (log) {
                EXCEPINFO error{};
                error.scode = hr;
                log->AddError(name, &error);
            }
            return hr;
        }
        // The caller's value came in holding only a type; it leaves holding the copy.
        *value = result;
        return S_OK;
    }

    HRESULT Write(LPCOLESTR name, VARIANT* value) override {
        if (!name || !value)
            return E_POINTER;
        // The copy is made before the old value is cleared, so when it fails the entry keeps what
        // it had.
        VARIANT copy;
        VariantInit(&copy);
        if (HRESULT hr = VariantCopy(&copy, value); FAILED(hr))
            return hr;
        std::lock_guard lock(mutex_);
        if (Entry* entry = find(name)) {
            VariantClear(&entry->value);
            // A plain assignment hands over what `copy` owns, so `copy` must not be cleared
            // afterwards.
            entry->value = copy;
        } else {
            values_.push_back({upperAscii(name), copy});
        }
        return S_OK;
    }

private:
    struct Entry {
        std::u16string key;
        VARIANT value;
    };

    // The caller must hold `mutex_` for as long as it uses the result. Write adds a name only when
    // this finds none, so keys stay unique.
    Entry* find(LPCOLESTR name) {
        const std::u16string key = upperAscii(name);
        for (auto& entry : values_)
            if (entry.key == key)
                return &entry;
        return nullptr;
    }

    std::mutex mutex_;
    std::vector<Entry> values_;
};

} // namespace

HRESULT createMemoryPropertyBag(IPropertyBag** bag) {
    return createObject<MemoryPropertyBag>(nullptr, IID_IPropertyBag, reinterpret_cast<void**>(bag));
}

} // namespace corvane
