// An enumerator over a list of items (formats, monikers, verbs): each Next hands out the next items as the
// caller is to receive them (copies, new references, strings in task memory).
#pragma once

#include "corvane/com/object.h"

#include <algorithm>
#include <vector>

namespace corvane {

template <class IEnum, class Element, class Item> class ListEnumerator : public ComObject<IEnum> {
public:
    using HandOut = Element (*)(const Item& item);

    ListEnumerator(std::vector<Item> items, HandOut handOut, size_t next = 0)
        : items_(std::move(items)), handOut_(handOut), next_(next) {}

    HRESULT Next(ULONG count, Element* out, ULONG* fetched) override {
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG given = 0;
        for (; given < count && next_ < items_.size(); ++given, ++next_)
            out[given] = handOut_(items_[next_]);
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        const size_t left = items_.size() - next_;
        next_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnum** clone) override {
        return createObject<ListEnumerator>(nullptr, iidOf<IEnum>(), reinterpret_cast<void**>(clone), items_,
                                            handOut_, next_);
    }

private:
    std::vector<Item> items_;
    HandOut handOut_;
    size_t next_;
};

// A new enumerator of interface IEnum over `items`.
template <class IEnum, class Element, class Item>
HRESULT createListEnumerator(std::vector<Item> items, Element (*handOut)(const Item&), IEnum** enumerator) {
    return createObject<ListEnumerator<IEnum, Element, Item>>(
        nullptr, iidOf<IEnum>(), reinterpret_cast<void**>(enumerator), std::move(items), handOut);
}

} // namespace corvane
