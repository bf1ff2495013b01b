// The application lock of a local server, its loop, and the document that is one served object.
#include "corvane/ole/server_doc.h"

#include "corvane/com/remote.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// The program's objects are made and released on its one thread: the loop's.
LONG lockCount = 0;
bool everLocked = false;
QEventLoop* serverLoop = nullptr;

// How often the loop looks for other processes' calls.
constexpr int kServeIntervalMilliseconds = 5;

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
    // A modal dialog's own loop keeps serving too, so a peer's call can reach a document that waits on it.
    QTimer serve;
    QObject::connect(&serve, &QTimer::timeout, [] { corvane::serveRemoteCalls(0); });
    serve.start(kServeIntervalMilliseconds);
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
    AfxOleUnlockApp();
}

IUnknown* COleServerDoc::GetInterface(REFIID riid) {
    if (riid == IID_IPersist)
        return &m_xPersist;
    return nullptr;
}

void COleServerDoc::OnFinalRelease() {
    OnCloseDocument();
}

HRESULT COleServerDoc::XPersist::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = m_owner.GetClassID();
    return S_OK;
}
