// The control's outgoing interfaces (its events and its property changes) and the pages it names.
#include "corvane/com/memory.h"
#include "corvane/ole/control.h"

#include <algorithm>
#include <cstring>

// iid may be null at this stage: InitializeIIDs fills in the one for the events point later, and
// the methods below check for it.
COleControl::XConnectionPoint::XConnectionPoint(COleControl& owner, const IID* iid, const IID& fallback)
    : InterfacePart(owner), m_iid(iid), m_fallback(fallback) {}

// A connection point is an object of its own (its IUnknown is itself), living as long as the control.
HRESULT COleControl::XConnectionPoint::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IConnectionPoint)
        return E_NOINTERFACE;
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

HRESULT COleControl::XConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid)
        return E_POINTER;
    if (!m_iid)
        return E_UNEXPECTED;
    *iid = *m_iid;
    return S_OK;
}

HRESULT COleControl::XConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container)
        return E_POINTER;
    *container = &m_owner.m_xConnectionPointContainer;
    (*container)->AddRef();
    return S_OK;
}

HRESULT COleControl::XConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    void* connected = nullptr;
    // A sink that doesn't know the point's own interface may still connect through the fallback
    // one. While no IID is set, only the fallback is asked for.
    if ((!m_iid || FAILED(sink->QueryInterface(*m_iid, &connected))) &&
        FAILED(sink->QueryInterface(m_fallback, &connected)))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = m_nextCookie++;
    // The list keeps the reference QueryInterface added; Unadvise or DisconnectAll gives it back.
    // Cookies count upwards and are not handed out again after a disconnect, so an old one doesn't
    // hit a newer sink.
    m_sinks.emplace_back(*cookie, static_cast<IUnknown*>(connected));
    return S_OK;
}

HRESULT COleControl::XConnectionPoint::Unadvise(DWORD cookie) {
    const auto found = std::find_if(m_sinks.begin(), m_sinks.end(),
                                    [cookie](const auto& entry) { return entry.first == cookie; });
    if (found == m_sinks.end())
        return CONNECT_E_NOCONNECTION;
    IUnknown* sink = found->second;
    // The entry leaves the list before the Release, which may run the sink's own code and call
    // back into this point.
    m_sinks.erase(found);
    sink->Release();
    return S_OK;
}

HRESULT COleControl::XConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (connections)
        *connections = nullptr;
    return E_NOTIMPL;
}

// Each pointer in the copy carries a reference of its own, which the caller must release.
std::vector<IUnknown*> COleControl::XConnectionPoint::Sinks() const {
    std::vector<IUnknown*> sinks;
    for (const auto& [cookie, sink] : m_sinks) {
        sink->AddRef();
        sinks.push_back(sink);
    }
    return sinks;
}

void COleControl::XConnectionPoint::DisconnectAll() {
    // The list is emptied before the first Release, so a sink that calls Unadvise from there gets
    // CONNECT_E_NOCONNECTION instead of a second release.
    for (const auto& [cookie, sink] : std::exchange(m_sinks, {}))
        sink->Release();
}

HRESULT COleControl::XConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT COleControl::XConnectionPointContainer::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point)
        return E_POINTER;
    *point = nullptr;
    // Only two points exist. The events point can't be found until its IID has been set.
    XConnectionPoint* found = nullptr;
    if (m_owner.m_xEventsPoint.m_iid && iid == *m_owner.m_xEventsPoint.m_iid)
        found = &m_owner.m_xEventsPoint;
    else if (iid == IID_IPropertyNotifySink)
        found = &m_owner.m_xPropertyNotifyPoint;
    if (!found)
        return CONNECT_E_NOCONNECTION;
    *point = found;
    found->AddRef();
    return S_OK;
}

// Having no pages is a success with a count of zero and a null array.
HRESULT COleControl::XSpecifyPropertyPages::GetPages(CAUUID* pages) {
    if (!pages)
        return E_POINTER;
    const std::span<const CLSID> ids = m_owner.GetPropPageIDs();
    pages->cElems = 0;
    pages->pElems = nullptr;
    if (ids.empty())
        return S_OK;
    // The caller frees the array with CoTaskMemFree, so it must come from the task allocator.
    // Three pages take 3 * 16 = 48 bytes.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(ids.size() * sizeof(GUID)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    std::memcpy(pages->pElems, ids.data(), ids.size() * sizeof(GUID));
    // Set only after the allocation, so a failure leaves a count of zero beside the null pointer.
    pages->cElems = ULONG(ids.size());
    return S_OK;
}
