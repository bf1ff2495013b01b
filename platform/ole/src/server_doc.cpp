// The application lock of a local server, its loop, and the document that is one served object.
#include "corvane/ole/server_doc.h"

#include "corvane/com/remote.h"
#include "corvane/ole/server_item.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <memory>
#include <utility>

namespace {

// The program's objects are made and released on its one thread: the loop's.
LONG lockCount = 0;
bool everLocked = false;
QEventLoop* serverLoop = nullptr;

// How often the watched sockets are brought up to date with connections the program's own calls made, and
// requests taken in along with the answers of those calls are served.
constexpr int kRewatchMilliseconds = 50;

// Serves other processes' calls as soon as one of their sockets is readable, in whatever loop runs (a
// modal dialog's too, so a peer's call reaches a document that waits on it).
class RemoteCallWatcher {
public:
    RemoteCallWatcher() {
        QObject::connect(&rewatch_, &QTimer::timeout, [this] { Serve(); });
        rewatch_.start(kRewatchMilliseconds);
        Rewatch();
    }

private:
    void Serve() {
        corvane::serveRemoteCalls(0);
        Rewatch();
    }
    // One notifier per socket of the current set; a socket that went loses its notifier.
    void Rewatch() {
        std::map<int, std::unique_ptr<QSocketNotifier>> kept;
        for (int socket : corvane::remoteCallSockets()) {
            auto found = notifiers_.find(socket);
            if (found != notifiers_.end()) {
                kept.emplace(socket, std::move(found->second));
                continue;
            }
            auto notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { Serve(); });
            kept.emplace(socket, std::move(notifier));
        }
        // A notifier is not deleted inside its own signal: the ones that go are handed to the loop.
        for (auto& [socket, notifier] : notifiers_)
            if (notifier) {
                notifier->setEnabled(false);
                notifier.release()->deleteLater();
            }
        notifiers_ = std::move(kept);
    }

    std::map<int, std::unique_ptr<QSocketNotifier>> notifiers_;
    QTimer rewatch_;
};

} // namespace

void AfxOleLockApp() {
    ++lockCount;
    everLocked = true;
}

void AfxOleUnlockApp() {
    if (lockCount > 0 && --lockCount == 0 && serverLoop)
        serverLoop->quit();
}

LONG AfxOleGetLockCount() {
    return lockCount;
}

void AfxOleRunServer(DWORD firstObjectMilliseconds) {
    if (!QCoreApplication::instance())
        return;
    QEventLoop loop;
    RemoteCallWatcher watcher;
    QTimer::singleShot(int(firstObjectMilliseconds), &loop, [&loop] {
        if (!everLocked)
            loop.quit();
    });
    if (everLocked && lockCount == 0)
        return; // the objects came and went before the loop
    serverLoop = &loop;
    loop.exec();
    serverLoop = nullptr;
}

COleServerDoc::COleServerDoc() {
    AfxOleLockApp();
}

COleServerDoc::~COleServerDoc() {
    EndInPlaceActivation();
    if (COleServerItem* item = std::exchange(m_pEmbeddedItem, nullptr))
        item->Release();
    ReleaseSinks();
    if (IStorage* storage = std::exchange(m_pStorage, nullptr))
        storage->Release();
    if (IOleClientSite* site = std::exchange(m_pClientSite, nullptr))
        site->Release();
    AfxOleUnlockApp();
}

IUnknown* COleServerDoc::GetInterface(REFIID riid) {
    if (riid == IID_IPersist)
        return &m_xPersist;
    if (riid == IID_IOleObject)
        return &m_xOleObject;
    if (riid == IID_IPersistStorage)
        return &m_xPersistStorage;
    if (riid == IID_IViewObject)
        return &m_xViewObject;
    return nullptr;
}

void COleServerDoc::OnFinalRelease() {
    OnCloseDocument();
}

void COleServerDoc::OnCloseDocument() {
    // The view goes back to the document's own frame first, which closes with the document.
    EndInPlaceActivation();
    CDocument::OnCloseDocument();
}

COleServerItem* COleServerDoc::GetEmbeddedItem() {
    if (!m_pEmbeddedItem) {
        m_pEmbeddedItem = OnGetEmbeddedItem();
        if (m_pEmbeddedItem)
            m_pEmbeddedItem->AddRef();
    }
    return m_pEmbeddedItem;
}

void COleServerDoc::UpdateAllItems(COleServerItem* sender, LPARAM hint, CObject* hintObject, DWORD aspect) {
    if (m_pEmbeddedItem && m_pEmbeddedItem != sender)
        m_pEmbeddedItem->OnUpdate(sender, hint, hintObject, aspect);
}

void COleServerDoc::NotifyViewChange(DWORD aspect) {
    if (m_pViewSink && (m_viewAspects & aspect))
        m_pViewSink->OnViewChange(aspect, -1);
}

void COleServerDoc::ReleaseSinks() {
    if (IAdviseSink* sink = std::exchange(m_pViewSink, nullptr))
        sink->Release();
    for (auto& [cookie, sink] : std::exchange(m_adviseSinks, {}))
        sink->Release();
}

BOOL COleServerDoc::EnumOleVerbs(IEnumOLEVERB** verbs) {
    return SUCCEEDED(::EnumOleVerbs(GetOleVerbs(), verbs));
}

HRESULT COleServerDoc::XPersist::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = m_owner.GetClassID();
    return S_OK;
}
